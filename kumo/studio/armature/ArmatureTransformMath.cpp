/*
 * Converts poses to matrices and back. Both directions go through one shared helper each, so the
 * affine and the 4x4 forms cannot drift apart: `axesOf` turns skews and scales into the images of
 * the unit axes, and `poseOf` measures those images to recover the pose. Making a pose relative
 * goes through matrices, while adding and subtracting work field by field.
 */
#include "kumo/studio/armature/ArmatureTransformMath.h"

#include <cmath>

namespace studio {

namespace {

// The unit x axis lands on (a, b) and the unit y axis on (c, d).
struct Axes {
    float a;
    float b;
    float c;
    float d;
};

Axes axesOf(const BaseData& data) {
    const double skewX = data.skewX;
    const double skewY = data.skewY;
    // A pure rotation is worked out from skewX alone. With skewX a quarter turn, skewY its
    // negative and scales of 1, the x axis lands on (0, -1) and the y axis on (1, 0).
    if (data.skewX == -data.skewY) {
        return {static_cast<float>(data.scaleX * std::cos(skewX)), static_cast<float>(-(data.scaleX * std::sin(skewX))),
                static_cast<float>(data.scaleY * std::sin(skewX)), static_cast<float>(data.scaleY * std::cos(skewX))};
    }
    return {static_cast<float>(data.scaleX * std::cos(skewY)), static_cast<float>(data.scaleX * std::sin(skewY)),
            static_cast<float>(data.scaleY * std::sin(skewX)), static_cast<float>(data.scaleY * std::cos(skewX))};
}

// Inverse of `axesOf`: y axis (1, 0) gives atan2(0, 1) = 0, hence skewX a quarter turn. Scales are
// lengths and never come back negative; a mirrored axis returns as a positive scale with its angle
// half a turn further. Z order and colour are left as they were.
void poseOf(float a, float b, float c, float d, float tx, float ty, BaseData& data) {
    constexpr float kQuarterTurn = 1.5707964f;
    data.skewX = -(std::atan2(d, c) - kQuarterTurn);
    data.skewY = std::atan2(b, a);
    data.scaleX = std::sqrt(a * a + b * b);
    data.scaleY = std::sqrt(c * c + d * d);
    data.x = tx;
    data.y = ty;
}

}  // namespace

void ArmatureTransformMath::baseDataToAffine(const BaseData& data, kumo::AffineTransform& affine) {
    const Axes axes = axesOf(data);
    affine.a = axes.a;
    affine.b = axes.b;
    affine.c = axes.c;
    affine.d = axes.d;
    affine.tx = data.x;
    affine.ty = data.y;
}

void ArmatureTransformMath::baseDataToMatrix(const BaseData& data, kumo::Mat4& matrix) {
    const Axes axes = axesOf(data);
    matrix = kumo::Mat4::IDENTITY;
    matrix.m[0] = axes.a;
    matrix.m[1] = axes.b;
    matrix.m[4] = axes.c;
    matrix.m[5] = axes.d;
    matrix.m[12] = data.x;
    matrix.m[13] = data.y;
}

void ArmatureTransformMath::affineToBaseData(const kumo::AffineTransform& affine, BaseData& data) {
    poseOf(affine.a, affine.b, affine.c, affine.d, affine.tx, affine.ty, data);
}

void ArmatureTransformMath::matrixToBaseData(const kumo::Mat4& matrix, BaseData& data) {
    poseOf(matrix.m[0], matrix.m[1], matrix.m[4], matrix.m[5], matrix.m[12], matrix.m[13], data);
}

// The parent needs non-zero scales, since a collapsed transform has no inverse.
void ArmatureTransformMath::relativeToParent(BaseData& node, const BaseData& parent) {
    kumo::AffineTransform nodeTransform;
    kumo::AffineTransform parentTransform;
    baseDataToAffine(node, nodeTransform);
    baseDataToAffine(parent, parentTransform);
    const kumo::AffineTransform relative =
        kumo::AffineTransformConcat(nodeTransform, kumo::AffineTransformInvert(parentTransform));
    affineToBaseData(relative, node);
}

// Scales are summed, not multiplied: two neutral scales of 1 give 2, so a caller combining two
// full poses has to take 1 off again, as `Bone::update` does.
void ArmatureTransformMath::addTransform(BaseData& target, const BaseData& source) {
    target.x += source.x;
    target.y += source.y;
    target.skewX += source.skewX;
    target.skewY += source.skewY;
    target.scaleX += source.scaleX;
    target.scaleY += source.scaleY;
}

void ArmatureTransformMath::subtractTransform(BaseData& target, const BaseData& source) {
    target.x -= source.x;
    target.y -= source.y;
    target.skewX -= source.skewX;
    target.skewY -= source.skewY;
    target.scaleX -= source.scaleX;
    target.scaleY -= source.scaleY;
}

}  // namespace studio
