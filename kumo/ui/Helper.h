#pragma once

namespace kumo::ui {

class Widget;

/// Functions on widget trees.
class Helper {
public:
    /// The first widget with the action tag in a pre-order walk from the root (the root
    /// included), through Widget children only; null for a null root or no match.
    static Widget* seekActionWidgetByActionTag(Widget* root, int tag);
};

}  // namespace kumo::ui
