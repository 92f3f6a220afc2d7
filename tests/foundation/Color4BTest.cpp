/*
 * Checks the conversion from float colours to byte colours, channel by channel, along with the
 * default values of both types. A table pairs input floats with expected bytes and is run through
 * all four channel positions.
 */
#include "kumo/foundation/Color4B.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using kumo::Color4B;
using kumo::Color4F;

// Converting a NaN or an out-of-range float to an integer is undefined in C++, so those rows have
// a fixed answer only if the conversion handles them before the cast. NaN is expected to become 0.
struct ChannelCase {
    float value;
    int expected;
};

// In range the channel is value * 255 truncated; out of range it is clamped.
const ChannelCase kChannelCases[] = {
    {0.0f, 0},
    {1.0f, 255},
    {0.5f, 127},
    {0.999f, 254},
    {0.0039f, 0},    // 0.9945 truncates to 0
    {0.004f, 1},     // 1.02
    {0.2f, 51},
    {-0.0f, 0},
    {-0.5f, 0},
    {1.5f, 255},
    {1.0001f, 255},
    {2.0f, 255},     // would wrap to 254 without the clamp
    {256.0f / 255.0f, 255},
    {1e10f, 255},
    {-1e10f, 0},
    {std::numeric_limits<float>::infinity(), 255},
    {-std::numeric_limits<float>::infinity(), 0},
    {std::numeric_limits<float>::quiet_NaN(), 0},
    {-std::numeric_limits<float>::quiet_NaN(), 0},
    {std::numeric_limits<float>::denorm_min(), 0},
};

TEST(Color4B, FromColor4FTruncatesInRangeAndClampsOutside) {
    for (const auto& c : kChannelCases) {
        // The same value in each channel position, so a mixed-up channel shows.
        const Color4B r(Color4F(c.value, 0, 0, 0));
        const Color4B g(Color4F(0, c.value, 0, 0));
        const Color4B b(Color4F(0, 0, c.value, 0));
        const Color4B a(Color4F(0, 0, 0, c.value));
        EXPECT_EQ(r.r, c.expected) << c.value;
        EXPECT_EQ(g.g, c.expected) << c.value;
        EXPECT_EQ(b.b, c.expected) << c.value;
        EXPECT_EQ(a.a, c.expected) << c.value;
        // The channels are unsigned, so a sum of 0 means that each of the other three stayed 0.
        EXPECT_EQ(r.g + r.b + r.a, 0) << c.value;
    }
}

TEST(Color4B, OrangeConvertsToTheByteOrange) {
    const Color4B c(Color4F(1, 0.5f, 0, 1));
    EXPECT_EQ(c.r, 255);
    // 0.5 * 255 = 127.5, which truncates to 127 rather than rounding to 128.
    EXPECT_EQ(c.g, 127);
    EXPECT_EQ(c.b, 0);
    EXPECT_EQ(c.a, 255);
}

TEST(Color4B, DefaultsToTransparentBlack) {
    const Color4B c;
    EXPECT_EQ(c.r + c.g + c.b + c.a, 0);
    const Color4F f;
    EXPECT_EQ(f.r + f.g + f.b + f.a, 0.0f);
}

}  // namespace
