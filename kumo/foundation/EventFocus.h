#pragma once

#include "kumo/foundation/Event.h"

namespace kumo {

namespace ui {
class Widget;
}

/// Keyboard-style focus moving from one widget to another. Neither widget is owned.
class EventFocus : public Event {
public:
    /// The widget losing focus comes first.
    EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus);
    ~EventFocus() override;

    ui::Widget* getWidgetGetFocus() const { return widgetGetFocus; }
    ui::Widget* getWidgetLoseFocus() const { return widgetLoseFocus; }

private:
    ui::Widget* widgetGetFocus;
    ui::Widget* widgetLoseFocus;
};

}  // namespace kumo
