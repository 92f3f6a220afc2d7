#pragma once

#include "kumo/foundation/Event.h"

#include <string>

namespace kumo {

/// A named event with an untyped payload; listeners file under the name.
class EventCustom : public Event {
public:
    explicit EventCustom(const std::string& eventName);
    ~EventCustom() override;

    /// The payload is not owned.
    void setUserData(void* data) { userData = data; }
    void* getUserData() const { return userData; }

    const std::string& getEventName() const { return eventName; }

private:
    void* userData = nullptr;
    std::string eventName;
};

}  // namespace kumo
