/*
 * Checks vector drawing on two levels: by reading the vertices a polygon adds to a node's buffer,
 * and by rendering to the fixture's target and reading pixels back. drawPolygon fills the buffer,
 * drawFrame puts it on the target, and clear empties the buffer but keeps its room. A polygon of n
 * points takes 3(n - 2) fill vertices and 6n edge vertices, 9n - 6 in all, and the expected counts
 * follow from that. The second suite covers DrawPrimitives, whose calls draw at once, with no
 * frame, through a program that free() lets go.
 */
#include "kumo/scene/draw/DrawNode.h"

#include "scene/LayerDrawTest.h"
#include "kumo/foundation/Director.h"
#include "kumo/graphics/GLProgram.h"
#include "kumo/graphics/GLProgramState.h"
#include "kumo/scene/draw/DrawPrimitives.h"
#include "kumo/platform/host/GLContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using kumo::Color4B;
using kumo::Color4F;
using kumo::Director;
using kumo::DrawNode;
using kumo::V2F_C4B_T2F;
using kumo::Vec2;
using namespace kumo::test;

// Inputs for the draw calls. The names without the F come from kumo::test and are what pixel() is
// compared with. In the vertex buffer a channel of 1 becomes 255.
const Color4F kRedF(1, 0, 0, 1);
const Color4F kGreenF(0, 1, 0, 1);
const Color4F kBlueF(0, 0, 1, 1);

// Both squares start at (0, 0) and have sides of 10; just the winding differs. The edge checks
// depend on this: they divide by 10 to get a unit normal and pick signs from the corner
// coordinates.
const std::vector<Vec2> kCounterClockwiseSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
const std::vector<Vec2> kClockwiseSquare = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};

// Colours must match exactly, positions and texture coordinates within a rounding margin. The
// checks are EXPECTs, so one call reports every field that differs; the caller's SCOPED_TRACE says
// which case it was.
void expectVertex(const V2F_C4B_T2F& vertex, Vec2 position, Color4B color, Vec2 texCoords) {
    EXPECT_NEAR(vertex.vertices.x, position.x, 1e-5f);
    EXPECT_NEAR(vertex.vertices.y, position.y, 1e-5f);
    EXPECT_EQ(vertex.colors.r, color.r);
    EXPECT_EQ(vertex.colors.g, color.g);
    EXPECT_EQ(vertex.colors.b, color.b);
    EXPECT_EQ(vertex.colors.a, color.a);
    EXPECT_NEAR(vertex.texCoords.u, texCoords.x, 1e-6f);
    EXPECT_NEAR(vertex.texCoords.v, texCoords.y, 1e-6f);
}

using DrawNodeTest = LayerDrawTest;

// Runs the suite twice, named VAO for true and VBO for false. The alias above gives the suite its
// own name while the fixture stays LayerDrawTest.
INSTANTIATE_TEST_SUITE_P(Paths, DrawNodeTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "VAO" : "VBO"; });

TEST_P(DrawNodeTest, StartsEmptyWithRoomAndItsProgram) {
    DrawNode* node = DrawNode::create();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getBufferCount(), 0);
    EXPECT_EQ(node->getBufferCapacity(), 512);
    // The blend pair for premultiplied colour: the source is added as it is, and the background
    // keeps the share that the source alpha leaves.
    EXPECT_EQ(node->getBlendFunc().src, GLenum{GL_ONE});
    EXPECT_EQ(node->getBlendFunc().dst, GLenum{GL_ONE_MINUS_SRC_ALPHA});
    EXPECT_EQ(node->getGLProgramState(), kumo::GLProgramState::getOrCreateWithGLProgramName(
                                             kumo::GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR));
}

// One drawPolygon call and what it should give. The points are held by pointer so that the test
// can tell the winding by comparing addresses.
struct SquareCase {
    const char* label;
    const std::vector<Vec2>* points;
    float borderWidth;
    Color4F borderColor;
    // Where the fill's first corner, (0, 0), lands.
    Vec2 fillCorner;
};

TEST_P(DrawNodeTest, ASquareGetsTwoFillTrianglesAndAnEdgeStrip) {
    const SquareCase cases[] = {
        {"counter-clockwise: the fill grows by half a point", &kCounterClockwiseSquare, 0, kGreenF, {-0.5f, -0.5f}},
        {"clockwise: the fill shrinks by half a point", &kClockwiseSquare, 0, kGreenF, {0.5f, 0.5f}},
        {"transparent border: as without one", &kCounterClockwiseSquare, 2, Color4F(0, 1, 0, 0), {-0.5f, -0.5f}},
        {"border: the fill keeps its corners", &kCounterClockwiseSquare, 2, kGreenF, {0, 0}},
    };
    for (const SquareCase& square : cases) {
        SCOPED_TRACE(square.label);
        DrawNode* node = DrawNode::create();
        node->drawPolygon(square.points->data(), 4, kRedF, square.borderWidth, square.borderColor);
        // Two fill triangles make 6 vertices and four edges of 6 make 24, whether or not there is
        // a border. This is an ASSERT because the reads below go up to index 10.
        ASSERT_EQ(node->getBufferCount(), 30);
        const V2F_C4B_T2F* vertices = node->getBuffer();
        expectVertex(vertices[0], square.fillCorner, Color4B(255, 0, 0, 255), Vec2(0, 0));

        // A border needs both width and alpha. Without one the edges take the fill colour and
        // reach half a point: the transparent case asks for a width of 2 and still gets 0.5.
        const bool outline = square.borderColor.a > 0 && square.borderWidth > 0;
        const float width = outline ? square.borderWidth : 0.5f;
        const Color4B edge = outline ? Color4B(0, 255, 0, 255) : Color4B(255, 0, 0, 255);
        // The first edge runs from (0, 0) along the first side; its strip reaches `width`
        // along each corner's diagonal on either side.
        const Vec2 a = (*square.points)[0];
        const Vec2 b = (*square.points)[1];
        // The side's direction turned a quarter left, at unit length: (0, 1) for the
        // counter-clockwise square, whose first side runs to (10, 0), and (-1, 0) for the
        // clockwise one, whose first side runs to (0, 10).
        const Vec2 normal(-(b.y - a.y) / 10.0f, (b.x - a.x) / 10.0f);
        // The offset at (0, 0) points into the square for counter-clockwise points.
        const float inward = square.points == &kCounterClockwiseSquare ? 1.0f : -1.0f;
        const Vec2 offsetA(inward * width, inward * width);
        // A coordinate of 10 lies on the far side of the square, where the way inwards is
        // negative, so its sign flips against corner a. Counter-clockwise with width 2, b = (10,
        // 0) gives (-2, 2).
        const Vec2 offsetB(b.x == 10 ? -inward * width : inward * width, b.y == 10 ? -inward * width : inward * width);
        // With a border the texture coordinates run across the strip from minus the normal to the
        // normal; without one they start at zero.
        const Vec2 innerTex = outline ? Vec2(-normal.x, -normal.y) : Vec2(0, 0);
        // The fill takes vertices 0 to 5, so the first edge starts at 6. For the counter-clockwise
        // square with a border of 2, vertices 6, 7, 8 and 10 lie at (-2, -2), (12, -2), (8, 2) and
        // (2, 2).
        expectVertex(vertices[6], Vec2(a.x - offsetA.x, a.y - offsetA.y), edge, innerTex);
        expectVertex(vertices[7], Vec2(b.x - offsetB.x, b.y - offsetB.y), edge, innerTex);
        expectVertex(vertices[8], Vec2(b.x + offsetB.x, b.y + offsetB.y), edge, normal);
        expectVertex(vertices[10], Vec2(a.x + offsetA.x, a.y + offsetA.y), edge, normal);
    }
}

TEST_P(DrawNodeTest, DegenerateOutlinesAreRefusedOrStayFinite) {
    DrawNode* node = DrawNode::create();
    const Vec2 points[] = {{0, 0}, {10, 0}, {5, 0}, {5, 5}};
    // Counts of 0, 1 and 2 must leave the buffer untouched, edges included, although a border is
    // asked for.
    for (int count = 0; count < 3; ++count) {
        node->drawPolygon(points, count, kRedF, 1, kGreenF);
        EXPECT_EQ(node->getBufferCount(), 0) << count << " points make no polygon";
    }
    node->drawPolygon(nullptr, 4, kRedF, 1, kGreenF);
    EXPECT_EQ(node->getBufferCount(), 0);

    // At (10, 0) the outline turns straight back.
    node->drawPolygon(points, 4, kRedF, 1, kGreenF);
    // A refused polygon would leave no vertices and let the loop below pass without checking
    // anything, so the full 30 are required first.
    ASSERT_EQ(node->getBufferCount(), 30);
    for (int i = 0; i < node->getBufferCount(); ++i) {
        const V2F_C4B_T2F& vertex = node->getBuffer()[i];
        // The two sides meeting at (10, 0) run in opposite directions, so their normals cancel
        // out. A corner offset divided by the length of their sum would be infinite or NaN.
        ASSERT_TRUE(std::isfinite(vertex.vertices.x) && std::isfinite(vertex.vertices.y)) << "vertex " << i;
    }
}

TEST_P(DrawNodeTest, TheBufferGrowsAtLeastByDoublingAndClearKeepsIt) {
    DrawNode* node = DrawNode::create();
    // 17 squares of 30 vertices make 510, which still fits in 512. The next one needs 540 and
    // forces the first growth.
    for (int i = 0; i < 17; ++i) {
        node->drawPolygon(kCounterClockwiseSquare.data(), 4, kRedF, 0, kRedF);
    }
    EXPECT_EQ(node->getBufferCount(), 510);
    EXPECT_EQ(node->getBufferCapacity(), 512);
    node->drawPolygon(kCounterClockwiseSquare.data(), 4, kRedF, 0, kRedF);
    EXPECT_EQ(node->getBufferCapacity(), 1024) << "doubled";

    node->clear();
    EXPECT_EQ(node->getBufferCount(), 0);
    EXPECT_EQ(node->getBufferCapacity(), 1024) << "clear keeps the room";

    // A large polygon asks for more than doubling gives.
    std::vector<Vec2> circle;
    for (int i = 0; i < 300; ++i) {
        const float angle = 6.2831853f * static_cast<float>(i) / 300.0f;
        circle.emplace_back(16 + 10 * std::cos(angle), 16 + 10 * std::sin(angle));
    }
    node->drawPolygon(circle.data(), 300, kRedF, 0, kRedF);
    // The buffer was cleared, so the count is this polygon's alone: 2694. That is more than the
    // 1024 doubling would add, so the capacity grows by 2694 instead, to 3718.
    EXPECT_EQ(node->getBufferCount(), 9 * 300 - 6);
    EXPECT_EQ(node->getBufferCapacity(), 1024 + 2694);
    // The 2694 vertices in use plus the largest int would overflow. The request must be refused
    // and leave the capacity as it was.
    EXPECT_FALSE(node->ensureCapacity(std::numeric_limits<int>::max())) << "more than an int counts";
    EXPECT_EQ(node->getBufferCapacity(), 1024 + 2694);
}

TEST_P(DrawNodeTest, DrawsFilledPolygonsWithAndWithoutBorderInOneCall) {
    DrawNode* node = DrawNode::create();
    // A triangle, no border, at the bottom left.
    const Vec2 triangle[] = {{2, 2}, {12, 2}, {2, 12}};
    node->drawPolygon(triangle, 3, kBlueF, 0, kBlueF);
    // A square with a 2-point green border at the top right.
    const Vec2 square[] = {{16, 16}, {28, 16}, {28, 28}, {16, 28}};
    node->drawPolygon(square, 4, kRedF, 2, kGreenF);
    drawFrame(node);

    // The hypotenuse runs along x + y = 14, so pixel (10, 10) is well outside it.
    EXPECT_EQ(target->pixel(4, 4), kBlue);
    EXPECT_EQ(target->pixel(10, 3), kBlue);
    EXPECT_EQ(target->pixel(10, 10), kClear) << "beyond the hypotenuse";
    EXPECT_EQ(target->pixel(22, 22), kRed) << "the fill";
    // A border of 2 reaches 2 points to either side of the outline. The left edge at x = 16 is
    // green from 14 to 18, and the top edge at y = 28 from 26 to 30, which leaves row 31 clear.
    EXPECT_EQ(target->pixel(16, 22), kGreen) << "on the left edge";
    EXPECT_EQ(target->pixel(14, 22), kGreen) << "the border reaches out";
    EXPECT_EQ(target->pixel(17, 22), kGreen) << "and in";
    EXPECT_EQ(target->pixel(22, 29), kGreen);
    EXPECT_EQ(target->pixel(22, 31), kClear);
    EXPECT_EQ(target->pixel(12, 22), kClear);
    // Both polygons share the node's buffer, so they go out in one batch of 21 + 30 vertices.
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    EXPECT_EQ(renderer->getDrawnVertices(), 21 + 30);

    // Cleared, the node draws nothing; new shapes reach the GPU at the next frame.
    node->clear();
    // The target still shows the last frame. Without this wipe the old red square would hide
    // whether the cleared node draws.
    clearTo(0, 0, 0, 0);
    drawFrame(node);
    EXPECT_EQ(target->pixel(22, 22), kClear);
    node->drawPolygon(triangle, 3, kGreenF, 0, kGreenF);
    drawFrame(node);
    EXPECT_EQ(target->pixel(4, 4), kGreen);
}

TEST_P(DrawNodeTest, FollowsTheNodesTransform) {
    DrawNode* node = DrawNode::create();
    const Vec2 square[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    node->drawPolygon(square, 4, kRedF, 0, kRedF);
    node->setPosition(20, 8);
    node->setScale(2);
    drawFrame(node);
    // Scaled by 2 and moved to (20, 8), the square covers 20 to 28 by 8 to 16. The half point by
    // which its edge reaches out is scaled too, so it ends at 29, short of pixel 30.
    EXPECT_EQ(target->pixel(24, 12), kRed);
    EXPECT_EQ(target->pixel(4, 4), kClear);
    EXPECT_EQ(target->pixel(30, 12), kClear);
}

TEST_P(DrawNodeTest, ANodeMadeBeforeAnyContextDrawsOnceThereIsOne) {
    // A program that builds its first screen before its window: GL hands out no buffers yet.
    host::GLContext* context = host::GLContext::getCurrent();
    ASSERT_TRUE(host::GLContext::setCurrent(nullptr));
    DrawNode* node = DrawNode::create();
    const Vec2 square[] = {{4, 4}, {12, 4}, {12, 12}, {4, 12}};
    // A null node is skipped here and asserted on further down. A failed ASSERT returns from the
    // test, and at this point that would leave no context current.
    if (node != nullptr) {
        node->drawPolygon(square, 4, kRedF, 0, kRedF);
    }
    ASSERT_TRUE(host::GLContext::setCurrent(context));
    ASSERT_NE(node, nullptr);
    drawFrame(node);
    EXPECT_EQ(target->pixel(8, 8), kRed);
    EXPECT_EQ(target->pixel(20, 20), kClear);
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
}

using DrawPrimitivesTest = LayerDrawTest;

INSTANTIATE_TEST_SUITE_P(Paths, DrawPrimitivesTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "VAO" : "VBO"; });

TEST_P(DrawPrimitivesTest, DrawAtOnceWithTheDirectorsMatrices) {
    kumo::Renderer* stats = Director::getInstance()->getRenderer();
    // The counters are read first and compared as differences, so the checks don't depend on what
    // was drawn before.
    const auto batches = stats->getDrawnBatches();
    const auto drawn = stats->getDrawnVertices();

    kumo::DrawPrimitives::drawSolidRect(Vec2(4, 4), Vec2(12, 12), kBlueF);
    EXPECT_EQ(target->pixel(8, 8), kBlue);
    EXPECT_EQ(target->pixel(5, 11), kBlue);
    EXPECT_EQ(target->pixel(13, 8), kClear);
    EXPECT_EQ(stats->getDrawnBatches(), batches + 1);
    EXPECT_EQ(stats->getDrawnVertices(), drawn + 4);

    // A solid polygon in any shape of fan.
    const Vec2 triangle[] = {{16, 2}, {30, 2}, {16, 14}};
    kumo::DrawPrimitives::drawSolidPoly(triangle, 3, kRedF);
    EXPECT_EQ(target->pixel(18, 4), kRed);
    EXPECT_EQ(target->pixel(28, 12), kClear);
    // Zero points draw nothing: the pixel stays red instead of turning green.
    kumo::DrawPrimitives::drawSolidPoly(triangle, 0, kGreenF);
    EXPECT_EQ(target->pixel(18, 4), kRed);

    // The program is set up again after it is let go.
    kumo::DrawPrimitives::free();
    kumo::DrawPrimitives::drawSolidRect(Vec2(4, 4), Vec2(12, 12), kGreenF);
    EXPECT_EQ(target->pixel(8, 8), kGreen);
    kumo::DrawPrimitives::free();
}

TEST_P(DrawPrimitivesTest, OutlinesAreOpenOrClosed) {
    // Through pixel centres, so each segment lights the pixels it passes.
    const Vec2 square[] = {{4.5f, 4.5f}, {20.5f, 4.5f}, {20.5f, 20.5f}, {4.5f, 20.5f}};
    constexpr std::uint32_t kWhite = 0xFFFFFFFF;
    struct Case {
        // Tells whether the last point is joined to the first. closingSide is the colour expected
        // on that one side, x = 4; the other three sides are drawn either way.
        bool closed;
        std::uint32_t closingSide;
    };
    for (const Case& outline : {Case{false, kClear}, Case{true, kWhite}}) {
        SCOPED_TRACE(outline.closed ? "closed" : "open");
        // Wiped for each case, so that pixels lit by one outline can't pass for the next one's.
        clearTo(0, 0, 0, 0);
        kumo::DrawPrimitives::drawPoly(square, 4, outline.closed);
        EXPECT_EQ(target->pixel(12, 4), kWhite) << "bottom";
        EXPECT_EQ(target->pixel(20, 12), kWhite) << "right";
        EXPECT_EQ(target->pixel(12, 20), kWhite) << "top";
        EXPECT_EQ(target->pixel(4, 12), outline.closingSide) << "left, back to the start";
        EXPECT_EQ(target->pixel(12, 12), kClear) << "inside";
    }
    kumo::DrawPrimitives::free();
}

}  // namespace
