/*
 * Applies time 1 in its first step, after which ActionManager finds it done and removes it.
 */
#include "kumo/scene/actions/ActionInstant.h"

namespace kumo {

bool ActionInstant::isDone() const { return true; }

void ActionInstant::step(float /*dt*/) { update(1.0f); }

}  // namespace kumo
