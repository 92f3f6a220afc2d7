/*
 * Variant of the callback action that hands the callback the node it runs on. Only execute differs
 * in kind: the inherited update reaches it through the virtual call.
 */
#include "kumo/scene/actions/CallFuncN.h"

#include <new>

namespace kumo {

CallFuncN* CallFuncN::create(const std::function<void(Node*)>& f) {
    auto* action = new (std::nothrow) CallFuncN();
    if (action != nullptr) {
        action->_functionN = f;
        action->autorelease();
    }
    return action;
}

CallFuncN::~CallFuncN() = default;

void CallFuncN::execute() {
    if (_callFuncN != nullptr && _selectorTarget != nullptr) {
        // Through locals: g++ 12's vptr sanitizer misreads a member call whose operands are all members.
        Ref* selectorTarget = _selectorTarget;
        const SEL_CallFuncN callback = _callFuncN;
        Node* target = _target;
        (selectorTarget->*callback)(target);
    } else if (_functionN) {
        _functionN(_target);
    }
}

CallFuncN* CallFuncN::clone() const {
    auto* action = new (std::nothrow) CallFuncN();
    if (action != nullptr) {
        // The base part copies the selector target, without which the member callback copied next
        // would not be called.
        copyCallbackInto(action);
        action->_callFuncN = _callFuncN;
        action->_functionN = _functionN;
        action->autorelease();
    }
    return action;
}

// Overridden so that the result has this class's type.
CallFuncN* CallFuncN::reverse() const { return clone(); }

}  // namespace kumo
