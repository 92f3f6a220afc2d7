/*
 * Loads dialog layouts, looks up their widgets and attaches taps, tolerating missing parts at each
 * step. A lookup that fails gives null, and onTap and add accept null and do nothing, so a dialog
 * can be put together without a check after each call.
 */
#include "Classes/dialogs/DialogWidgets.h"

#include "kumo/foundation/Log.h"
#include "kumo/studio/reader/GUIReader.h"
#include "kumo/ui/Widget.h"

kumo::ui::Widget* DialogWidgets::load(const std::string& file) {
    kumo::ui::Widget* root = studio::GUIReader::getInstance()->widgetFromJsonFile(file.c_str());
    if (root == nullptr) {
        kumo::log("dialog layout %s did not load: the dialog is not shown", file.c_str());
    }
    return root;
}

// A null parent is passed over without a log line, so a missing panel does not add a message for
// each widget sought in it.
kumo::Node* DialogWidgets::findNode(kumo::Node* parent, const std::string& name) {
    if (parent == nullptr) {
        return nullptr;
    }
    kumo::Node* child = parent->getChildByName(name);
    if (child == nullptr) {
        kumo::log("dialog widget %s is missing under %s", name.c_str(), parent->getName().c_str());
    }
    return child;
}

void DialogWidgets::onTap(kumo::ui::Widget* widget, const std::function<void()>& action) {
    if (widget == nullptr) {
        return;
    }
    widget->addTouchEventListener([action](kumo::Ref*, kumo::ui::Widget::TouchEventType type) {
        if (type == kumo::ui::Widget::TouchEventType::ENDED) {
            action();
        }
    });
}

// The walk starts at the node itself, so a node counts as inside itself. A null node gives false.
bool DialogWidgets::isInside(const kumo::Node* node, const kumo::Node* ancestor) {
    if (ancestor == nullptr) {
        return false;
    }
    for (const kumo::Node* at = node; at != nullptr; at = at->getParent()) {
        if (at == ancestor) {
            return true;
        }
    }
    return false;
}

void DialogWidgets::add(kumo::Node* parent, kumo::Node* child, int z, int tag) {
    if (parent == nullptr || child == nullptr) {
        return;
    }
    // -1 is the default and stands for "no tag", so the overload without a tag is used.
    if (tag == -1) {
        parent->addChild(child, z);
    } else {
        parent->addChild(child, z, tag);
    }
}
