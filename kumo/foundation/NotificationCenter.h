#pragma once

#include "kumo/foundation/NotificationObserver.h"
#include "kumo/foundation/Ref.h"

#include <cstdint>
#include <string>

namespace kumo {

class __Array;

/// The process-wide broadcast of named notifications: observers register a member
/// function under a name; posting the name calls every matching observer with the sender.
/// Main thread only.
class __NotificationCenter : public Ref {
public:
    /// The centre, created on first use and kept for the whole run.
    static __NotificationCenter* getInstance();

    /// Registers `selector` of `target` for `name` posted by `sender` (null: any sender).
    /// Nothing happens when the same target, name and sender are already registered,
    /// whatever the selector.
    void addObserver(Ref* target, SEL_CallFuncO selector, const std::string& name, Ref* sender);

    /// Removes every observer of the target; returns how many there were.
    int32_t removeAllObservers(Ref* target);

    /// Calls, in registration order, every observer of `name` whose sender is `sender` or
    /// null (every observer of the name when `sender` is null). Observers added during the
    /// post are first called by the next post; observers removed during it are not called
    /// after their removal.
    void postNotification(const std::string& name, Ref* sender);
    void postNotification(const std::string& name);

    int32_t getScriptHandler() const { return _scriptHandler; }

    /// The observers, in registration order.
    const __Array* getObservers() const { return _observers; }

    ~__NotificationCenter() override;

private:
    __NotificationCenter();

    bool observerExisted(Ref* target, const std::string& name, Ref* sender) const;

    __Array* _observers;
    int32_t _scriptHandler = 0;
};

}  // namespace kumo
