#pragma once

#include "kumo/scene/actions/ActionEase.h"

namespace kumo {

/// Base of the elastic eases: they swing past both ends of the run, with a swing every
/// `period` of the run's time.
class EaseElastic : public ActionEase {
public:
    /// The period used when none is given.
    static constexpr float DEFAULT_PERIOD = 0.3f;

    /// Takes the action as the inner action and keeps the period. False for a null action.
    bool initWithAction(ActionInterval* action, float period);

    float getPeriod() const { return _period; }

protected:
    EaseElastic() = default;

    /// As ActionEase::initEase, with the period.
    static bool initElastic(EaseElastic* ease, ActionInterval* action, float period);

    float _period = DEFAULT_PERIOD;
};

/// Applies tweenfunc::elasticEaseIn with the period.
class EaseElasticIn : public EaseElastic {
public:
    /// Null when the action is null.
    static EaseElasticIn* create(ActionInterval* action);
    static EaseElasticIn* create(ActionInterval* action, float period);

    EaseElasticIn* clone() const override;
    /// EaseElasticOut with the same period on the inner action's reverse; null when that
    /// has none.
    EaseElastic* reverse() const override;
    void update(float time) override;

protected:
    EaseElasticIn() = default;
};

/// Applies tweenfunc::elasticEaseOut with the period.
class EaseElasticOut : public EaseElastic {
public:
    /// Null when the action is null.
    static EaseElasticOut* create(ActionInterval* action);
    static EaseElasticOut* create(ActionInterval* action, float period);

    EaseElasticOut* clone() const override;
    /// EaseElasticIn with the same period on the inner action's reverse; null when that
    /// has none.
    EaseElastic* reverse() const override;
    void update(float time) override;

protected:
    EaseElasticOut() = default;
};

/// Applies tweenfunc::elasticEaseInOut with the period.
class EaseElasticInOut : public EaseElastic {
public:
    /// Null when the action is null.
    static EaseElasticInOut* create(ActionInterval* action);
    static EaseElasticInOut* create(ActionInterval* action, float period);

    EaseElasticInOut* clone() const override;
    /// An ease of this kind with the same period on the inner action's reverse; null when
    /// that has none.
    EaseElasticInOut* reverse() const override;
    void update(float time) override;

protected:
    EaseElasticInOut() = default;
};

}  // namespace kumo
