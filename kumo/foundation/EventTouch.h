#pragma once

#include "kumo/foundation/Event.h"

#include <cstdint>
#include <vector>

namespace kumo {

class Touch;

/// One begin, move, end or cancel report of the GL view with the fingers it concerns.
class EventTouch : public Event {
public:
    /// The most fingers the GL view tracks at once.
    static constexpr int MAX_TOUCHES = 5;

    enum class EventCode : std::int32_t {
        BEGAN = 0,
        MOVED = 1,
        ENDED = 2,
        CANCELLED = 3,
    };

    EventTouch();
    ~EventTouch() override;

    EventCode getEventCode() const { return eventCode; }
    void setEventCode(EventCode code) { eventCode = code; }

    /// The touches are not retained: the GL view keeps them alive during delivery.
    const std::vector<Touch*>& getTouches() const { return touches; }
    void setTouches(const std::vector<Touch*>& newTouches) { touches = newTouches; }
    void addTouch(Touch* touch) { touches.push_back(touch); }

private:
    EventCode eventCode = EventCode::BEGAN;
    std::vector<Touch*> touches;
};

}  // namespace kumo
