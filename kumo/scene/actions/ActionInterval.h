#pragma once

#include "kumo/scene/actions/FiniteTimeAction.h"

namespace kumo {

/// An action that runs for `duration` seconds: each step turns the elapsed time into a
/// fraction 0..1 and applies it with update. The first step after a start applies 0 without
/// counting its delta; the step on which the elapsed time reaches the duration applies
/// exactly 1, and the action is done from then on.
class ActionInterval : public FiniteTimeAction {
public:
    /// Sets the duration (0 becomes FLT_EPSILON, so the time fraction is always defined)
    /// and rewinds. Always true.
    bool initWithDuration(float d);

    float getElapsed() const { return _elapsed; }
    bool isFirstTick() const { return _firstTick; }

    ActionInterval* clone() const override = 0;
    ActionInterval* reverse() const override = 0;

    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;

protected:
    ActionInterval() = default;

    float _elapsed = 0.0f;
    bool _firstTick = true;
};

}  // namespace kumo
