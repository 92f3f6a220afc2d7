#include "kumo/platform/host/Screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

class ScreenTest : public ::testing::Test {
protected:
    void TearDown() override { host::Screen::main().reset(); }
    host::Screen& screen = host::Screen::main();
};

TEST_F(ScreenTest, StartsAsAPhoneOf640By1136PointsAtScale1) {
    screen.reset();
    EXPECT_EQ(screen.width(), 640);
    EXPECT_EQ(screen.height(), 1136);
    EXPECT_EQ(screen.scale(), 1);
    EXPECT_EQ(screen.idiom(), host::Screen::Idiom::Phone);
    EXPECT_EQ(screen.pixelWidth(), 640);
}

TEST_F(ScreenTest, PixelsAreRoundedPointsTimesScale) {
    ASSERT_TRUE(screen.setSize(320.7, 568));
    ASSERT_TRUE(screen.setScale(2));
    EXPECT_EQ(screen.pixelWidth(), 641);
    EXPECT_EQ(screen.pixelHeight(), 1136);
}

TEST_F(ScreenTest, UnusableSizesAndScalesAreRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double bad : {0.0, -1.0, nan, inf, 1e9}) {
        EXPECT_FALSE(screen.setSize(bad, 100)) << bad;
        EXPECT_FALSE(screen.setScale(bad)) << bad;
    }
    EXPECT_EQ(screen.width(), 640);
    EXPECT_EQ(screen.scale(), 1);
}

}  // namespace
