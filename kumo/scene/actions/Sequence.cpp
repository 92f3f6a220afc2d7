/*
 * Plays two actions in turn by mapping its own time from 0 to 1 onto the time of whichever part is
 * due. startWithTarget only computes the split and resets _last; the parts themselves are started,
 * finished and stopped inside update as the time crosses the split. Longer chains are built as
 * nested pairs, and each pair retains its two parts until it is destroyed or initialised again.
 */
#include "kumo/scene/actions/Sequence.h"

#include "kumo/scene/actions/ExtraAction.h"
#include "kumo/scene/actions/PairwiseActions.h"

#include <new>

namespace kumo {

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
    if (one == nullptr || two == nullptr) {
        return nullptr;
    }
    auto* sequence = new (std::nothrow) Sequence();
    if (sequence != nullptr && sequence->initWithTwoActions(one, two)) {
        sequence->autorelease();
        return sequence;
    }
    delete sequence;
    return nullptr;
}

Sequence* Sequence::createWithVariableList(FiniteTimeAction* first, std::initializer_list<FiniteTimeAction*> rest) {
    if (first == nullptr) {
        return nullptr;
    }
    FiniteTimeAction* previous = first;
    bool paired = false;
    for (FiniteTimeAction* action : rest) {
        if (action == nullptr) {
            break;
        }
        // If a pair cannot be made, previous becomes null and every later pair is refused too, so
        // the result is null.
        previous = createWithTwoActions(previous, action);
        paired = true;
    }
    if (!paired) {
        return createWithTwoActions(first, ExtraAction::create());
    }
    // At least one pair was attempted, so previous is a Sequence or null and the cast holds.
    return static_cast<Sequence*>(previous);
}

Sequence* Sequence::create(const Vector<FiniteTimeAction*>& actions) { return nestPairwise<Sequence>(actions); }

Sequence::~Sequence() {
    for (FiniteTimeAction* action : _actions) {
        if (action != nullptr) {
            action->release();
        }
    }
}

bool Sequence::initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
    initWithDuration(one->getDuration() + two->getDuration());
    // The new parts are retained before the old ones are released, so a part that is already held
    // survives being passed in again.
    one->retain();
    two->retain();
    for (FiniteTimeAction* old : _actions) {
        if (old != nullptr) {
            old->release();
        }
    }
    _actions[0] = one;
    _actions[1] = two;
    return true;
}

Sequence* Sequence::clone() const { return createWithTwoActions(_actions[0]->clone(), _actions[1]->clone()); }

Sequence* Sequence::reverse() const { return createWithTwoActions(_actions[1]->reverse(), _actions[0]->reverse()); }

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Durations of 1 and 3 give a split of 0.25.
    _split = _actions[0]->getDuration() / _duration;
    _last = -1;
}

void Sequence::stop() {
    // With no update yet, neither part has been started and there is nothing to stop.
    if (_last != -1) {
        _actions[_last]->stop();
    }
    ActionInterval::stop();
}

void Sequence::update(float time) {
    int found = 0;
    float newTime = 0.0f;
    if (time < _split) {
        found = 0;
        newTime = _split != 0.0f ? time / _split : 1.0f;
    } else {
        found = 1;
        // With a split of 0.25, time 0.625 gives the second part 0.375 / 0.75 = 0.5. A split of 1
        // leaves the second part no share, so it gets its end time instead of a division by zero.
        newTime = _split == 1.0f ? 1.0f : (time - _split) / (1.0f - _split);
    }

    if (found == 1) {
        if (_last == -1) {
            // The first action was skipped entirely (instant, or passed in one frame): it
            // still runs to its end before the second begins.
            _actions[0]->startWithTarget(_target);
            _actions[0]->update(1.0f);
            _actions[0]->stop();
        } else if (_last == 0) {
            // An update seldom lands exactly on the split, so the first part is brought to its end
            // state before it is stopped.
            _actions[0]->update(1.0f);
            _actions[0]->stop();
        }
    } else if (_last == 1) {
        // Driven backwards by an outer action: undo the second action's run.
        _actions[1]->update(0.0f);
        _actions[1]->stop();
    }

    // An instant action that has run is not run again.
    if (found == _last && _actions[found]->isDone()) {
        return;
    }
    if (found != _last) {
        _actions[found]->startWithTarget(_target);
    }
    _actions[found]->update(newTime);
    _last = found;
}

}  // namespace kumo
