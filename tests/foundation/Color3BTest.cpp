/*
 * Checks that a three-channel colour drops alpha when built from a Color4B, and that comparing the
 * two treats the missing alpha as 255.
 */
#include "kumo/foundation/Color3B.h"

#include <gtest/gtest.h>

namespace {

using kumo::Color3B;
using kumo::Color4B;

TEST(Color3B, FromColor4BDropsAlpha) {
    const Color3B c(Color4B(1, 2, 3, 4));
    EXPECT_EQ(c.r, 1);
    EXPECT_EQ(c.g, 2);
    EXPECT_EQ(c.b, 3);
    // The sizes rule out padding, so arrays of these colours are tightly packed bytes.
    EXPECT_EQ(sizeof(Color3B), 3u);
    EXPECT_EQ(sizeof(Color4B), 4u);
}

TEST(Color3B, DiffersFromAColor4BUnlessSameChannelsAndOpaque) {
    struct Case {
        Color4B other;
        bool differs;
    };
    const Case cases[] = {
        {{10, 20, 30, 255}, false},
        {{10, 20, 30, 254}, true},
        {{10, 20, 30, 0}, true},
        {{11, 20, 30, 255}, true},
        {{10, 21, 30, 255}, true},
        {{10, 20, 31, 255}, true},
    };
    // Each differing row changes one channel only, so a comparison that skips a channel fails.
    const Color3B color(10, 20, 30);
    for (const auto& c : cases) {
        EXPECT_EQ(color != c.other, c.differs)
            << int(c.other.r) << "," << int(c.other.g) << "," << int(c.other.b) << ","
            << int(c.other.a);
    }
}

}  // namespace
