#pragma once

#include "kumo/scene/actions/ActionInterval.h"

namespace kumo {

/// Turns a node to an absolute angle in degrees, the shorter way round.
class RotateTo : public ActionInterval {
public:
    /// Both rotation skews end at `dstAngle`.
    static RotateTo* create(float duration, float dstAngle);

    RotateTo* clone() const override;
    /// None: null.
    RotateTo* reverse() const override;

    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    RotateTo() = default;

    float _dstAngleX = 0.0f;
    float _startAngleX = 0.0f;
    float _diffAngleX = 0.0f;
    float _dstAngleY = 0.0f;
    float _startAngleY = 0.0f;
    float _diffAngleY = 0.0f;
};

}  // namespace kumo
