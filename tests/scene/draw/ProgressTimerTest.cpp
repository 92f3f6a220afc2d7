/*
 * Checks the geometry a progress timer builds from a sprite, and the pixels it gives. Most tests
 * set a type, midpoint, change rate and percentage, then read the vertices back as points of the
 * unit square; the last one renders and probes pixels. Vertices first appear when the percentage
 * changes from its initial 0, and later setter calls rebuild them at once. The fixture owns one
 * opaque red 16 x 16 texture, which the sprites are made from, so a red pixel means the timer drew
 * there.
 */
#include "kumo/scene/draw/ProgressTimer.h"

#include "scene/LayerDrawTest.h"
#include "kumo/foundation/Rect.h"
#include "kumo/graphics/GLProgram.h"
#include "kumo/graphics/GLProgramState.h"
#include "kumo/graphics/Texture2D.h"
#include "kumo/scene/sprites/Sprite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using kumo::Color3B;
using kumo::ProgressTimer;
using kumo::Rect;
using kumo::Size;
using kumo::Sprite;
using kumo::Texture2D;
using kumo::V2F_C4B_T2F;
using kumo::Vec2;
using namespace kumo::test;

// Side of the texture, and of the sprite redTimer() makes, in points. unitPoints() divides by it.
constexpr float kSide = 16.0f;

class ProgressTimerTest : public LayerDrawTest {
protected:
    void SetUp() override {
        LayerDrawTest::SetUp();
        std::vector<std::uint8_t> red(static_cast<std::size_t>(kSide * kSide), 0);
        red.clear();
        for (int i = 0; i < 16 * 16; ++i) {
            // One opaque RGBA pixel per step, 1024 bytes in all.
            red.insert(red.end(), {255, 0, 0, 255});
        }
        texture = new Texture2D();
        ASSERT_TRUE(texture->initWithData(red.data(), static_cast<ssize_t>(red.size()),
                                          Texture2D::PixelFormat::RGBA8888, 16, 16, Size(16, 16)));
    }

    void TearDown() override {
        // Gives up the reference from `new` in SetUp, before the base fixture is torn down: the
        // reverse of the order in which they were set up.
        texture->release();
        LayerDrawTest::TearDown();
    }

    // A timer over the whole red texture, 16 x 16 points, centred in the target.
    ProgressTimer* redTimer() {
        ProgressTimer* timer = ProgressTimer::create(Sprite::createWithTexture(texture));
        // With the anchor in the middle, the sprite covers 8 to 24 on both axes of the target.
        timer->setPosition(16, 16);
        return timer;
    }

    // The timer's vertices as points of the sprite's unit square.
    static std::vector<Vec2> unitPoints(const ProgressTimer* timer) {
        std::vector<Vec2> points;
        for (int i = 0; i < timer->getVertexDataCount(); ++i) {
            const V2F_C4B_T2F& vertex = timer->getVertexData()[i];
            // Both axes are divided by 16, so the result is right for the square sprite alone. The
            // test with a 16 x 8 sprite reads the raw vertices for this reason.
            points.emplace_back(vertex.vertices.x / kSide, vertex.vertices.y / kSide);
        }
        return points;
    }

    static void expectPoints(const std::vector<Vec2>& actual, const std::vector<Vec2>& expected) {
        // A failed ASSERT leaves this helper but not the test that called it. It keeps the loop
        // from reading past the shorter list.
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i) {
            EXPECT_NEAR(actual[i].x, expected[i].x, 1e-5f) << "vertex " << i;
            EXPECT_NEAR(actual[i].y, expected[i].y, 1e-5f) << "vertex " << i;
        }
    }

    // The four vertices of a bar covering [x0, x1] x [y0, y1].
    static std::vector<Vec2> bar(float x0, float x1, float y0, float y1) {
        // Top left, bottom left, top right, bottom right: an order that draws as a triangle strip.
        // Tests that index a bar's vertices rely on it.
        return {{x0, y1}, {x0, y0}, {x1, y1}, {x1, y0}};
    }

    Texture2D* texture = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Paths, ProgressTimerTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "VAO" : "VBO"; });

TEST_P(ProgressTimerTest, StartsAsAnEmptyRadialTimerTheSizeOfItsSprite) {
    ProgressTimer* timer = redTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->getType(), ProgressTimer::Type::RADIAL);
    EXPECT_EQ(timer->getPercentage(), 0.0f);
    EXPECT_TRUE(timer->getMidpoint().equals(Vec2(0.5f, 0.5f)));
    EXPECT_TRUE(timer->getBarChangeRate().equals(Vec2(1, 1)));
    EXPECT_TRUE(timer->getAnchorPoint().equals(Vec2(0.5f, 0.5f)));
    EXPECT_TRUE(timer->getContentSize().equals(Size(kSide, kSide)));
    EXPECT_FALSE(timer->isReverseDirection());
    EXPECT_EQ(timer->getGLProgramState(), kumo::GLProgramState::getOrCreateWithGLProgramName(
                                              kumo::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    EXPECT_EQ(ProgressTimer::create(nullptr), nullptr) << "nothing to show without a sprite";

    // No vertices and no draw call until the percentage first changes, whatever is set.
    timer->setType(ProgressTimer::Type::BAR);
    timer->setMidpoint(Vec2(0, 0));
    timer->setBarChangeRate(Vec2(1, 0));
    timer->setSprite(Sprite::createWithTexture(texture, Rect(0, 0, 16, 8)));
    // The percentage is 0 already, so this is no change and builds nothing.
    timer->setPercentage(0);
    EXPECT_EQ(timer->getVertexData(), nullptr);
    EXPECT_EQ(timer->getVertexDataCount(), 0);
    drawFrame(timer);
    EXPECT_EQ(renderer->getDrawnBatches(), 0);
    EXPECT_EQ(target->pixel(16, 16), kClear);
    EXPECT_EQ(target->pixel(20, 20), kClear);
    // The first real change builds the bar from the settings made before it.
    timer->setPercentage(40);
    EXPECT_EQ(timer->getVertexDataCount(), 4);
}

TEST_P(ProgressTimerTest, ThePercentageIsClamped) {
    ProgressTimer* timer = redTimer();
    const struct {
        // The value passed in and the one read back. NaN has to come out as 100; a NaN that got
        // through would fail the comparison, as it equals nothing, itself included.
        float given;
        float stored;
    } cases[] = {{40, 40}, {-5, 0}, {150, 100}, {std::numeric_limits<float>::quiet_NaN(), 100}, {100, 100}};
    for (const auto& c : cases) {
        timer->setPercentage(c.given);
        EXPECT_EQ(timer->getPercentage(), c.stored) << c.given;
    }
    timer->setMidpoint(Vec2(-1, 2));
    // Each axis is clamped to the unit range by itself: -1 becomes 0 and 2 becomes 1.
    EXPECT_TRUE(timer->getMidpoint().equals(Vec2(0, 1)));
}

TEST_P(ProgressTimerTest, BarsSpanTheChangedAxesFromTheMidpoint) {
    // On an axis with rate 1 the bar is as long as the percentage, centred on the midpoint and
    // pushed back inside the unit square where it sticks out. At 40 % from midpoint 1 that is 0.8
    // to 1.2, moved to 0.6 to 1. An axis with rate 0 keeps its full length.
    const struct {
        const char* label;
        Vec2 rate;
        Vec2 midpoint;
        float percentage;
        std::vector<Vec2> expected;
    } cases[] = {
        {"rightwards from the left edge", {1, 0}, {0, 0.5f}, 40, bar(0, 0.4f, 0, 1)},
        {"leftwards from the right edge", {1, 0}, {1, 0.5f}, 40, bar(0.6f, 1, 0, 1)},
        {"both ways from the centre", {1, 1}, {0.5f, 0.5f}, 50, bar(0.25f, 0.75f, 0.25f, 0.75f)},
        {"upwards from the bottom", {0, 1}, {0.5f, 0}, 30, bar(0, 1, 0, 0.3f)},
        {"a zero rate is always full", {0, 0}, {0.5f, 0.5f}, 10, bar(0, 1, 0, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ProgressTimer* timer = redTimer();
        timer->setType(ProgressTimer::Type::BAR);
        timer->setBarChangeRate(c.rate);
        timer->setMidpoint(c.midpoint);
        timer->setPercentage(c.percentage);
        expectPoints(unitPoints(timer), c.expected);
    }
}

TEST_P(ProgressTimerTest, RadialTimersSweepClockwiseFromTwelve) {
    ProgressTimer* timer = redTimer();
    timer->setPercentage(25);
    // The list holds the midpoint, the top point above it, the corners the sweep has passed, and
    // the point where its ray hits the border. A quarter turn passes (1, 1) and ends at (1, 0.5).
    expectPoints(unitPoints(timer), {{0.5f, 0.5f}, {0.5f, 1}, {1, 1}, {1, 0.5f}});
    timer->setPercentage(30);
    ASSERT_EQ(timer->getVertexDataCount(), 4) << "still on the right edge";
    // 30 % is 108 degrees, 18 below the horizontal, so the hit point slides down the right edge to
    // about y = 0.34. No further corner is passed and the count stays at 4.
    EXPECT_LT(unitPoints(timer)[3].y, 0.5f);
    timer->setPercentage(100);
    // The full turn passes all four corners and repeats the top point to close the shape, which
    // makes 7 vertices.
    expectPoints(unitPoints(timer), {{0.5f, 0.5f}, {0.5f, 1}, {1, 1}, {1, 0}, {0, 0}, {0, 1}, {0.5f, 1}});
    // 252 degrees clockwise from twelve: on the left edge, 18 degrees below the centre.
    timer->setPercentage(70);
    // The left edge is 0.5 from the centre, so the ray drops 0.5 x tan(18 degrees), about 0.16, on
    // its way there.
    const float hitY = 0.5f - 0.5f * std::tan(18.0f * 3.14159265f / 180.0f);
    expectPoints(unitPoints(timer), {{0.5f, 0.5f}, {0.5f, 1}, {1, 1}, {1, 0}, {0, 0}, {0, hitY}});
}

TEST_P(ProgressTimerTest, ChangingASettingRebuildsTheVerticesAtOnce) {
    ProgressTimer* timer = redTimer();
    timer->setPercentage(25);

    // Same number of vertices, new centre and top.
    timer->setMidpoint(Vec2(0.25f, 0.5f));
    const std::vector<Vec2> moved = unitPoints(timer);
    ASSERT_GE(moved.size(), 2u);
    EXPECT_NEAR(moved[0].x, 0.25f, 1e-5f);
    EXPECT_NEAR(moved[1].x, 0.25f, 1e-5f);
    EXPECT_NEAR(moved.back().x, 1.0f, 1e-5f) << "a quarter turn from the top reaches the right edge";

    timer->setType(ProgressTimer::Type::BAR);
    // At 25 % and midpoint (0.25, 0.5) the bar reaches 0.125 to either side of the midpoint on
    // both axes.
    expectPoints(unitPoints(timer), bar(0.125f, 0.375f, 0.375f, 0.625f));
    timer->setBarChangeRate(Vec2(1, 0));
    // With the vertical rate at 0 the bar takes the full height, while its horizontal span stays
    // the same.
    expectPoints(unitPoints(timer), bar(0.125f, 0.375f, 0, 1));

    Sprite* wide = Sprite::createWithTexture(texture, Rect(0, 0, 16, 8));
    timer->setSprite(wide);
    EXPECT_EQ(timer->getSprite(), wide);
    EXPECT_TRUE(timer->getContentSize().equals(Size(16, 8)));
    ASSERT_EQ(timer->getVertexDataCount(), 4);
    // Vertex 0 is the top left corner and the bar has full height, so its y is the sprite's height
    // in points.
    EXPECT_NEAR(timer->getVertexData()[0].vertices.y, 8.0f, 1e-5f) << "the new sprite's height";
    timer->setSprite(nullptr);
    EXPECT_EQ(timer->getSprite(), wide) << "a null sprite is refused";
}

TEST_P(ProgressTimerTest, ColourComesFromTheSprite) {
    ProgressTimer* timer = redTimer();
    timer->setPercentage(50);
    // The vertices exist by now, so the checks below show that the colour setters reach them too,
    // with no new percentage.
    timer->setColor(Color3B(0, 255, 0));
    timer->setOpacity(128);
    EXPECT_EQ(timer->getSprite()->getColor().g, 255);
    EXPECT_EQ(timer->getColor().r, 0);
    EXPECT_EQ(timer->getOpacity(), 128);
    // The vertices are compared with the sprite's own quad, not with fixed numbers, so the test
    // holds whether or not the opacity is multiplied into the colour.
    const kumo::Color4B spriteColor = timer->getSprite()->getQuad().tl.colors;
    for (int i = 0; i < timer->getVertexDataCount(); ++i) {
        const kumo::Color4B color = timer->getVertexData()[i].colors;
        EXPECT_EQ(color.r, spriteColor.r);
        EXPECT_EQ(color.g, spriteColor.g);
        EXPECT_EQ(color.a, spriteColor.a);
    }
    EXPECT_EQ(spriteColor.a, 128);
}

TEST_P(ProgressTimerTest, ARotatedRegionSwapsTheTextureAxesOnly) {
    Sprite* sprite = Sprite::createWithTexture(texture, Rect(0, 0, 8, 16), true);
    ProgressTimer* timer = ProgressTimer::create(sprite);
    timer->setType(ProgressTimer::Type::BAR);
    timer->setBarChangeRate(Vec2(1, 0));
    timer->setMidpoint(Vec2(0, 0));
    // Half the width from the left edge: the bar spans 0 to 0.5 in x and the full height.
    timer->setPercentage(50);
    const kumo::V3F_C4B_T2F_Quad& quad = sprite->getQuad();
    // The bottom-right vertex, unit point (0.5, 0): its position is half way along x, its
    // texture coordinates half way along the region's other axis.
    const V2F_C4B_T2F& vertex = timer->getVertexData()[3];
    EXPECT_NEAR(vertex.vertices.x, (quad.bl.vertices.x + quad.tr.vertices.x) / 2, 1e-5f);
    EXPECT_NEAR(vertex.vertices.y, quad.bl.vertices.y, 1e-5f);
    // On an unrotated region a step to the right would change u and leave v alone. Here u stays at
    // the bottom left value and v moves half way.
    EXPECT_NEAR(vertex.texCoords.u, quad.bl.texCoords.u, 1e-6f);
    EXPECT_NEAR(vertex.texCoords.v, (quad.bl.texCoords.v + quad.tr.texCoords.v) / 2, 1e-6f);
}

// A pixel of the target and whether it should be red; otherwise it must still have the clear
// colour.
struct Probe {
    int x;
    int y;
    bool red;
};

struct DrawCase {
    const char* label;
    ProgressTimer::Type type;
    float percentage;
    std::vector<Probe> probes;
};

TEST_P(ProgressTimerTest, DrawsTheUncoveredPartOfTheSprite) {
    // The timer covers pixels 8 to 23 on both axes; quarters are probed at 12 and 20.
    const DrawCase cases[] = {
        {"radial 0", ProgressTimer::Type::RADIAL, 0, {{20, 20, false}, {12, 12, false}}},
        {"radial 25", ProgressTimer::Type::RADIAL, 25,
         {{20, 20, true}, {20, 12, false}, {12, 12, false}, {12, 20, false}}},
        {"radial 50", ProgressTimer::Type::RADIAL, 50,
         {{20, 20, true}, {20, 12, true}, {12, 12, false}, {12, 20, false}}},
        {"radial 100", ProgressTimer::Type::RADIAL, 100,
         {{20, 20, true}, {20, 12, true}, {12, 12, true}, {12, 20, true}, {6, 16, false}, {25, 16, false}}},
        {"bar 0", ProgressTimer::Type::BAR, 0, {{9, 16, false}}},
        {"bar 25", ProgressTimer::Type::BAR, 25, {{9, 16, true}, {11, 22, true}, {13, 16, false}}},
        {"bar 50", ProgressTimer::Type::BAR, 50, {{15, 9, true}, {17, 16, false}}},
        {"bar 100", ProgressTimer::Type::BAR, 100, {{23, 23, true}, {8, 8, true}, {25, 16, false}}},
    };
    for (const DrawCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The cases share one target, so red left by one would satisfy or break the probes of the
        // next.
        clearTo(0, 0, 0, 0);
        ProgressTimer* timer = redTimer();
        timer->setType(c.type);
        if (c.type == ProgressTimer::Type::BAR) {
            // Makes the bars grow from left to right. At 25 % that is 4 of 16 points, x from 8 to
            // 12: pixel 11 is red and 13 is clear.
            timer->setBarChangeRate(Vec2(1, 0));
            timer->setMidpoint(Vec2(0, 0));
        }
        timer->setPercentage(c.percentage);
        drawFrame(timer);
        for (const Probe& probe : c.probes) {
            EXPECT_EQ(target->pixel(probe.x, probe.y), probe.red ? kRed : kClear) << probe.x << ", " << probe.y;
        }
    }
}

}  // namespace
