/*
 * Lets time pass: update is empty, so only the duration matters, and clone and reverse each build
 * a new delay from it.
 */
#include "kumo/scene/actions/DelayTime.h"

#include <new>

namespace kumo {

DelayTime* DelayTime::create(float d) {
    auto* action = new (std::nothrow) DelayTime();
    if (action != nullptr) {
        action->initWithDuration(d);
        action->autorelease();
    }
    return action;
}

DelayTime* DelayTime::clone() const { return create(_duration); }

DelayTime* DelayTime::reverse() const { return create(_duration); }

void DelayTime::update(float /*time*/) {}

}  // namespace kumo
