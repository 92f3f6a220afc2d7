#pragma once

#include "kumo/foundation/Ref.h"

#include <cstdint>
#include <string>

namespace kumo {

/// A member function of an observer's target that receives the notification's sender.
using SEL_CallFuncO = void (Ref::*)(Ref*);

/// One registration with the notification centre: call `selector` on `target` when
/// `name` is posted by `sender` (any sender when it is null). Neither the target nor the
/// sender is retained: a target removes its observers before it goes away.
class NotificationObserver : public Ref {
public:
    NotificationObserver(Ref* target, SEL_CallFuncO selector, const std::string& name, Ref* sender);
    ~NotificationObserver() override;

    /// Calls the selector on the target with `sender`, or with the registered sender when
    /// `sender` is null. Nothing without a target or a selector.
    void performSelector(Ref* sender);

    Ref* getTarget() const { return _target; }
    SEL_CallFuncO getSelector() const { return _selector; }
    const std::string& getName() const { return _name; }
    Ref* getSender() const { return _sender; }
    int32_t getHandler() const { return _handler; }
    void setHandler(int32_t handler) { _handler = handler; }

private:
    Ref* _target;
    SEL_CallFuncO _selector;
    std::string _name;
    Ref* _sender;
    int32_t _handler = 0;
};

}  // namespace kumo
