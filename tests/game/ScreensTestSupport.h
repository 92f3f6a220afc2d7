#pragma once
// What the tests of the shop, class and record screens share: every sprite sheet the
// loading scene preloads, what a box or sprite shows, the labels under a node, taps on
// widgets and the sounds the game played, read from its log.

#include "Classes/rules/GameTables.h"
#include "Classes/rules/SaveData.h"
#include "Classes/services/Sound.h"
#include "game/ScreenTestSupport.h"
#include "kumo/scene/sprites/Sprite.h"
#include "kumo/scene/sprites/SpriteFrameCache.h"
#include "kumo/scene/text/Label.h"
#include "kumo/ui/Button.h"
#include "kumo/ui/TextBMFont.h"

#include <string>
#include <vector>

namespace gametest {

class ScreensTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        for (const char* sheet : {"studio/classes/class_dialog.plist", "studio/classes/class_icon.plist",
                                  "studio/item/item_dialog.plist", "studio/item/item_icon.plist", "studio/common/dialog.plist",
                                  "studio/common/howto.plist", "studio/common/reward_dialog.plist", "studio/stage/stage.plist",
                                  "studio/stage/shop.plist", "studio/stage/record.plist"}) {
            kumo::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet);
        }
        finishTutorial();
        store()->setBoolForKey("enemy_delete", true);  // no raid alarms in between
    }

    /// A text of the bundle's tables.
    static std::string table(GameTables::Path path) { return GameTables::text(GameTables::loadBundled(), path); }

    /// Whether the node is a sprite showing the frame.
    static bool shows(kumo::Node* node, const std::string& frame) {
        auto* sprite = dynamic_cast<kumo::Sprite*>(node);
        kumo::SpriteFrame* wanted = kumo::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame);
        return sprite != nullptr && wanted != nullptr && sprite->isFrameDisplayed(wanted);
    }
    /// The frame of a box's normal image and of its icon (tag 2014), "" when none.
    static bool boxImageIs(kumo::Node* box, const std::string& frame) {
        auto* button = dynamic_cast<kumo::ui::Button*>(box);
        return button != nullptr && shows(button->getNormalRenderer(), frame);
    }
    /// Whether the box's top icon (the last child tagged 2014; an icon may lie over the "?")
    /// shows the frame.
    static bool iconIs(kumo::Node* box, const std::string& frame) {
        kumo::Node* top = nullptr;
        if (box != nullptr) {
            for (kumo::Node* child : box->getChildren()) {
                top = child->getTag() == 2014 ? child : top;
            }
        }
        return shows(top, frame);
    }
    /// The texts of the labels with the tag under a node, in their order.
    static std::vector<std::string> texts(kumo::Node* parent, int tag) {
        std::vector<std::string> out;
        if (parent == nullptr) {
            return out;
        }
        for (kumo::Node* child : parent->getChildren()) {
            if (auto* label = dynamic_cast<kumo::Label*>(child); label != nullptr && child->getTag() == tag) {
                out.push_back(label->getString());
            }
        }
        return out;
    }
    static std::string text(kumo::Node* parent, int tag) {
        kumo::Node* node = parent != nullptr ? parent->getChildByTag(tag) : nullptr;
        if (auto* label = dynamic_cast<kumo::Label*>(node)) {
            return label->getString();
        }
        if (auto* layoutText = dynamic_cast<kumo::ui::TextBMFont*>(node)) {
            return layoutText->getString();
        }
        return "(no label)";
    }

    /// A tap on the middle of a node on screen.
    void tapOn(kumo::Node* node) {
        ASSERT_NE(node, nullptr);
        const kumo::Size size = node->getContentSize();
        const kumo::Vec2 at = node->convertToWorldSpace(kumo::Vec2(size.width / 2, size.height / 2));
        tap(at.x, at.y);
    }

    static kumo::Node* child(kumo::Node* parent, const std::string& name) {
        return parent != nullptr ? parent->getChildByName(name) : nullptr;
    }

    /// Sounds: start with `listen`, then count with `played`.
    void listen() { ::testing::internal::CaptureStdout(); }
    std::string heard() { return ::testing::internal::GetCapturedStdout(); }
    static int played(const std::string& log, int id) {
        const std::string line = "play:" + Sound::resolveSoundPath(Sound::fileOf(id).c_str()) + "\n";
        int count = 0;
        for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) {
            ++count;
        }
        return count;
    }

    /// The scene's dialog (tag 2005) and its panel.
    static kumo::Node* dialogOf(Common* screen) { return screen->getChildByTag(Common::kDialogTag); }
    static kumo::Node* panelOf(Common* screen) { return child(dialogOf(screen), "imgDialog"); }
};

}  // namespace gametest
