#pragma once

#include "kumo/scene/actions/FiniteTimeAction.h"

namespace kumo {

/// An empty action of duration 0 that is always done: the partner of a lone action in a
/// sequence or spawn.
class ExtraAction : public FiniteTimeAction {
public:
    static ExtraAction* create();

    ExtraAction* clone() const override;
    ExtraAction* reverse() const override;

    bool isDone() const override;
    void step(float dt) override;
    void update(float time) override;

protected:
    ExtraAction() = default;
};

}  // namespace kumo
