// Directional focus of a single widget; containers pass it on in LayoutFocus.cpp.

#include "kumo/foundation/Director.h"
#include "kumo/foundation/EventDispatcher.h"
#include "kumo/foundation/EventFocus.h"
#include "kumo/foundation/EventListenerKeyboard.h"
#include "kumo/ui/FocusNavigationController.h"
#include "kumo/ui/Layout.h"

namespace kumo::ui {

// Holds the one focused widget for the whole program and moves focus between widgets. A
// directional search asks the widget's own callback first, then goes to the parent layout. A move
// runs the widgets' hooks and dispatches an event, while onFocusChange is what updates the focused
// flags and the shared pointer.
Widget* Widget::s_focusedWidget = nullptr;
Widget::FocusNavigationController* Widget::s_focusNavigationController = nullptr;

Widget::FocusNavigationController::~FocusNavigationController() {
    if (_keyboardListener != nullptr) {
        // Asks for the director only if it already exists, so tearing down the controller does not
        // create one.
        if (Director* director = Director::getInstanceIfCreated()) {
            director->getEventDispatcher()->removeEventListener(_keyboardListener);
        }
    }
}

void Widget::onFocusChange(Widget* lost, Widget* got) {
    // Clearing comes before setting, so a widget passed as both stays focused.
    if (lost != nullptr) {
        lost->_focused = false;
    }
    if (got != nullptr) {
        got->_focused = true;
        s_focusedWidget = got;
        if (s_focusNavigationController != nullptr) {
            s_focusNavigationController->setFirstFocusedWidget(got);
        }
    }
}

void Widget::dispatchFocusEvent(Widget* lost, Widget* got) {
    if (lost != nullptr && !lost->isFocused()) {
        s_focusedWidget = lost;
    }
    if (got == lost) {
        return;
    }
    if (got != nullptr && got->onFocusChanged) {
        got->onFocusChanged(lost, got);
    }
    if (lost != nullptr && lost->onFocusChanged) {
        lost->onFocusChanged(lost, got);
    }
    // The event lives on the stack, so listeners must not keep its address after the dispatch.
    EventFocus event(lost, got);
    _eventDispatcher->dispatchEvent(&event);
}

Widget* Widget::findNextFocusedWidget(FocusDirection direction, Widget* current) {
    if (onNextFocusedWidget && onNextFocusedWidget(direction) != nullptr) {
        Widget* next = onNextFocusedWidget(direction);
        dispatchFocusEvent(this, next);
        return next;
    }
    const bool currentIsLayout = dynamic_cast<Layout*>(current) != nullptr;
    // An unfocused widget asked about a non-layout leaves the focus with `current`.
    if (!_focused && !currentIsLayout) {
        return current;
    }
    if (auto* layout = dynamic_cast<Layout*>(_parent)) {
        return layout->findNextFocusedWidget(direction, current);
    }
    if (current != nullptr && currentIsLayout) {
        return current->findNextFocusedWidget(direction, current);
    }
    return current;
}

}  // namespace kumo::ui
