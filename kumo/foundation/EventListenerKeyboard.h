#pragma once

#include "kumo/foundation/EventKeyboard.h"
#include "kumo/foundation/EventListener.h"

#include <functional>

namespace kumo {

/// Receives keys going down (onKeyPressed) and up (onKeyReleased). The callbacks are
/// assigned after create.
class EventListenerKeyboard : public EventListener {
public:
    /// "__km_keyboard".
    static const ListenerID LISTENER_ID;

    static EventListenerKeyboard* create();

    ~EventListenerKeyboard() override;

    /// Available when either callback is set.
    bool checkAvailable() const override;
    EventListenerKeyboard* clone() const override;

    std::function<void(EventKeyboard::KeyCode, Event*)> onKeyPressed;
    std::function<void(EventKeyboard::KeyCode, Event*)> onKeyReleased;

protected:
    EventListenerKeyboard();
    bool init();
};

}  // namespace kumo
