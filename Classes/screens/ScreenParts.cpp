/*
 * Builds the common pieces of the screens without keeping any state: each call works on the nodes
 * it is given and returns what it made, or null. Loading, finding and attaching go through
 * DialogWidgets, and text styling through DialogLabel. Tags and names given at creation are how
 * callers reach a piece again later. A dialog is only loaded and taken apart here; the caller
 * fills it and adds its root to the scene.
 */
#include "Classes/screens/ScreenParts.h"

#include "Classes/dialogs/DialogLabel.h"
#include "Classes/dialogs/DialogWidgets.h"
#include "Classes/screens/Common.h"
#include "kumo/scene/sprites/Sprite.h"
#include "kumo/scene/text/Label.h"
#include "kumo/ui/Button.h"
#include "kumo/ui/TextBMFont.h"
#include "kumo/ui/Widget.h"

kumo::ui::Widget* ScreenParts::loadPanel(kumo::Node* page, const std::string& file, float y, int z) {
    kumo::ui::Widget* panel = DialogWidgets::load(file);
    if (panel == nullptr) {
        return nullptr;
    }
    // With the anchor at the top left, y is the panel's upper edge and the panel hangs down from
    // it.
    panel->setAnchorPoint(kumo::Vec2(0, 1));
    panel->setPosition(kumo::Vec2(0, y));
    DialogWidgets::add(page, panel, z);
    return panel;
}

kumo::Sprite* ScreenParts::frame(const std::string& name, const kumo::Vec2& anchor, const kumo::Vec2& position) {
    kumo::Sprite* sprite = kumo::Sprite::createWithSpriteFrameName(name);
    if (sprite != nullptr) {
        sprite->setAnchorPoint(anchor);
        sprite->setPosition(position);
    }
    return sprite;
}

kumo::ui::Button* ScreenParts::addBox(kumo::Node* parent, const std::string& name, const kumo::Vec2& position, int z) {
    kumo::ui::Button* box = Common::createBoxButton();
    if (box == nullptr || parent == nullptr) {
        return nullptr;
    }
    box->setAnchorPoint(kumo::Vec2(0.5f, 1.0f));
    box->setPosition(position);
    // The name is the key for later lookups: the class screen finds its boxes again with
    // getChildByName, so both sides must build the same string.
    box->setName(name);
    parent->addChild(box, z);
    return box;
}

kumo::Sprite* ScreenParts::setIcon(kumo::Node* box, const std::string& name, bool clear) {
    if (box == nullptr) {
        return nullptr;
    }
    // Without `clear` a new icon joins what the box already holds, an earlier icon included, so
    // repeated calls need it set. The clearing comes before the frame lookup: an unknown frame
    // name leaves the box empty and returns null.
    if (clear) {
        box->removeAllChildrenWithCleanup(true);
    }
    const kumo::Size size = box->getContentSize();
    kumo::Sprite* icon = frame(name, kumo::Vec2(0.5f, 0.5f), kumo::Vec2(size.width / 2, size.height / 2));
    DialogWidgets::add(box, icon, kIconOrder, kIconTag);
    return icon;
}

void ScreenParts::setBoxImage(kumo::ui::Button* box, const std::string& name) {
    if (box != nullptr) {
        box->loadTextureNormal(name, kumo::ui::Widget::TextureResType::PLIST);
    }
}

kumo::Label* ScreenParts::addText(kumo::Node* parent, const std::string& text, const Text& style, int z, int tag) {
    kumo::Label* label = Common::createLabel(text, Common::kFont, style.size);
    if (label == nullptr || parent == nullptr) {
        return nullptr;
    }
    // Any value other than Left and Right ends up centred.
    const kumo::TextHAlignment alignment = style.align == Text::Left    ? kumo::TextHAlignment::LEFT
                                           : style.align == Text::Right ? kumo::TextHAlignment::RIGHT
                                                                        : kumo::TextHAlignment::CENTER;
    DialogLabel::apply(label, {style.width, alignment, style.colour, style.anchor, style.position, false});
    if (style.lineHeight > 0) {
        label->setLineHeight(style.lineHeight);
    }
    DialogWidgets::add(parent, label, z, tag);
    return label;
}

bool ScreenParts::setText(kumo::Node* parent, int tag, const std::string& text) {
    // A null parent or an unknown tag gives a null node; both casts below then fail and the result
    // is false.
    kumo::Node* node = parent != nullptr ? parent->getChildByTag(tag) : nullptr;
    // Our own labels, or a text a layout carries.
    if (auto* label = dynamic_cast<kumo::Label*>(node)) {
        label->setString(text);
        return true;
    }
    if (auto* layoutText = dynamic_cast<kumo::ui::TextBMFont*>(node)) {
        layoutText->setString(text);
        return true;
    }
    return false;
}

// `scene` must not be null. The caller has to add the returned root under Common::kDialogTag, or
// the next call will not find it to remove it.
ScreenParts::Dialog ScreenParts::openDialog(kumo::Node* scene, const std::string& file) {
    // One dialog at a time: the one shown goes first.
    if (kumo::Node* shown = scene->getChildByTag(Common::kDialogTag)) {
        shown->removeFromParentAndCleanup(true);
    }
    Dialog dialog;
    dialog.root = DialogWidgets::load(file);
    // The earlier dialog is gone by now, so a failed load leaves the scene with none. Callers test
    // root for this, and test the other widgets one by one.
    if (dialog.root == nullptr) {
        return dialog;
    }
    Common::alignTopLeft(dialog.root);
    dialog.panel = DialogWidgets::find(dialog.root, "imgDialog");
    dialog.nameCard = DialogWidgets::find(dialog.panel, "imgLabel");
    dialog.close = DialogWidgets::find<kumo::ui::Button>(dialog.panel, "btnClose");
    return dialog;
}

void ScreenParts::onTap(kumo::ui::Widget* widget, const std::function<void()>& action) { DialogWidgets::onTap(widget, action); }
