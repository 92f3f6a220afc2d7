/*
 * Runs a stored callback as an action. update does nothing but call the virtual execute, so a
 * subclass changes what is called by overriding that alone. clone and reverse both go through
 * copyCallbackInto.
 */
#include "kumo/scene/actions/CallFunc.h"

#include <new>

namespace kumo {

CallFunc* CallFunc::create(const std::function<void()>& f) {
    auto* action = new (std::nothrow) CallFunc();
    if (action != nullptr) {
        action->_function = f;
        action->autorelease();
    }
    return action;
}

CallFunc::~CallFunc() {
    if (_selectorTarget != nullptr) {
        _selectorTarget->release();
    }
}

bool CallFunc::initWithTarget(Ref* t) {
    // Retaining before releasing keeps the target alive when it is the one already held.
    if (t != nullptr) {
        t->retain();
    }
    if (_selectorTarget != nullptr) {
        _selectorTarget->release();
    }
    _selectorTarget = t;
    return true;
}

void CallFunc::execute() {
    if (_callFunc != nullptr && _selectorTarget != nullptr) {
        (_selectorTarget->*_callFunc)();
    } else if (_function) {
        _function();
    }
}

void CallFunc::copyCallbackInto(CallFunc* copy) const {
    // Everything is copied, so a clone calls whatever this one would.
    copy->initWithTarget(_selectorTarget);
    copy->_callFunc = _callFunc;
    copy->_function = _function;
}

CallFunc* CallFunc::clone() const {
    auto* action = new (std::nothrow) CallFunc();
    if (action != nullptr) {
        copyCallbackInto(action);
        action->autorelease();
    }
    return action;
}

CallFunc* CallFunc::reverse() const { return clone(); }

void CallFunc::update(float /*time*/) { execute(); }

}  // namespace kumo
