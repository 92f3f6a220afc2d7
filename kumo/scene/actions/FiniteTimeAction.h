#pragma once

#include "kumo/scene/actions/Action.h"

namespace kumo {

/// An action with a length in time: interval actions run for `duration` seconds, instant
/// actions have duration 0.
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }

    FiniteTimeAction* clone() const override = 0;
    FiniteTimeAction* reverse() const override = 0;

protected:
    FiniteTimeAction() = default;

    float _duration = 0.0f;
};

}  // namespace kumo
