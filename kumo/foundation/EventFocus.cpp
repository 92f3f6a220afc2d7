/*
 * Fills in the focus record at construction; neither widget pointer has a setter.
 */
#include "kumo/foundation/EventFocus.h"

namespace kumo {

EventFocus::EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus)
    : Event(Type::FOCUS), widgetGetFocus(widgetGetFocus), widgetLoseFocus(widgetLoseFocus) {}

EventFocus::~EventFocus() = default;

}  // namespace kumo
