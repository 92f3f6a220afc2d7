/*
 * Runs two actions on the same node by passing each update's time unchanged to both. That works
 * because initWithTwoActions pads the shorter part with a delay, wrapped in a Sequence, until both
 * last equally long. The spawn retains the padded parts, and starts and stops them together with
 * itself.
 */
#include "kumo/scene/actions/Spawn.h"

#include "kumo/scene/actions/DelayTime.h"
#include "kumo/scene/actions/PairwiseActions.h"
#include "kumo/scene/actions/Sequence.h"

#include <new>

namespace kumo {

Spawn* Spawn::createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
    auto* spawn = new (std::nothrow) Spawn();
    if (spawn != nullptr && spawn->initWithTwoActions(one, two)) {
        spawn->autorelease();
        return spawn;
    }
    delete spawn;
    return nullptr;
}

Spawn* Spawn::create(const Vector<FiniteTimeAction*>& actions) { return nestPairwise<Spawn>(actions); }

Spawn::~Spawn() {
    if (_one != nullptr) {
        _one->release();
    }
    if (_two != nullptr) {
        _two->release();
    }
}

bool Spawn::initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
    if (one == nullptr || two == nullptr) {
        return false;
    }
    const float d1 = one->getDuration();
    const float d2 = two->getDuration();
    initWithDuration(d1 > d2 ? d1 : d2);

    if (d1 > d2) {
        // Durations of 3 and 1 turn the second part into a sequence of itself and a delay of 2.
        two = Sequence::createWithTwoActions(two, DelayTime::create(d1 - d2));
    } else if (d1 < d2) {
        one = Sequence::createWithTwoActions(one, DelayTime::create(d2 - d1));
    }
    // The padding can fail as well. Nothing has been retained so far, so returning here leaves no
    // reference behind.
    if (one == nullptr || two == nullptr) {
        return false;
    }

    // Retaining first keeps a part alive when it is also one of the old parts released below.
    one->retain();
    two->retain();
    if (_one != nullptr) {
        _one->release();
    }
    if (_two != nullptr) {
        _two->release();
    }
    _one = one;
    _two = two;
    return true;
}

Spawn* Spawn::clone() const {
    auto* spawn = new (std::nothrow) Spawn();
    if (spawn != nullptr && spawn->initWithTwoActions(_one->clone(), _two->clone())) {
        spawn->autorelease();
        return spawn;
    }
    delete spawn;
    return nullptr;
}

// Sequence::reverse swaps its parts, so a padded part waits out its delay first and then runs
// backwards, ending together with the longer one.
Spawn* Spawn::reverse() const { return createWithTwoActions(_one->reverse(), _two->reverse()); }

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _one->startWithTarget(target);
    _two->startWithTarget(target);
}

void Spawn::stop() {
    _one->stop();
    _two->stop();
    ActionInterval::stop();
}

void Spawn::update(float time) {
    if (_one != nullptr) {
        _one->update(time);
    }
    if (_two != nullptr) {
        _two->update(time);
    }
}

}  // namespace kumo
