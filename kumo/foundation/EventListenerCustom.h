#pragma once

#include "kumo/foundation/EventListener.h"

#include <functional>
#include <string>

namespace kumo {

class EventCustom;

/// Receives the custom events of one name; it is filed under that name.
class EventListenerCustom : public EventListener {
public:
    static EventListenerCustom* create(const std::string& eventName,
                                       const std::function<void(EventCustom*)>& callback);

    ~EventListenerCustom() override;

    /// Available only with a callback.
    bool checkAvailable() const override;
    EventListenerCustom* clone() const override;

    std::function<void(EventCustom*)> onCustomEvent;

protected:
    EventListenerCustom();
    bool init(const ListenerID& listenerId, const std::function<void(EventCustom*)>& callback);
};

}  // namespace kumo
