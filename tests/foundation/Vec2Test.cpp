/*
 * Checks a two-component float vector: constants, operators, normalization, tolerant equality,
 * rotation and line intersection. Results that floats represent exactly are compared exactly,
 * while those that pass through division or trigonometry get a tolerance. The edge cases are the
 * point of most tests: vectors too short to normalize, differences of exactly epsilon, and lines
 * that have no single crossing point.
 */
#include "kumo/foundation/Vec2.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

using kumo::Vec2;

constexpr float kPi = std::numbers::pi_v<float>;
// The float value is only close to a quarter turn, so its cosine is about -4e-8 and not 0. The
// rotation test needs its tolerance for this reason.
constexpr float kHalfPi = kPi / 2;

TEST(Vec2, DefaultsToZeroAndConstantsHoldTheirValues) {
    const Vec2 v;
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(Vec2::ZERO.x, 0.0f);
    EXPECT_EQ(Vec2::ZERO.y, 0.0f);
    EXPECT_EQ(Vec2::ANCHOR_MIDDLE.x, 0.5f);
    EXPECT_EQ(Vec2::ANCHOR_MIDDLE.y, 0.5f);
    // Top left is (0, 1), so y grows upward in anchor coordinates.
    EXPECT_EQ(Vec2::ANCHOR_TOP_LEFT.x, 0.0f);
    EXPECT_EQ(Vec2::ANCHOR_TOP_LEFT.y, 1.0f);
}

TEST(Vec2, CompoundOperatorsWorkInPlaceAndChain) {
    // Gives (1 + 3) * 2 = 8 and (2 + 4) * 2 = 12. The chain works only if += returns v itself;
    // with a returned copy, v would stop at (4, 6).
    Vec2 v(1.0f, 2.0f);
    (v += Vec2(3.0f, 4.0f)) *= 2.0f;
    EXPECT_EQ(v.x, 8.0f);
    EXPECT_EQ(v.y, 12.0f);
    v -= Vec2(8.0f, 2.0f);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 10.0f);
    v.setPoint(-1.0f, 7.0f);
    EXPECT_EQ(v.x, -1.0f);
    EXPECT_EQ(v.y, 7.0f);
}

TEST(Vec2, LengthAndNormalization) {
    EXPECT_EQ(Vec2(3.0f, 4.0f).length(), 5.0f);

    const Vec2 n = Vec2(3.0f, 4.0f).getNormalized();
    EXPECT_FLOAT_EQ(n.x, 0.6f);
    EXPECT_FLOAT_EQ(n.y, 0.8f);

    // A zero vector has no direction, and dividing by its length would give NaN, so it comes back
    // unchanged.
    const Vec2 zero = Vec2::ZERO.getNormalized();
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);

    // Below the 2e-37 floor the vector is kept as it is, not blown up.
    const Vec2 tiny(1e-38f, 0.0f);
    EXPECT_EQ(tiny.getNormalized().x, 1e-38f);

    const Vec2 unit(0.0f, -1.0f);
    const Vec2 same = unit.getNormalized();
    // Compares the bytes because == treats 0.0 and -0.0 as equal; a vector already of unit length
    // has to come back bit for bit.
    EXPECT_EQ(std::memcmp(&same, &unit, sizeof unit), 0);
}

struct EqualsCase {
    Vec2 a;
    Vec2 b;
    bool equal;
};

// Each component has to differ by less than FLT_EPSILON, about 1.19e-7, so 1e-7 passes and 2e-7
// does not. Both orders are tried because the difference changes sign.
TEST(Vec2, EqualsUsesStrictFltEpsilonPerComponent) {
    const EqualsCase cases[] = {
        {{0, 0}, {0, 0}, true},
        {{0, 0}, {1e-7f, 0}, true},
        {{0, 0}, {0, -1e-7f}, true},
        {{0, 0}, {2e-7f, 0}, false},
        {{0, 0}, {0, 2e-7f}, false},
        {{0, 0}, {FLT_EPSILON, 0}, false},  // exactly epsilon apart is not equal
        {{5, 5}, {5, 6}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.equals(c.b), c.equal) << c.b.x << "," << c.b.y;
        EXPECT_EQ(c.b.equals(c.a), c.equal) << c.b.x << "," << c.b.y;
    }
}

TEST(Vec2, RotateByAngleTurnsCounterClockwiseAboutThePivot) {
    const Vec2 r = Vec2(1.0f, 0.0f).rotateByAngle(Vec2::ZERO, kHalfPi);
    EXPECT_NEAR(r.x, 0.0f, 1e-7f);
    EXPECT_NEAR(r.y, 1.0f, 1e-7f);

    // (3, 1) about (2, 1) by a half turn lands at (1, 1).
    const Vec2 half = Vec2(3.0f, 1.0f).rotateByAngle(Vec2(2.0f, 1.0f), kPi);
    // Relative to the pivot the point is (1, 0); the half turn makes it (-1, 0), and adding the
    // pivot back gives (1, 1).
    EXPECT_NEAR(half.x, 1.0f, 1e-6f);
    EXPECT_NEAR(half.y, 1.0f, 1e-6f);
}

TEST(Vec2, LineIntersectGivesParametersAlongBothLines) {
    // No expected result is -1, so an output that was never written cannot pass.
    float s = -1.0f;
    float t = -1.0f;
    // The diagonals of a square cross at (1, 1), halfway along both.
    ASSERT_TRUE(Vec2::isLineIntersect({0, 0}, {2, 2}, {0, 2}, {2, 0}, &s, &t));
    EXPECT_FLOAT_EQ(s, 0.5f);
    EXPECT_FLOAT_EQ(t, 0.5f);

    // Lines, not segments: x = 4 meets y = 0 at parameter 2 along (0,0)-(2,0).
    ASSERT_TRUE(Vec2::isLineIntersect({0, 0}, {2, 0}, {4, -1}, {4, 1}, &s, &t));
    EXPECT_FLOAT_EQ(s, 2.0f);
    EXPECT_FLOAT_EQ(t, 0.5f);

    // Either output may be left out.
    s = -1.0f;
    EXPECT_TRUE(Vec2::isLineIntersect({0, 0}, {2, 2}, {0, 2}, {2, 0}, &s, nullptr));
    EXPECT_FLOAT_EQ(s, 0.5f);
    t = -1.0f;
    EXPECT_TRUE(Vec2::isLineIntersect({0, 0}, {2, 2}, {0, 2}, {2, 0}, nullptr, &t));
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_TRUE(Vec2::isLineIntersect({0, 0}, {2, 2}, {0, 2}, {2, 0}));
}

// Lines without exactly one common point are refused, including coincident ones, which share
// infinitely many. A caller's outputs must then stay as they were.
TEST(Vec2, LineIntersectRefusesDegenerateAndParallelLinesWithoutWriting) {
    struct Case {
        const char* name;
        Vec2 a, b, c, d;
    };
    const Case cases[] = {
        {"A equals B", {1, 1}, {1, 1}, {0, 0}, {1, 0}},
        {"C equals D", {0, 0}, {1, 0}, {3, 3}, {3, 3}},
        {"parallel", {0, 0}, {1, 1}, {0, 1}, {1, 2}},
        {"coincident", {0, 0}, {1, 1}, {2, 2}, {3, 3}},
    };
    for (const auto& c : cases) {
        // Two different marker values, so a write to either output, or a swap of the two, is
        // noticed.
        float s = 42.0f;
        float t = 43.0f;
        EXPECT_FALSE(Vec2::isLineIntersect(c.a, c.b, c.c, c.d, &s, &t)) << c.name;
        EXPECT_EQ(s, 42.0f) << c.name;
        EXPECT_EQ(t, 43.0f) << c.name;
    }
}

}  // namespace
