/*
 * Fills a place where an action is required but nothing should happen: stepping and updating it
 * have no effect.
 */
#include "kumo/scene/actions/ExtraAction.h"

#include <new>

namespace kumo {

ExtraAction* ExtraAction::create() {
    auto* action = new (std::nothrow) ExtraAction();
    if (action != nullptr) {
        action->autorelease();
    }
    return action;
}

// There is no state to carry over, so a copy and a reverse are both just new objects.
ExtraAction* ExtraAction::clone() const { return create(); }

ExtraAction* ExtraAction::reverse() const { return create(); }

bool ExtraAction::isDone() const { return true; }

void ExtraAction::step(float /*dt*/) {}

void ExtraAction::update(float /*time*/) {}

}  // namespace kumo
