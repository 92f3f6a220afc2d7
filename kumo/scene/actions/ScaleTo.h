#pragma once

#include "kumo/scene/actions/ActionInterval.h"

namespace kumo {

/// Scales a node to absolute factors on x, y and z.
class ScaleTo : public ActionInterval {
public:
    /// All three factors end at `scale`.
    static ScaleTo* create(float duration, float scale);
    /// x and y end at the given factors, z at 1.
    static ScaleTo* create(float duration, float scaleX, float scaleY);

    ScaleTo* clone() const override;
    /// None: null.
    ScaleTo* reverse() const override;

    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    ScaleTo() = default;

    static ScaleTo* create(float duration, float scaleX, float scaleY, float scaleZ);

    float _startScaleX = 1.0f;
    float _startScaleY = 1.0f;
    float _startScaleZ = 1.0f;
    float _endScaleX = 1.0f;
    float _endScaleY = 1.0f;
    float _endScaleZ = 1.0f;
    float _deltaX = 0.0f;
    float _deltaY = 0.0f;
    float _deltaZ = 0.0f;
};

}  // namespace kumo
