#pragma once

#include "kumo/foundation/Color4B.h"
#include "kumo/foundation/Ref.h"

namespace studio {

/// The transform and colour of a bone, a key frame or a skin. Angles are radians,
/// positions design points, colour channels 0..255.
class BaseData : public kumo::Ref {
public:
    /// A new autoreleased record with the defaults.
    static BaseData* create();

    BaseData() = default;
    ~BaseData() override = default;

    /// Takes every field of `node`.
    virtual void copy(const BaseData* node);
    /// Makes this record the step from `from` to `to`: position, skew and scale
    /// differences, the colour difference when either side carries colour, skews brought
    /// within half a turn when `limit` is set, and the extra turns `to` asks for.
    virtual void subtract(BaseData* from, BaseData* to, bool limit);
    virtual void setColor(const kumo::Color4B& color);
    virtual kumo::Color4B getColor();

    float x = 0.0f;
    float y = 0.0f;
    int zOrder = 0;
    // Equal skews of opposite sign are a pure rotation.
    float skewX = 0.0f;
    float skewY = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    /// Extra full turns added while tweening towards this frame.
    float tweenRotate = 0.0f;
    bool isUseColorInfo = false;
    int a = 255;
    int r = 255;
    int g = 255;
    int b = 255;
};

}  // namespace studio
