/*
 * Pins the value behaviour of Size: construction, component-wise arithmetic and tolerant
 * comparison. The arithmetic checks compare through equals, so they are only as sharp as the
 * tolerance that the last test pins.
 */
#include "kumo/foundation/Size.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace {

using kumo::Size;
using kumo::Vec2;

TEST(Size, ConstructsFromFieldsAndPoints) {
    EXPECT_EQ(Size().width, 0.0f);
    EXPECT_EQ(Size().height, 0.0f);
    const Size fromPoint(Vec2(3, 4));
    EXPECT_EQ(fromPoint.width, 3.0f);
    EXPECT_EQ(fromPoint.height, 4.0f);
    Size s;
    s.setSize(7, 8);
    EXPECT_EQ(s.width, 7.0f);
    EXPECT_EQ(s.height, 8.0f);
    EXPECT_EQ(Size::ZERO.width, 0.0f);
    EXPECT_EQ(Size::ZERO.height, 0.0f);
}

TEST(Size, ArithmeticIsComponentWise) {
    const Size a(10, 20);
    const Size b(1, 2);
    EXPECT_TRUE((a + b).equals(Size(11, 22)));
    EXPECT_TRUE((a - b).equals(Size(9, 18)));
    EXPECT_TRUE((a * 0.5f).equals(Size(5, 10)));
}

TEST(Size, EqualsUsesStrictFltEpsilonPerComponent) {
    struct Case {
        Size other;
        bool equal;
    };
    // FLT_EPSILON is about 1.19e-7. A difference of 1e-7 in one component therefore still counts
    // as equal, while a difference of exactly FLT_EPSILON does not.
    const Case cases[] = {
        {{1e-7f, 0}, true},
        {{0, -1e-7f}, true},
        {{1e-6f, 0}, false},
        {{0, 1e-6f}, false},
        {{FLT_EPSILON, 0}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Size(0, 0).equals(c.other), c.equal) << c.other.width << "," << c.other.height;
    }
}

}  // namespace
