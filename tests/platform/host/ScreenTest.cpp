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

// The window's default size: the largest of the game's shape within the display's area,
// exact multiples of 40 x 71 where they come close to filling it.
TEST(ScreenFitTest, TheLargestSizeOfTheShapeWithinAnArea) {
    struct Case {
        int shapeWidth, shapeHeight, areaWidth, areaHeight;
        int width, height;
    };
    const Case cases[] = {
        {640, 1136, 1920, 1080, 600, 1065},   // a 1080p display: 15 steps of 40 x 71
        {640, 1136, 1920, 1011, 560, 994},    // the same less a panel and a title bar
        {640, 1136, 3840, 2100, 1160, 2059},  // a 4K display: larger than the phone's own size
        {640, 1136, 500, 2000, 480, 852},     // a narrow area limits the width
        {640, 1136, 640, 1136, 640, 1136},    // the shape's own size
        {640, 1136, 100, 71, 40, 71},         // one step
        {640, 1136, 100, 100, 56, 100},       // one step is far from filling it: rounded down
        {640, 1136, 30, 100, 30, 53},         // under one step: rounded down
        {641, 1136, 1920, 1080, 609, 1080},   // no small steps: the shape scaled, rounded down
        {640, 1136, 0, 1080, 0, 0},
        {0, 1136, 1920, 1080, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shapeWidth << ":" << c.shapeHeight << " in " << c.areaWidth << "x"
                                        << c.areaHeight);
        const auto [width, height] = host::Screen::fitShape(c.shapeWidth, c.shapeHeight, c.areaWidth, c.areaHeight);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

}  // namespace
