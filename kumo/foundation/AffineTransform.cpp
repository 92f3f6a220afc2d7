/*
 * Carries points and rectangles through 2D transforms, and builds new transforms out of old ones.
 * The rectangle functions send four corners through the matching point function and box the
 * results with boundingBox. Transforms are taken by const reference and results returned by value,
 * except in GLToCGAffine, which fills the caller's struct.
 */
#include "kumo/foundation/AffineTransform.h"

#include <algorithm>
#include <cmath>

namespace kumo {

namespace {

// Takes the extremes over all four points, because a rotation or mirroring changes which corner is
// leftmost or lowest. A quarter turn of the rectangle (0, 0, 2, 1) gives the corners (0, 0), (0,
// 2), (-1, 0) and (-1, 2), hence Rect(-1, 0, 1, 2).
Rect boundingBox(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3) {
    const float minX = std::min({p0.x, p1.x, p2.x, p3.x});
    const float maxX = std::max({p0.x, p1.x, p2.x, p3.x});
    const float minY = std::min({p0.y, p1.y, p2.y, p3.y});
    const float maxY = std::max({p0.y, p1.y, p2.y, p3.y});
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace

Vec2 PointApplyAffineTransform(const Vec2& point, const AffineTransform& t) {
    const double x = static_cast<double>(t.a) * point.x + static_cast<double>(t.c) * point.y +
                     static_cast<double>(t.tx);
    const double y = static_cast<double>(t.b) * point.x + static_cast<double>(t.d) * point.y +
                     static_cast<double>(t.ty);
    return Vec2(static_cast<float>(x), static_cast<float>(y));
}

Vec2 PointApplyTransform(const Vec2& point, const Mat4& transform) {
    // With z at 0 the matrix's z column adds nothing; the z that comes out is dropped.
    Vec3 v(point.x, point.y, 0.0f);
    transform.transformPoint(&v);
    return Vec2(v.x, v.y);
}

Rect RectApplyAffineTransform(const Rect& rect, const AffineTransform& t) {
    const float left = rect.getMinX();
    const float right = rect.getMaxX();
    const float bottom = rect.getMinY();
    const float top = rect.getMaxY();
    return boundingBox(PointApplyAffineTransform(Vec2(left, bottom), t),
                       PointApplyAffineTransform(Vec2(right, bottom), t),
                       PointApplyAffineTransform(Vec2(left, top), t),
                       PointApplyAffineTransform(Vec2(right, top), t));
}

Rect RectApplyTransform(const Rect& rect, const Mat4& transform) {
    const float left = rect.getMinX();
    const float right = rect.getMaxX();
    const float bottom = rect.getMinY();
    const float top = rect.getMaxY();
    return boundingBox(PointApplyTransform(Vec2(left, bottom), transform),
                       PointApplyTransform(Vec2(right, bottom), transform),
                       PointApplyTransform(Vec2(left, top), transform),
                       PointApplyTransform(Vec2(right, top), transform));
}

AffineTransform AffineTransformTranslate(const AffineTransform& t, float tx, float ty) {
    // The offset passes through the linear part first: under a scale of 2, a tx of 5 moves the
    // result by 10.
    return {t.a, t.b, t.c, t.d, t.tx + t.a * tx + t.c * ty, t.ty + t.b * tx + t.d * ty};
}

AffineTransform AffineTransformRotate(const AffineTransform& t, float angle) {
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    // The offset stays as it is because the rotation turns about the origin before t applies.
    // Identity turned by 90 degrees gives a = 0, b = 1, c = -1, d = 0, so (1, 0) goes to (0, 1).
    return {t.a * c + t.c * s, t.b * c + t.d * s, t.c * c - t.a * s, t.d * c - t.b * s,
            t.tx, t.ty};
}

AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2) {
    // Order matters: a scale of 2 followed by a shift of 5 takes 1 to 7, the reverse takes it to
    // 12.
    return {t1.a * t2.a + t1.b * t2.c,
            t1.a * t2.b + t1.b * t2.d,
            t1.c * t2.a + t1.d * t2.c,
            t1.c * t2.b + t1.d * t2.d,
            t1.tx * t2.a + t1.ty * t2.c + t2.tx,
            t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

AffineTransform AffineTransformInvert(const AffineTransform& t) {
    // k is one over the determinant. A scale of 2 with tx = 10 has k = 0.25 and inverts to a scale
    // of 0.5 with tx = -5.
    const float k = 1.0f / (t.a * t.d - t.b * t.c);
    return {k * t.d, -k * t.b, -k * t.c, k * t.a,
            k * (t.c * t.ty - t.d * t.tx), k * (t.b * t.tx - t.a * t.ty)};
}

Mat4 TransformConcat(const Mat4& t1, const Mat4& t2) {
    Mat4 result(t1);
    result.multiply(t2);
    return result;
}

void GLToCGAffine(const float* m, AffineTransform* t) {
    // Reads up to index 13, so m needs at least 14 floats; the z and w entries are ignored.
    t->a = m[0];
    t->b = m[1];
    t->c = m[4];
    t->d = m[5];
    t->tx = m[12];
    t->ty = m[13];
}

}  // namespace kumo
