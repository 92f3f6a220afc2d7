#pragma once

#include "kumo/foundation/AffineTransform.h"
#include "kumo/foundation/Mat4.h"
#include "kumo/studio/armature/BaseData.h"

namespace studio {

/// Conversions between a pose (position, skews, scales) and a matrix, and the sums and
/// differences of poses that bones and readers use.
class ArmatureTransformMath {
public:
    ArmatureTransformMath() = delete;

    /// Equal skews of opposite sign are a pure rotation by skewX (clockwise); otherwise the
    /// x axis turns by skewY and the y axis by skewX.
    static void baseDataToAffine(const BaseData& data, kumo::AffineTransform& affine);
    /// The same written into m[0], m[1], m[4], m[5], m[12], m[13] of an identity.
    static void baseDataToMatrix(const BaseData& data, kumo::Mat4& matrix);
    /// Reads the pose back from where the transform sends the unit axes.
    static void affineToBaseData(const kumo::AffineTransform& affine, BaseData& data);
    static void matrixToBaseData(const kumo::Mat4& matrix, BaseData& data);
    /// Makes `node` relative to `parent`: node followed by the inverse of parent.
    static void relativeToParent(BaseData& node, const BaseData& parent);
    /// Adds or subtracts position, skews and scales of `source` into `target`.
    static void addTransform(BaseData& target, const BaseData& source);
    static void subtractTransform(BaseData& target, const BaseData& source);
};

}  // namespace studio
