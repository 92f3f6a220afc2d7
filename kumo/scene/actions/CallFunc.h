#pragma once

#include "kumo/scene/actions/ActionInstant.h"

#include <functional>

namespace kumo {

/// A member function of a selector target, taking nothing.
using SEL_CallFunc = void (Ref::*)();

/// Calls a function once, at the moment it runs: the frame after it is run on a node, or
/// when a sequence holding it reaches it.
class CallFunc : public ActionInstant {
public:
    /// A callback calling a copy of f; an empty f makes a callback that does nothing.
    static CallFunc* create(const std::function<void()>& f);

    ~CallFunc() override;

    /// Holds t (retained) as the selector target, letting go of the previous one. Always true.
    bool initWithTarget(Ref* t);

    /// Runs the callback: the member callback when there is one, else the function.
    virtual void execute();

    CallFunc* clone() const override;
    /// A copy: a callback undoes nothing.
    CallFunc* reverse() const override;

    void update(float time) override;

protected:
    CallFunc() = default;
    /// Copies this callback's selector target and function objects into copy.
    void copyCallbackInto(CallFunc* copy) const;

    Ref* _selectorTarget = nullptr;
    SEL_CallFunc _callFunc = nullptr;
    std::function<void()> _function;
};

}  // namespace kumo
