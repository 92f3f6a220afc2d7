/*
 * Checks the rectangle's edges, its point test and its tolerant comparison. The edge checks use
 * small whole numbers, which a float holds exactly, so plain equality is enough there.
 */
#include "kumo/foundation/Rect.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace {

using kumo::Rect;
using kumo::Vec2;

TEST(Rect, FieldsAndAccessors) {
    // The far edges are origin plus size: 1 + 3 = 4 and 2 + 4 = 6.
    Rect r(1, 2, 3, 4);
    EXPECT_EQ(r.getMinX(), 1.0f);
    EXPECT_EQ(r.getMinY(), 2.0f);
    EXPECT_EQ(r.getMaxX(), 4.0f);
    EXPECT_EQ(r.getMaxY(), 6.0f);
    r.setRect(-5, -6, 2, 1);
    EXPECT_EQ(r.origin.x, -5.0f);
    EXPECT_EQ(r.origin.y, -6.0f);
    EXPECT_EQ(r.size.width, 2.0f);
    EXPECT_EQ(r.size.height, 1.0f);
    EXPECT_TRUE(Rect().equals(Rect::ZERO));
}

TEST(Rect, NegativeSizesAreKeptAsGiven) {
    // The far edges fall below the origin: 10 - 4 = 6 and 10 - 2 = 8. The point (8, 9) lies
    // between the edges, yet it fails the test because 8 is less than the minimum x of 10.
    const Rect r(10, 10, -4, -2);
    EXPECT_EQ(r.getMaxX(), 6.0f);
    EXPECT_EQ(r.getMaxY(), 8.0f);
    // Min above max: no point satisfies min <= p <= max.
    EXPECT_FALSE(r.containsPoint(Vec2(8, 9)));
}

TEST(Rect, ContainsPointIncludesAllFourEdges) {
    const Rect r(0, 0, 10, 10);
    struct Case {
        Vec2 point;
        bool inside;
    };
    const Case cases[] = {
        {{5, 5}, true},
        {{0, 0}, true},          // bottom-left corner
        {{10, 10}, true},        // top-right corner
        {{10, 0}, true},         // bottom-right corner
        {{0, 10}, true},         // top-left corner
        {{0, 5}, true},          // left edge
        {{5, 10}, true},         // top edge
        {{10.001f, 5}, false},
        {{-0.001f, 5}, false},
        {{5, 10.001f}, false},
        {{5, -0.001f}, false},
    };
    // The point is printed on failure because the rows carry no name.
    for (const auto& c : cases) {
        EXPECT_EQ(r.containsPoint(c.point), c.inside) << c.point.x << "," << c.point.y;
    }

    // A rectangle without area still contains its one point.
    EXPECT_TRUE(Rect(3, 4, 0, 0).containsPoint(Vec2(3, 4)));
}

TEST(Rect, EqualsComparesOriginAndSizeWithinFltEpsilon) {
    const Rect r(1, 2, 3, 4);
    EXPECT_TRUE(r.equals(Rect(1, 2, 3, 4)));
    EXPECT_TRUE(r.equals(Rect(1, 2, 3, 4 + 1e-7f)));
    EXPECT_FALSE(r.equals(Rect(1.001f, 2, 3, 4)));
    EXPECT_FALSE(r.equals(Rect(1, 2.001f, 3, 4)));
    EXPECT_FALSE(r.equals(Rect(1, 2, 3.001f, 4)));
    EXPECT_FALSE(r.equals(Rect(1, 2, 3, 4.001f)));
    // The tolerance is exclusive: a width that differs by exactly FLT_EPSILON already makes the
    // rectangles unequal.
    EXPECT_FALSE(Rect::ZERO.equals(Rect(0, 0, FLT_EPSILON, 0)));
}

}  // namespace
