/*
 * Checks 2D affine transforms against hand-worked numbers. A transform {a, b, c, d, tx, ty} maps a
 * point to x' = a*x + c*y + tx and y' = b*x + d*y + ty, and the tests build on that rule through
 * points, concatenation, inversion and bounding boxes. The last test carries the same checks over
 * to Mat4 and to the copy from a raw matrix array. Two helpers compare results field by field, one
 * with a chosen absolute tolerance and one with the float rounding slack of gtest.
 */
#include "kumo/foundation/AffineTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using kumo::AffineTransform;
using kumo::Mat4;
using kumo::Rect;
using kumo::Vec2;

constexpr float kHalfPi = std::numbers::pi_v<float> / 2;

// With the default tolerance of 0 the fields must match exactly, which suits inputs whose results
// are exact in float. Pass a tolerance when sines or cosines are involved.
void expectTransform(const AffineTransform& t, const AffineTransform& expected,
                     float tolerance = 0.0f) {
    EXPECT_NEAR(t.a, expected.a, tolerance);
    EXPECT_NEAR(t.b, expected.b, tolerance);
    EXPECT_NEAR(t.c, expected.c, tolerance);
    EXPECT_NEAR(t.d, expected.d, tolerance);
    EXPECT_NEAR(t.tx, expected.tx, tolerance);
    EXPECT_NEAR(t.ty, expected.ty, tolerance);
}

void expectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_FLOAT_EQ(r.origin.x, x);
    EXPECT_FLOAT_EQ(r.origin.y, y);
    EXPECT_FLOAT_EQ(r.size.width, w);
    EXPECT_FLOAT_EQ(r.size.height, h);
}

const AffineTransform kIdentity{1, 0, 0, 1, 0, 0};

TEST(AffineTransform, AppliesToPoints) {
    const AffineTransform t{1, 2, 3, 4, 5, 6};
    const Vec2 p = kumo::PointApplyAffineTransform(Vec2(1, 1), t);
    EXPECT_EQ(p.x, 9.0f);   // 1 + 3 + 5
    EXPECT_EQ(p.y, 12.0f);  // 2 + 4 + 6
}

TEST(AffineTransform, PointIsComputedInDoubleAndNarrowedOnce) {
    // In float, 16777216 + 1 loses the 1 before the -16777216 is added; in double it survives.
    const AffineTransform t{16777216.0f, 0, 1, 0, -16777216.0f, 0};
    const Vec2 p = kumo::PointApplyAffineTransform(Vec2(1, 1), t);
    EXPECT_EQ(p.x, 1.0f);
}

TEST(AffineTransform, ConcatenationOrder) {
    const AffineTransform moveRight = kumo::AffineTransformTranslate(kIdentity, 5, 0);
    const AffineTransform twice{2, 0, 0, 2, 0, 0};

    // The first argument is applied first: (1, 1) moves to (6, 1), then doubles to (12, 2).
    const AffineTransform moveThenScale = kumo::AffineTransformConcat(moveRight, twice);
    Vec2 p = kumo::PointApplyAffineTransform(Vec2(1, 1), moveThenScale);
    EXPECT_EQ(p.x, 12.0f);
    EXPECT_EQ(p.y, 2.0f);

    // Swapped arguments give another result: (1, 1) doubles to (2, 2), then moves to (7, 2).
    const AffineTransform scaleThenMove = kumo::AffineTransformConcat(twice, moveRight);
    p = kumo::PointApplyAffineTransform(Vec2(1, 1), scaleThenMove);
    EXPECT_EQ(p.x, 7.0f);
    EXPECT_EQ(p.y, 2.0f);
}

TEST(AffineTransform, TranslateAndRotateApplyBeforeTheTransform) {
    const AffineTransform twice{2, 0, 0, 2, 10, 20};
    // Moving by (1, 1) first, then scaling: the move is doubled.
    expectTransform(kumo::AffineTransformTranslate(twice, 1, 1), {2, 0, 0, 2, 12, 22});

    // A quarter turn first, then the doubling: (1, 0) -> (0, 1) -> (10, 22).
    const AffineTransform turned = kumo::AffineTransformRotate(twice, kHalfPi);
    // kHalfPi is a rounded float, so its cosine is not exactly 0, and a and d need the tolerance.
    expectTransform(turned, {0, 2, -2, 0, 10, 20}, 1e-6f);
    const Vec2 p = kumo::PointApplyAffineTransform(Vec2(1, 0), turned);
    EXPECT_NEAR(p.x, 10.0f, 1e-5f);
    EXPECT_NEAR(p.y, 22.0f, 1e-5f);
}

TEST(AffineTransform, Invert) {
    // The inverse must undo the offset too: 2 * x + 10 = 0 gives x = -5, and 2 * y + 20 = 0 gives
    // y = -10.
    expectTransform(kumo::AffineTransformInvert({2, 0, 0, 2, 10, 20}), {0.5f, 0, 0, 0.5f, -5, -10});

    // Determinant -2: [[1,3],[2,4]] inverts to [[-2,1.5],[1,-0.5]].
    const AffineTransform t{1, 2, 3, 4, 5, 6};
    const AffineTransform inv = kumo::AffineTransformInvert(t);
    expectTransform(inv, {-2, 1, 1.5f, -0.5f, 1, -2});
    // Round trip: t takes (7, -3) to (7 - 9 + 5, 14 - 12 + 6) = (3, 8), and inv takes that to (-6
    // + 12 + 1, 3 - 4 - 2) = (7, -3).
    const Vec2 round = kumo::PointApplyAffineTransform(kumo::PointApplyAffineTransform({7, -3}, t), inv);
    EXPECT_FLOAT_EQ(round.x, 7.0f);
    EXPECT_FLOAT_EQ(round.y, -3.0f);
}

TEST(AffineTransform, InvertingASingularTransformGivesNonFiniteValues) {
    // The determinant is 1 * 4 - 2 * 2 = 0. Callers get no error from the inversion, so they must
    // test the result or the determinant themselves.
    const AffineTransform inv = kumo::AffineTransformInvert({1, 2, 2, 4, 0, 0});
    EXPECT_FALSE(std::isfinite(inv.a));
    EXPECT_FALSE(std::isfinite(inv.d));
}

TEST(AffineTransform, RectBoundingBoxes) {
    // A quarter turn about the origin.
    const AffineTransform quarter{0, 1, -1, 0, 0, 0};
    // Each point (x, y) goes to (-y, x), so x spans -1 to 0 and y spans 0 to 2: width and height
    // change places.
    expectRect(kumo::RectApplyAffineTransform(Rect(0, 0, 2, 1), quarter), -1, 0, 1, 2);

    // x runs from 2 * 1 + 10 = 12 to 2 * 3 + 10 = 16, and y from 3 to 9.
    expectRect(kumo::RectApplyAffineTransform(Rect(1, 1, 2, 2), {2, 0, 0, 3, 10, 0}), 12, 3, 4, 6);

    // A negative width is taken as the accessors give it: corners at x = 4 and x = 2.
    expectRect(kumo::RectApplyAffineTransform(Rect(4, 0, -2, 1), kIdentity), 2, 0, 2, 1);

    const Mat4 rotation(0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);  // quarter turn
    expectRect(kumo::RectApplyTransform(Rect(0, 0, 2, 1), rotation), -1, 0, 1, 2);
}

TEST(AffineTransform, MatrixBridges) {
    Mat4 m;
    m.translate(3, 4, 5);
    const Vec2 p = kumo::PointApplyTransform(Vec2(1, 2), m);
    EXPECT_EQ(p.x, 4.0f);
    EXPECT_EQ(p.y, 6.0f);

    const Mat4 scale(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1);
    // The argument order is the reverse of AffineTransformConcat: here the second argument is
    // applied first, so (1, 2) becomes (2, 4) and then (5, 8).
    const Mat4 both = kumo::TransformConcat(m, scale);  // scale first, then move
    const Vec2 q = kumo::PointApplyTransform(Vec2(1, 2), both);
    EXPECT_EQ(q.x, 5.0f);
    EXPECT_EQ(q.y, 8.0f);

    // The constructor takes rows, so a, c, tx come from the first row and b, d, ty from the
    // second. The 9s fill the entries that must not reach the result.
    const Mat4 full(1, 3, 9, 5, 2, 4, 9, 6, 9, 9, 9, 9, 9, 9, 9, 9);
    AffineTransform t{};
    kumo::GLToCGAffine(full.m, &t);
    expectTransform(t, {1, 2, 3, 4, 5, 6});
}

}  // namespace
