#pragma once

#include "kumo/scene/actions/CallFunc.h"

#include <functional>

namespace kumo {

class Node;

/// A member function of a selector target, taking the node the action runs on.
using SEL_CallFuncN = void (Ref::*)(Node*);

/// Calls a function with the node it runs on (for a callback inside a sequence, the node
/// the sequence runs on).
class CallFuncN : public CallFunc {
public:
    /// A callback calling a copy of f; an empty f makes a callback that does nothing.
    static CallFuncN* create(const std::function<void(Node*)>& f);

    ~CallFuncN() override;

    void execute() override;

    CallFuncN* clone() const override;
    CallFuncN* reverse() const override;

protected:
    CallFuncN() = default;

    SEL_CallFuncN _callFuncN = nullptr;
    std::function<void(Node*)> _functionN;
};

}  // namespace kumo
