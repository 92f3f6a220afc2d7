#pragma once
// The six-number 2D transform and the functions that apply, combine and invert it, and
// bridge it to Mat4.

#include "kumo/foundation/Mat4.h"
#include "kumo/foundation/Rect.h"
#include "kumo/foundation/Vec2.h"

namespace kumo {

/// Maps (x, y) to (a*x + c*y + tx, b*x + d*y + ty): as a 3x3 matrix its columns are
/// (a, b), (c, d) and (tx, ty).
struct AffineTransform {
    float a;
    float b;
    float c;
    float d;
    float tx;
    float ty;
};

/// The point through t, computed in double precision and narrowed to float once.
Vec2 PointApplyAffineTransform(const Vec2& point, const AffineTransform& t);

/// The point (x, y, 0) through the matrix; its x and y.
Vec2 PointApplyTransform(const Vec2& point, const Mat4& transform);

/// Axis-aligned bounding box of the rectangle's four transformed corners. A negative width
/// or height is not normalised first.
Rect RectApplyAffineTransform(const Rect& rect, const AffineTransform& t);
Rect RectApplyTransform(const Rect& rect, const Mat4& transform);

/// t preceded by a translation by (tx, ty).
AffineTransform AffineTransformTranslate(const AffineTransform& t, float tx, float ty);

/// t preceded by a rotation by angle radians.
AffineTransform AffineTransformRotate(const AffineTransform& t, float angle);

/// t1 followed by t2.
AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2);

/// The inverse of t. The determinant is not tested: a singular transform gives infinities
/// or NaNs.
AffineTransform AffineTransformInvert(const AffineTransform& t);

/// t1 * t2 (t2 applied first).
Mat4 TransformConcat(const Mat4& t1, const Mat4& t2);

/// The 2D part of a column-major 4x4 array: a = m[0], b = m[1], c = m[4], d = m[5],
/// tx = m[12], ty = m[13].
void GLToCGAffine(const float* m, AffineTransform* t);

}  // namespace kumo
