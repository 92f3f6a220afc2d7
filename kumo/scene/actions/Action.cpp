/*
 * Supplies the defaults subclasses build on: a plain action counts as done at once, and its step
 * and update change nothing.
 */
#include "kumo/scene/actions/Action.h"

#include "kumo/foundation/StringUtils.h"

namespace kumo {

Action::Action() = default;

Action::~Action() = default;

std::string Action::description() const { return StringUtils::format("<Action | Tag = %d", _tag); }

bool Action::isDone() const { return true; }

void Action::startWithTarget(Node* target) {
    _originTarget = target;
    _target = target;
}

// _originTarget stays set because ActionManager::removeAction looks the action up by it.
void Action::stop() { _target = nullptr; }

void Action::step(float /*dt*/) {}

void Action::update(float /*time*/) {}

}  // namespace kumo
