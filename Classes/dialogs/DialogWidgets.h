#pragma once

#include "kumo/scene/nodes/Node.h"

#include <functional>
#include <string>

namespace kumo::ui {
class Widget;
}

/// Loading a dialog's layout and reaching its widgets. A layout or widget that is missing
/// is logged and read as null; the dialog then goes without that part instead of failing.
class DialogWidgets {
public:
    /// The layout's root widget (autoreleased), or null.
    static kumo::ui::Widget* load(const std::string& file);

    /// The direct child of that name and kind, or null.
    template <class T = kumo::ui::Widget>
    static T* find(kumo::Node* parent, const std::string& name) {
        return dynamic_cast<T*>(findNode(parent, name));
    }

    /// Calls `action` when a touch on the widget ends on it; began, moved and cancelled do
    /// nothing.
    static void onTap(kumo::ui::Widget* widget, const std::function<void()>& action);

    /// Adds the child when both are there.
    static void add(kumo::Node* parent, kumo::Node* child, int z = 0, int tag = -1);

    /// True when `node` hangs (through its parents) on `ancestor`.
    static bool isInside(const kumo::Node* node, const kumo::Node* ancestor);

private:
    static kumo::Node* findNode(kumo::Node* parent, const std::string& name);
};
