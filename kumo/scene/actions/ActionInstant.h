#pragma once

#include "kumo/scene/actions/FiniteTimeAction.h"

namespace kumo {

/// An action that completes in one step: its step applies time 1, and it is always done.
/// Its duration stays 0.
class ActionInstant : public FiniteTimeAction {
public:
    ActionInstant* clone() const override = 0;
    ActionInstant* reverse() const override = 0;

    bool isDone() const override;
    void step(float dt) override;

protected:
    ActionInstant() = default;
};

}  // namespace kumo
