/*
 * Forwards start, stop and update to a retained inner action while the inherited step keeps the
 * time; initWithAction must succeed first, since all three dereference _inner.
 */
#include "kumo/scene/actions/ActionEase.h"

namespace kumo {

ActionEase::~ActionEase() {
    if (_inner != nullptr) {
        _inner->release();
    }
}

bool ActionEase::initWithAction(ActionInterval* action) {
    if (action == nullptr) {
        return false;
    }
    initWithDuration(action->getDuration());
    // Retained before the old inner action is released, so passing the current one again cannot
    // destroy it.
    action->retain();
    if (_inner != nullptr) {
        _inner->release();
    }
    _inner = action;
    return true;
}

bool ActionEase::initEase(ActionEase* ease, ActionInterval* action) {
    if (ease == nullptr) {
        return false;
    }
    if (!ease->initWithAction(action)) {
        // Gives up the creation reference here, so the caller must not touch the ease after false.
        ease->release();
        return false;
    }
    ease->autorelease();
    return true;
}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _inner->startWithTarget(target);
}

void ActionEase::stop() {
    _inner->stop();
    ActionInterval::stop();
}

void ActionEase::update(float time) { _inner->update(time); }

}  // namespace kumo
