/*
 * Runs an inner action on elastic time. Creation goes through initElastic, which either sets up
 * the inner action and the period or discards the new object. On update the ease maps its time
 * through a tween function using _period and hands the result to _inner. The in and out eases
 * reverse into each other, while the in-out ease reverses into its own kind.
 */
#include "kumo/scene/actions/EaseElastic.h"

#include "kumo/scene/actions/TweenFunction.h"

#include <new>

namespace kumo {

// The base takes the action first, so a refused action leaves _period as it was.
bool EaseElastic::initWithAction(ActionInterval* action, float period) {
    if (!ActionEase::initWithAction(action)) {
        return false;
    }
    _period = period;
    return true;
}

// A null ease means the nothrow new found no memory. When the action is refused the ease is
// released here, so the caller must not touch it after false and returns null instead.
bool EaseElastic::initElastic(EaseElastic* ease, ActionInterval* action, float period) {
    if (ease == nullptr) {
        return false;
    }
    if (!ease->initWithAction(action, period)) {
        ease->release();
        return false;
    }
    ease->autorelease();
    return true;
}

EaseElasticIn* EaseElasticIn::create(ActionInterval* action) { return create(action, DEFAULT_PERIOD); }

EaseElasticIn* EaseElasticIn::create(ActionInterval* action, float period) {
    auto* ease = new (std::nothrow) EaseElasticIn();
    return initElastic(ease, action, period) ? ease : nullptr;
}

// Passing _period matters: the one-argument create would put the copy back to 0.3.
EaseElasticIn* EaseElasticIn::clone() const { return create(_inner->clone(), _period); }

EaseElastic* EaseElasticIn::reverse() const { return EaseElasticOut::create(_inner->reverse(), _period); }

// The mapped time can leave the range 0 to 1. Given -0.1, an inner MoveBy of 100 points stands 10
// points behind its start.
void EaseElasticIn::update(float time) { _inner->update(tweenfunc::elasticEaseIn(time, _period)); }

EaseElasticOut* EaseElasticOut::create(ActionInterval* action) { return create(action, DEFAULT_PERIOD); }

EaseElasticOut* EaseElasticOut::create(ActionInterval* action, float period) {
    auto* ease = new (std::nothrow) EaseElasticOut();
    return initElastic(ease, action, period) ? ease : nullptr;
}

EaseElasticOut* EaseElasticOut::clone() const { return create(_inner->clone(), _period); }

EaseElastic* EaseElasticOut::reverse() const { return EaseElasticIn::create(_inner->reverse(), _period); }

void EaseElasticOut::update(float time) { _inner->update(tweenfunc::elasticEaseOut(time, _period)); }

EaseElasticInOut* EaseElasticInOut::create(ActionInterval* action) { return create(action, DEFAULT_PERIOD); }

EaseElasticInOut* EaseElasticInOut::create(ActionInterval* action, float period) {
    auto* ease = new (std::nothrow) EaseElasticInOut();
    return initElastic(ease, action, period) ? ease : nullptr;
}

EaseElasticInOut* EaseElasticInOut::clone() const { return create(_inner->clone(), _period); }

EaseElasticInOut* EaseElasticInOut::reverse() const { return create(_inner->reverse(), _period); }

void EaseElasticInOut::update(float time) { _inner->update(tweenfunc::elasticEaseInOut(time, _period)); }

}  // namespace kumo
