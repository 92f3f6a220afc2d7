/*
 * Checks the three-component vector's products, subtraction and normalization, and the defaults
 * and setter of the four-component one. The static operations write their result through a
 * pointer, which may point at one of the operands.
 */
#include "kumo/foundation/Vec3.h"
#include "kumo/foundation/Vec4.h"

#include <gtest/gtest.h>

namespace {

using kumo::Vec3;
using kumo::Vec4;

TEST(Vec3, DotCrossAndSubtract) {
    const Vec3 a(1, 2, 3);
    const Vec3 b(4, 5, 6);
    // 1*4 + 2*5 + 3*6 = 32.
    EXPECT_EQ(Vec3::dot(a, b), 32.0f);

    Vec3 c;
    Vec3::cross(a, b, &c);  // (2*6-3*5, 3*4-1*6, 1*5-2*4)
    EXPECT_EQ(c.x, -3.0f);
    EXPECT_EQ(c.y, 6.0f);
    EXPECT_EQ(c.z, -3.0f);

    Vec3 x(1, 0, 0);
    Vec3::cross(x, Vec3(0, 1, 0), &c);
    EXPECT_EQ(c.z, 1.0f);  // x cross y = z (right-handed)

    Vec3::subtract(b, a, &c);
    EXPECT_EQ(c.x, 3.0f);
    EXPECT_EQ(c.y, 3.0f);
    EXPECT_EQ(c.z, 3.0f);
}

// The result has to be complete before anything is stored. Writing x = -3 into a straight away
// would make y come out as 3*4 - (-3)*6 = 30 where 6 is right. The second half repeats this with
// the other operand.
TEST(Vec3, CrossMayWriteIntoAnOperand) {
    Vec3 a(1, 2, 3);
    Vec3::cross(a, Vec3(4, 5, 6), &a);
    EXPECT_EQ(a.x, -3.0f);
    EXPECT_EQ(a.y, 6.0f);
    EXPECT_EQ(a.z, -3.0f);

    Vec3 b(4, 5, 6);
    Vec3::cross(Vec3(1, 2, 3), b, &b);
    EXPECT_EQ(b.x, -3.0f);
    EXPECT_EQ(b.y, 6.0f);
    EXPECT_EQ(b.z, -3.0f);
}

TEST(Vec3, NormalizeScalesToUnitLengthAndKeepsZero) {
    Vec3 v(2, 3, 6);  // length 7
    v.normalize();
    EXPECT_FLOAT_EQ(v.x, 2.0f / 7.0f);
    EXPECT_FLOAT_EQ(v.y, 3.0f / 7.0f);
    EXPECT_FLOAT_EQ(v.z, 6.0f / 7.0f);

    // Its length is 0, so normalizing has to skip the division that would give NaN.
    Vec3 zero;
    zero.normalize();
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_EQ(zero.z, 0.0f);
}

TEST(Vec4, DefaultsToZeroAndSetsAllFour) {
    Vec4 v;
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.w, 0.0f);
    v.set(1, 2, 3, 4);
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_EQ(v.z, 3.0f);
    EXPECT_EQ(v.w, 4.0f);
}

}  // namespace
