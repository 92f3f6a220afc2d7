#pragma once

#include "kumo/foundation/EventListener.h"

#include <functional>
#include <vector>

namespace kumo {

class Touch;

/// Receives every finger of a touch event in one call.
class EventListenerTouchAllAtOnce : public EventListener {
public:
    /// "__km_touch_all_at_once".
    static const ListenerID LISTENER_ID;

    static EventListenerTouchAllAtOnce* create();

    ~EventListenerTouchAllAtOnce() override;

    /// Available when at least one of the four callbacks is set.
    bool checkAvailable() const override;
    EventListenerTouchAllAtOnce* clone() const override;

    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesBegan;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesMoved;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesEnded;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesCancelled;

protected:
    EventListenerTouchAllAtOnce();
    bool init();
};

}  // namespace kumo
