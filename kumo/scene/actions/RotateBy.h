#pragma once

#include "kumo/foundation/Vec3.h"
#include "kumo/scene/actions/ActionInterval.h"

namespace kumo {

/// Turns a node by an angle in degrees from where it stands when the action starts; in
/// the plane (one angle, or one per rotation skew) or about the three axes.
class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float duration, float deltaAngle);
    static RotateBy* create(float duration, float deltaAngleZ_X, float deltaAngleZ_Y);
    static RotateBy* create(float duration, const Vec3& deltaAngle3D);

    RotateBy* clone() const override;
    /// The same turn with the angles negated.
    RotateBy* reverse() const override;

    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    RotateBy() = default;

    float _angleZ_X = 0.0f;
    float _startAngleZ_X = 0.0f;
    float _angleZ_Y = 0.0f;
    float _startAngleZ_Y = 0.0f;
    bool _is3D = false;
    Vec3 _angle3D;
    Vec3 _startAngle3D;
};

}  // namespace kumo
