#pragma once

#include "kumo/ui/Widget.h"

namespace kumo {
class EventListenerKeyboard;
}

namespace kumo::ui {

/// Keeps the widget that keyboard navigation starts from. Nothing in the engine creates
/// one; the focused widget's destruction deletes it.
class Widget::FocusNavigationController {
public:
    FocusNavigationController() = default;
    /// Unregisters the keyboard listener, when one was registered.
    ~FocusNavigationController();
    FocusNavigationController(const FocusNavigationController&) = delete;
    FocusNavigationController& operator=(const FocusNavigationController&) = delete;

    void setFirstFocusedWidget(Widget* widget) { _firstFocusedWidget = widget; }
    Widget* getFirstFocusedWidget() const { return _firstFocusedWidget; }

private:
    EventListenerKeyboard* _keyboardListener = nullptr;
    Widget* _firstFocusedWidget = nullptr;
};

}  // namespace kumo::ui
