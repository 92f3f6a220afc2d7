/*
 * Checks a TextureAtlas in two ways: its quad array, indices and reference counts on the CPU, and
 * the pixels it draws. The first fixture edits an atlas and reads its arrays back, telling quads
 * apart by a number stored as their x coordinate. The second draws into a small render target and
 * runs each test twice, with and without vertex array objects. Both need the shared GL context,
 * and both end by checking that no GL error is pending.
 */
#include "kumo/graphics/TextureAtlas.h"

#include "RenderTarget.h"
#include "kumo/foundation/Director.h"
#include "kumo/graphics/GLProgram.h"
#include "kumo/graphics/GLProgramCache.h"
#include "kumo/graphics/Renderer.h"
#include "kumo/graphics/Texture2D.h"
#include "kumo/platform/host/GLContext.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace {

using kumo::Mat4;
using kumo::Texture2D;
using kumo::TextureAtlas;
using kumo::V3F_C4B_T2F_Quad;
using namespace kumo::test;

// Side of the square render target in pixels; the quads drawn below stay inside 0 to 32.
constexpr int kSize = 32;

// A quad told apart from others by its x coordinate.
V3F_C4B_T2F_Quad markedQuad(float mark) {
    // Only two corners get the mark, and marks() reads it from tl.
    V3F_C4B_T2F_Quad quad;
    quad.tl.vertices.x = mark;
    quad.br.vertices.x = mark;
    return quad;
}

// Takes a reference so that tests can pass a temporary; its address stays valid until the call
// returns.
void put(TextureAtlas& atlas, const V3F_C4B_T2F_Quad& quad, ssize_t index) {
    atlas.updateQuad(&quad, index);
}

void insert(TextureAtlas& atlas, const V3F_C4B_T2F_Quad& quad, ssize_t index) {
    atlas.insertQuad(&quad, index);
}

// Reads the raw array without looking at the number of quads in use, so a test can also inspect
// unused slots. The count must not exceed the capacity.
std::vector<float> marks(TextureAtlas& atlas, ssize_t count) {
    std::vector<float> result;
    const V3F_C4B_T2F_Quad* quads = atlas.getQuads();
    for (ssize_t i = 0; i < count; ++i) {
        result.push_back(quads[i].tl.vertices.x);
    }
    return result;
}

// A 1 x 1 white texture, so that a quad's colour is what is drawn.
Texture2D* whiteTexture() {
    const std::array<std::uint8_t, 4> white = {255, 255, 255, 255};
    // The caller owns this reference and has to release it.
    auto* texture = new Texture2D();
    EXPECT_TRUE(texture->initWithData(white.data(), 4, Texture2D::PixelFormat::RGBA8888, 1, 1,
                                      kumo::Size(1, 1)));
    return texture;
}

class TextureAtlasTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(sharedGLContext(), nullptr);
        useVertexArrayObjects(true);
        texture = whiteTexture();
    }
    // The GL error check comes last so that it also covers the calls made while the atlas and the
    // texture are destroyed.
    void TearDown() override {
        atlas.reset();
        texture->release();
        EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    }

    struct Releaser {
        void operator()(TextureAtlas* a) const { a->release(); }
    };

    Texture2D* texture = nullptr;
    // Built together with the fixture, before SetUp has asked for a context. It stays empty until
    // a test calls initWithTexture.
    std::unique_ptr<TextureAtlas, Releaser> atlas{new TextureAtlas()};
};

TEST_F(TextureAtlasTest, EveryQuadIndexesTwoTrianglesOfItsOwnFourVertices) {
    ASSERT_TRUE(atlas->initWithTexture(texture, 3));
    // Quad n owns vertices 4n to 4n + 3 and uses them as 4n, 4n+1, 4n+2 and 4n+3, 4n+2, 4n+1. The
    // two triangles share the edge between the middle vertices. Three quads make 18 indices.
    const std::vector<GLushort> expected = {0, 1, 2, 3, 2, 1, 4, 5, 6, 7, 6, 5, 8, 9, 10, 11, 10, 9};
    EXPECT_EQ(std::vector<GLushort>(atlas->getIndices(), atlas->getIndices() + 18), expected);
    EXPECT_EQ(atlas->getTotalQuads(), 0);
    EXPECT_EQ(atlas->getTexture(), texture);
    // One reference belongs to the fixture and one to the atlas.
    EXPECT_EQ(texture->getReferenceCount(), 2u);
    EXPECT_EQ(atlas->getDescription(), "<TextureAtlas | totalQuads = 0>");
}

// Sixteen-bit indices reach 65536 vertices, which is 16384 quads of four. The table tries the
// values on both sides of each limit, and a refused atlas must report capacity 0.
TEST_F(TextureAtlasTest, CapacityIsBoundByWhatSixteenBitIndicesReach) {
    struct Case {
        ssize_t capacity;
        bool accepted;
    };
    const Case cases[] = {{-1, false}, {0, true}, {TextureAtlas::MAX_CAPACITY, true},
                          {TextureAtlas::MAX_CAPACITY + 1, false}, {1 << 20, false}};
    for (const Case& c : cases) {
        TextureAtlas* fresh = new TextureAtlas();
        EXPECT_EQ(fresh->initWithTexture(texture, c.capacity), c.accepted) << c.capacity;
        EXPECT_EQ(fresh->getCapacity(), c.accepted ? c.capacity : 0) << c.capacity;
        fresh->release();
    }

    ASSERT_TRUE(atlas->initWithTexture(texture, TextureAtlas::MAX_CAPACITY));
    // The very last vertex is index 65535: nothing wrapped round to 0.
    const GLushort* last = atlas->getIndices() + (TextureAtlas::MAX_CAPACITY - 1) * 6;
    // The last quad starts at vertex 16383 * 4 = 65532, and entry 3 of its six indices is its
    // highest vertex, 65535.
    EXPECT_EQ(last[3], 65535);
    EXPECT_EQ(last[0], 65532);

    // A resize past the limit is refused and leaves the atlas as it was.
    put(*atlas, markedQuad(7), 0);
    EXPECT_FALSE(atlas->resizeCapacity(TextureAtlas::MAX_CAPACITY + 1));
    EXPECT_EQ(atlas->getCapacity(), TextureAtlas::MAX_CAPACITY);
    EXPECT_EQ(atlas->getTotalQuads(), 1);
    EXPECT_EQ(marks(*atlas, 1), std::vector<float>{7});
}

// Writing at or past the total raises the total to index + 1. Writing at index 5 after two quads
// gives 6 and leaves slots 2 to 4 in use but zero.
TEST_F(TextureAtlasTest, UpdateQuadExtendsTheQuadsInUseButNotPastTheCapacity) {
    ASSERT_TRUE(atlas->initWithTexture(texture, 8));
    put(*atlas, markedQuad(1), 0);
    put(*atlas, markedQuad(2), 1);
    put(*atlas, markedQuad(6), 5);
    EXPECT_EQ(atlas->getTotalQuads(), 6);
    EXPECT_EQ(marks(*atlas, 6), (std::vector<float>{1, 2, 0, 0, 0, 6}));

    // Overwriting below the total leaves the total alone.
    put(*atlas, markedQuad(3), 2);
    EXPECT_EQ(atlas->getTotalQuads(), 6);

    // Index 8 is the first one past the capacity. Such writes are ignored, and the check of all
    // eight slots below shows that none landed elsewhere.
    for (ssize_t outside : {ssize_t{8}, ssize_t{100}, ssize_t{-1}}) {
        put(*atlas, markedQuad(9), outside);
        EXPECT_EQ(atlas->getTotalQuads(), 6) << outside;
    }
    EXPECT_EQ(marks(*atlas, 8), (std::vector<float>{1, 2, 3, 0, 0, 6, 0, 0}));
}

// An insert needs a free slot and an index no greater than the number of quads in use. Otherwise
// the call changes nothing.
TEST_F(TextureAtlasTest, InsertShiftsTheQuadsUpAndIsRefusedWhenFullOrPastTheEnd) {
    ASSERT_TRUE(atlas->initWithTexture(texture, 4));
    for (int i = 0; i < 3; ++i) {
        put(*atlas, markedQuad(static_cast<float>(i + 1)), i);
    }
    insert(*atlas, markedQuad(9), 0);
    EXPECT_EQ(atlas->getTotalQuads(), 4);
    EXPECT_EQ(marks(*atlas, 4), (std::vector<float>{9, 1, 2, 3}));

    // Full: nothing moves, nothing is written past the end.
    insert(*atlas, markedQuad(8), 1);
    EXPECT_EQ(atlas->getTotalQuads(), 4);
    EXPECT_EQ(marks(*atlas, 4), (std::vector<float>{9, 1, 2, 3}));

    atlas->removeAllQuads();
    // With no quads in use, index 2 would leave a gap. Unlike updateQuad, insertQuad does not fill
    // gaps, so the total stays 0.
    insert(*atlas, markedQuad(5), 2);  // past the quads in use
    EXPECT_EQ(atlas->getTotalQuads(), 0);
    insert(*atlas, markedQuad(5), 0);  // appending at the end is fine
    EXPECT_EQ(atlas->getTotalQuads(), 1);
    EXPECT_EQ(marks(*atlas, 1), std::vector<float>{5});
}

// Removal closes the gap: taking index 1 out of 1, 2, 3, 4 leaves 1, 3, 4 in their old order.
TEST_F(TextureAtlasTest, RemoveShiftsTheLaterQuadsDownAndIsRefusedOutsideTheQuadsInUse) {
    ASSERT_TRUE(atlas->initWithTexture(texture, 5));
    for (int i = 0; i < 4; ++i) {
        put(*atlas, markedQuad(static_cast<float>(i + 1)), i);
    }
    atlas->removeQuadAtIndex(1);
    EXPECT_EQ(atlas->getTotalQuads(), 3);
    EXPECT_EQ(marks(*atlas, 3), (std::vector<float>{1, 3, 4}));

    atlas->removeQuadAtIndex(2);  // the last one: nothing to move
    EXPECT_EQ(atlas->getTotalQuads(), 2);
    EXPECT_EQ(marks(*atlas, 2), (std::vector<float>{1, 3}));

    // Index 2 equals the total and index 4 lies within the capacity of 5, but neither is in use,
    // so both are refused just like -1.
    for (ssize_t outside : {ssize_t{2}, ssize_t{4}, ssize_t{-1}}) {
        atlas->removeQuadAtIndex(outside);
        EXPECT_EQ(atlas->getTotalQuads(), 2) << outside;
    }
}

TEST_F(TextureAtlasTest, IncreaseTotalQuadsStaysWithinTheCapacity) {
    ASSERT_TRUE(atlas->initWithTexture(texture, 4));
    atlas->increaseTotalQuadsWith(3);
    EXPECT_EQ(atlas->getTotalQuads(), 3);
    // 3 + 2 would pass the capacity of 4. The whole request is dropped, not cut down to the one
    // quad that would fit.
    atlas->increaseTotalQuadsWith(2);
    EXPECT_EQ(atlas->getTotalQuads(), 3);
    // A negative amount that would take the total below zero, here 3 - 4, is dropped as well.
    atlas->increaseTotalQuadsWith(-4);
    EXPECT_EQ(atlas->getTotalQuads(), 3);
    atlas->increaseTotalQuadsWith(1);
    EXPECT_EQ(atlas->getTotalQuads(), 4);
}

TEST_F(TextureAtlasTest, ResizeKeepsTheQuadsBelowTheNewCapacityAndZeroesTheNewOnes) {
    ASSERT_TRUE(atlas->initWithTexture(texture, 4));
    for (int i = 0; i < 4; ++i) {
        put(*atlas, markedQuad(static_cast<float>(i + 1)), i);
    }
    ASSERT_TRUE(atlas->resizeCapacity(8));
    EXPECT_EQ(atlas->getCapacity(), 8);
    EXPECT_EQ(atlas->getTotalQuads(), 4);
    EXPECT_EQ(marks(*atlas, 8), (std::vector<float>{1, 2, 3, 4, 0, 0, 0, 0}));
    // Growing must also write indices for the new slots. Quad 7, the last, starts at vertex 7 * 4
    // = 28.
    const GLushort* index = atlas->getIndices() + 7 * 6;
    EXPECT_EQ(std::vector<GLushort>(index, index + 6), (std::vector<GLushort>{28, 29, 30, 31, 30, 29}));

    put(*atlas, markedQuad(5), 4);
    // Five quads are in use at this point, so shrinking to 2 must lower the total along with the
    // capacity.
    ASSERT_TRUE(atlas->resizeCapacity(2));
    EXPECT_EQ(atlas->getCapacity(), 2);
    EXPECT_EQ(atlas->getTotalQuads(), 2);
    EXPECT_EQ(marks(*atlas, 2), (std::vector<float>{1, 2}));

    EXPECT_FALSE(atlas->resizeCapacity(-1));
    EXPECT_EQ(atlas->getCapacity(), 2);
}

// The new texture goes from 1 reference to 2, while the old one falls back to the fixture's own.
// Destroying the atlas then returns the new one to 1, which the test releases itself.
TEST_F(TextureAtlasTest, SetTextureRetainsTheNewAndReleasesTheOld) {
    ASSERT_TRUE(atlas->initWithTexture(texture, 1));
    Texture2D* other = whiteTexture();
    atlas->setTexture(other);
    EXPECT_EQ(texture->getReferenceCount(), 1u);
    EXPECT_EQ(other->getReferenceCount(), 2u);
    atlas.reset();
    EXPECT_EQ(other->getReferenceCount(), 1u);
    other->release();
}

// Drawing, on GPUs with and without shareable vertex array objects.
class TextureAtlasDrawTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ASSERT_NE(sharedGLContext(), nullptr);
        // Chosen before the atlas is initialised, so that the atlas spends its whole life on one
        // of the two paths.
        useVertexArrayObjects(GetParam());
        target = std::make_unique<RenderTarget>(kSize, kSize);
        // Makes quad coordinates count in pixels: a quad from (0, 0) to (4, 4) covers pixel (2,
        // 2).
        projectPointsToPixels(kSize, kSize);
        texture = whiteTexture();
        atlas = new TextureAtlas();
        ASSERT_TRUE(atlas->initWithTexture(texture, 4));
        renderer = kumo::Director::getInstance()->getRenderer();
    }
    void TearDown() override {
        atlas->release();
        texture->release();
        EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
        kumo::GL::bindVAO(0);
        target.reset();
    }

    // Draws the atlas the way a batch command does: textured colour program, no blending.
    void draw(ssize_t n = -1, ssize_t start = 0) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        kumo::GLProgram* program =
            kumo::GLProgramCache::getInstance()->getGLProgram("ShaderPositionTextureColor");
        // A failure here leaves draw() only; the calling test goes on and fails at its pixel
        // checks.
        ASSERT_NE(program, nullptr);
        program->use();
        program->setUniformsForBuiltins(Mat4::IDENTITY);
        // The source replaces what is there, so a pixel holds exactly the quad's colour.
        kumo::GL::blendFunc(GL_ONE, GL_ZERO);
        if (n < 0) {
            atlas->drawQuads();
        } else {
            atlas->drawNumberOfQuads(n, start);
        }
    }

    std::unique_ptr<RenderTarget> target;
    Texture2D* texture = nullptr;
    TextureAtlas* atlas = nullptr;
    kumo::Renderer* renderer = nullptr;
};

TEST_P(TextureAtlasDrawTest, DrawsItsQuadsInOneCallAndCountsThem) {
    put(*atlas, solidQuad(0, 0, 4, 4, kRedColor), 0);
    put(*atlas, solidQuad(8, 0, 12, 4, kGreenColor), 1);
    // The renderer belongs to the director and keeps its counts between tests, so only the
    // differences are compared.
    const ssize_t batches = renderer->getDrawnBatches();
    const ssize_t vertices = renderer->getDrawnVertices();
    draw();
    EXPECT_EQ(target->pixel(2, 2), kRed);
    EXPECT_EQ(target->pixel(10, 2), kGreen);
    EXPECT_EQ(target->pixel(20, 20), kClear);
    EXPECT_EQ(renderer->getDrawnBatches(), batches + 1);
    // Vertices are counted by index: two quads of six indices give 12, not 8.
    EXPECT_EQ(renderer->getDrawnVertices(), vertices + 12);
}

TEST_P(TextureAtlasDrawTest, AnAtlasMadeBeforeAnyContextDrawsOnceThereIsOne) {
    // A label or batch made before its window: GL hands out no buffers yet.
    host::GLContext* context = host::GLContext::getCurrent();
    ASSERT_TRUE(host::GLContext::setCurrent(nullptr));
    auto* early = new TextureAtlas();
    // The result is kept and asserted only after the context is back. A failed ASSERT before that
    // would leave the tests that follow without a context.
    const bool made = early->initWithTexture(texture, 4);
    if (made) {
        put(*early, solidQuad(0, 0, 4, 4, kRedColor), 0);
    }
    ASSERT_TRUE(host::GLContext::setCurrent(context));
    ASSERT_TRUE(made);
    // draw() and TearDown both work on the atlas member, so the early atlas takes its place and
    // the fixture's first one is released at the end of the test.
    std::swap(atlas, early);
    draw();
    EXPECT_EQ(target->pixel(2, 2), kRed);
    EXPECT_EQ(target->pixel(20, 20), kClear);
    early->release();
}

TEST_P(TextureAtlasDrawTest, EditsAfterADrawReachTheNextDraw) {
    put(*atlas, solidQuad(0, 0, 4, 4, kRedColor), 0);
    draw();
    ASSERT_EQ(target->pixel(2, 2), kRed);

    // In place through getQuads, and by insertion in front.
    V3F_C4B_T2F_Quad* quads = atlas->getQuads();
    for (auto* vertex : {&quads[0].tl, &quads[0].bl, &quads[0].tr, &quads[0].br}) {
        vertex->colors = kBlueColor;
    }
    insert(*atlas, solidQuad(16, 16, 20, 20, kGreenColor), 0);
    draw();
    EXPECT_EQ(target->pixel(2, 2), kBlue);
    EXPECT_EQ(target->pixel(18, 18), kGreen);

    // The insertion in front moved the blue quad to index 1, so this removes blue and keeps green.
    atlas->removeQuadAtIndex(1);
    draw();
    EXPECT_EQ(target->pixel(2, 2), kClear);
    EXPECT_EQ(target->pixel(18, 18), kGreen);
}

TEST_P(TextureAtlasDrawTest, DrawsARangeFromALaterQuad) {
    put(*atlas, solidQuad(0, 0, 4, 4, kRedColor), 0);
    put(*atlas, solidQuad(8, 0, 12, 4, kGreenColor), 1);
    put(*atlas, solidQuad(16, 0, 20, 4, kBlueColor), 2);
    // One quad from index 1 on, so its neighbours on both sides must stay undrawn.
    draw(1, 1);
    EXPECT_EQ(target->pixel(2, 2), kClear);
    EXPECT_EQ(target->pixel(10, 2), kGreen);
    EXPECT_EQ(target->pixel(18, 2), kClear);

    // Clipped to the capacity: quads 2 and 3 (3 is all zero, so invisible).
    const ssize_t vertices = renderer->getDrawnVertices();
    // The count is cut at the capacity, not at the three quads in use: from 2, only quads 2 and 3
    // are left, and 2 * 6 = 12 vertices.
    draw(10, 2);
    EXPECT_EQ(target->pixel(18, 2), kBlue);
    EXPECT_EQ(renderer->getDrawnVertices(), vertices + 12);
}

TEST_P(TextureAtlasDrawTest, NothingToDrawCountsNothing) {
    const ssize_t batches = renderer->getDrawnBatches();
    draw();
    draw(3, 4);   // starts past the capacity
    draw(-2, 0);  // a negative count
    EXPECT_EQ(renderer->getDrawnBatches(), batches);
    EXPECT_EQ(target->pixel(2, 2), kClear);
}

TEST_P(TextureAtlasDrawTest, AResizedAtlasDrawsItsNewQuads) {
    ASSERT_TRUE(atlas->resizeCapacity(16));
    // Slot 15 is the last of the enlarged atlas and raises the total to 16. Slots 0 to 14 are all
    // zero and draw nothing, so the green pixel shows that the GPU buffers grew too.
    put(*atlas, solidQuad(24, 24, 28, 28, kGreenColor), 15);
    draw();
    EXPECT_EQ(target->pixel(26, 26), kGreen);
}

TEST_P(TextureAtlasDrawTest, DrawsKeepTheVertexBuffersStorage) {
    // New storage for every upload costs the driver an allocation each time.
    struct Probe : TextureAtlas {
        GLint vertexBufferSize() const {
            GLint size = 0;
            glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
            glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            return size;
        }
    };
    auto* probe = new Probe();
    ASSERT_TRUE(probe->initWithTexture(texture, 4));
    atlas->release();
    atlas = probe;  // the fixture releases it
    // The buffer should stay at the size of all four slots even when only one or two quads are
    // drawn. Storage made anew for one quad would report a quarter of this.
    const auto whole = static_cast<GLint>(4 * sizeof(V3F_C4B_T2F_Quad));
    put(*atlas, solidQuad(0, 0, 4, 4, kRedColor), 0);
    draw(1, 0);
    EXPECT_EQ(target->pixel(2, 2), kRed);
    put(*atlas, solidQuad(8, 0, 12, 4, kGreenColor), 1);
    draw();
    EXPECT_EQ(target->pixel(10, 2), kGreen);
    EXPECT_EQ(probe->vertexBufferSize(), whole);
    put(*atlas, solidQuad(0, 0, 4, 4, kBlueColor), 0);
    draw(2, 0);
    EXPECT_EQ(target->pixel(2, 2), kBlue);
    EXPECT_EQ(probe->vertexBufferSize(), whole);
}

INSTANTIATE_TEST_SUITE_P(Paths, TextureAtlasDrawTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Names the two runs in the test output by their path instead of by
                             // number.
                             return info.param ? std::string("VertexArrayObject") : std::string("Buffers");
                         });

}  // namespace
