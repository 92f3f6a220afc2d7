// The director's statistics display drawn through a real renderer into an offscreen target
// whose pixels are the window's points, on a virtual clock.

#include "kumo/foundation/Director.h"

#include "graphics/RenderTarget.h"
#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/PoolManager.h"
#include "kumo/graphics/Renderer.h"
#include "kumo/graphics/Texture2D.h"
#include "kumo/graphics/TextureCache.h"
#include "kumo/platform/GLES.h"
#include "kumo/platform/GLView.h"
#include "kumo/platform/host/Clock.h"
#include "kumo/scene/text/LabelAtlas.h"
#include "kumo/scene/nodes/Scene.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using kumo::Director;
using kumo::LabelAtlas;

// 2024-01-01T00:00:00Z: the virtual clock starts here in every test.
constexpr int64_t kStartNanoseconds = 1704067200LL * 1000000000LL;

// Labels of at most 15 cells take 180 of the 192 columns, and three lines of 22 take 66 of the 96
// rows. The strip on the right and the area above stay free, so stray drawing can be detected
// there.
constexpr int kWidth = 192;
constexpr int kHeight = 96;
// Label lines are 22 points apart; each cell is 12 x 32.
constexpr int kLineSpacing = 22;
// Columns in the ink checks are counted in these cells: character n of a label covers x from 12n
// up to 12n + 12.
constexpr int kCellWidth = 12;

/// A ready GL view over the current context: the viewport stays the offscreen target's.
class OffscreenGLView : public kumo::GLView {
public:
    // The view comes back autoreleased, so it lives on only if the director takes its own
    // reference before the pool is next cleared.
    static OffscreenGLView* create(float width, float height) {
        auto* view = new OffscreenGLView();
        view->setFrameSize(width, height);
        view->autorelease();
        return view;
    }

    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
    void pollEvents() override {}
    void setViewPortInPoints(float, float, float, float) override {}
};

// The longest use is nine characters of text and a number of up to 20 digits, which fits in 32
// bytes with the terminator.
std::string format(const char* pattern, unsigned long value) {
    char text[32];
    std::snprintf(text, sizeof(text), pattern, value);
    return text;
}

void expectAt(const kumo::Node* node, float x, float y) {
    EXPECT_EQ(node->getPosition().x, x);
    EXPECT_EQ(node->getPosition().y, y);
}

class DirectorStatsTest : public ::testing::Test {
protected:
    // The context is checked first because both the render target and a ready view lead to GL
    // calls. The director is purged before a new one is fetched, so no labels, scene or counters
    // carry over from another test.
    void SetUp() override {
        ASSERT_NE(kumo::test::sharedGLContext(), nullptr);
        purgeDirector();
        target = std::make_unique<kumo::test::RenderTarget>(kWidth, kHeight);
        director = Director::getInstance();
        ASSERT_NE(director, nullptr);
        director->setOpenGLView(OffscreenGLView::create(kWidth, kHeight));
        // Points map to the target's pixels one to one.
        director->setProjection(Director::Projection::_2D);
        // The scene is only pending after this call; it starts running in the first frame that is
        // really drawn.
        director->runWithScene(kumo::Scene::create());
    }

    // The director and the pooled objects go while the context and the target still exist, since
    // releasing them can involve GL objects. The error flag is read before the target goes, so it
    // reflects the test and the purge.
    void TearDown() override {
        purgeDirector();
        kumo::PoolManager::getInstance()->getCurrentPool()->clear();
        EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
        target.reset();
        kumo::test::releaseSharedProgramStates();
    }

    // end() only requests the purge and the following mainLoop() carries it out, so both calls are
    // needed before the instance is gone. With no director nothing happens, and none is created by
    // asking.
    static void purgeDirector() {
        if (Director* existing = Director::getInstanceIfCreated()) {
            existing->end();
            existing->mainLoop();
        }
        ASSERT_EQ(Director::getInstanceIfCreated(), nullptr);
    }

    /// One display-link tick, 1/60 s after the previous one.
    void tick() {
        // The clock moves first: mainLoop() takes its delta from the current time, and without the
        // advance that delta would be 0.
        clockScope.clock().advanceFraction(1, 60);
        director->mainLoop();
    }

    /// The first tick after the animation starts is skipped; then `frames` drawn frames.
    void drawFrames(int frames) {
        // A total of 0 means no frame has been drawn yet, so one extra tick is spent on the
        // skipped one. drawFrames(5) on a fresh director makes 6 ticks and 5 frames; a following
        // drawFrames(2) makes exactly 2 ticks.
        if (director->getTotalFrames() == 0) {
            tick();
        }
        for (int i = 0; i < frames; ++i) {
            tick();
        }
    }

    /// Pixels of the target with any colour in them, in the rectangle [x0, x1) x [y0, y1).
    int inkIn(int x0, int y0, int x1, int y1) const {
        // The whole target is read whatever the rectangle, four bytes per pixel. Row 0 is the
        // bottom row, as in the labels' own coordinates, so y needs no flipping.
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        int ink = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                // Pixel (1, 1) starts at byte (1 * 192 + 1) * 4 = 772. Alpha at offset + 3 is not
                // looked at, because the cleared background is opaque black and would count as
                // ink.
                const std::size_t offset = (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4;
                if (pixels[offset] != 0 || pixels[offset + 1] != 0 || pixels[offset + 2] != 0) {
                    ++ink;
                }
            }
        }
        return ink;
    }

    // As a fixture member it is in place before SetUp() creates the director and lasts until after
    // TearDown(), so no delta mixes real and virtual time.
    host::VirtualClockScope clockScope{kStartNanoseconds};
    std::unique_ptr<kumo::test::RenderTarget> target;
    Director* director = nullptr;
};

TEST_F(DirectorStatsTest, ReadyViewGetsThreeLabelsOverTheMadeCharacterMap) {
    LabelAtlas* fps = director->getFPSLabel();
    LabelAtlas* calls = director->getDrawnBatchesLabel();
    LabelAtlas* verts = director->getDrawnVerticesLabel();
    ASSERT_NE(fps, nullptr);
    ASSERT_NE(calls, nullptr);
    ASSERT_NE(verts, nullptr);
    EXPECT_EQ(fps->getString(), "00.0");
    EXPECT_EQ(calls->getString(), "000");
    EXPECT_EQ(verts->getString(), "00000");

    kumo::Texture2D* texture = director->getTextureCache()->getTextureForKey(Director::STATS_TEXTURE_KEY);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(fps->getTexture(), texture);
    EXPECT_EQ(texture->getPixelFormat(), kumo::Texture2D::PixelFormat::RGBA4444);
    EXPECT_EQ(texture->getPixelsHigh(), 32);
    EXPECT_EQ(texture->getPixelsWide() % kCellWidth, 0);
    // The distance from '.' to 'v' is 72, so more than 72 cells are needed for 'v' to have one: at
    // least 73 * 12 = 876 pixels.
    EXPECT_GT(texture->getPixelsWide() / kCellWidth, 'v' - '.') << "the strip reaches the last letter";
    EXPECT_NE(kumo::Texture2D::getDefaultAlphaPixelFormat(), kumo::Texture2D::PixelFormat::RGBA4444)
        << "the default pixel format is restored";

    EXPECT_TRUE(fps->isIgnoreContentScaleFactor());
    EXPECT_EQ(fps->getItemWidth(), 12);
    EXPECT_EQ(fps->getItemHeight(), 32);
    expectAt(fps, 0.0f, 0.0f);
    expectAt(calls, 0.0f, 22.0f);
    expectAt(verts, 0.0f, 44.0f);
}

TEST_F(DirectorStatsTest, LabelsShowTheFrameRateAfterATenthOfASecondAndTheCounts) {
    director->setDisplayStats(true);
    // Five frames add up to 0.083 s and seven to 0.117 s, on either side of the 0.1 s limit. The
    // check avoids six frames, which land right on it, where float rounding would decide. 7 /
    // 0.117 s gives the 60.0 expected below.
    drawFrames(5);
    EXPECT_EQ(director->getFPSLabel()->getString(), "00.0") << "less than 0.1 s accumulated";
    EXPECT_EQ(director->getDrawnBatchesLabel()->getString().rfind("GL calls:", 0), 0u);
    EXPECT_EQ(director->getDrawnVerticesLabel()->getString().rfind("GL verts:", 0), 0u);

    drawFrames(2);
    EXPECT_EQ(director->getFPSLabel()->getString(), "60.0 / 0.000")
        << "7 frames of 1/60 s; the virtual clock stands still within a frame";

    // The texts keep their lengths now, so the counts of the last frame are the ones shown.
    drawFrames(2);
    // The labels are part of what they count. "60.0 / 0.000" has 12 characters, and the other two
    // have 9 of text plus a field of 6, so 42 quads of 6 indices make 252.
    const auto batches = static_cast<unsigned long>(director->getRenderer()->getDrawnBatches());
    const auto vertices = static_cast<unsigned long>(director->getRenderer()->getDrawnVertices());
    EXPECT_GT(batches, 0u);
    EXPECT_EQ(director->getDrawnBatchesLabel()->getString(), format("GL calls:%6lu", batches));
    EXPECT_EQ(director->getDrawnVerticesLabel()->getString(), format("GL verts:%6lu", vertices));
    // One quad, six indices, per character of the three labels.
    EXPECT_EQ(vertices, 6u * (12u + 15u + 15u));
}

TEST_F(DirectorStatsTest, InkAppearsInTheBottomLeftCornerOnly) {
    director->setDisplayStats(true);
    drawFrames(10);

    // Each label's glyphs sit in the lower part of its line.
    for (int line = 0; line < 3; ++line) {
        const int y = line * kLineSpacing;
        EXPECT_GT(inkIn(0, y, 15 * kCellWidth, y + kLineSpacing), 50) << "line " << line;
    }
    // This is the one spare column of cells, x from 180 to 192, over the full height.
    EXPECT_EQ(inkIn(15 * kCellWidth, 0, kWidth, kHeight), 0) << "right of the labels";
    EXPECT_EQ(inkIn(0, 3 * kLineSpacing, kWidth, kHeight), 0) << "above the labels";

    // "GL calls:     N": the blanks between the colon and the count show nothing.
    const std::string calls = director->getDrawnBatchesLabel()->getString();
    ASSERT_EQ(calls.size(), 15u);
    // Five blanks mean the count has a single digit, in cell 14. The blank cells 9 to 13 cover x
    // from 108 to 168 and the digit covers 168 to 180, in the second line, y from 22 to 44.
    ASSERT_EQ(calls.substr(9, 5), "     ");
    EXPECT_EQ(inkIn(9 * kCellWidth, kLineSpacing, 14 * kCellWidth, 2 * kLineSpacing), 0);
    EXPECT_GT(inkIn(14 * kCellWidth, kLineSpacing, 15 * kCellWidth, 2 * kLineSpacing), 0) << "the count";
}

TEST_F(DirectorStatsTest, TurnedOffDrawsNothing) {
    director->setDisplayStats(true);
    drawFrames(3);
    EXPECT_GT(inkIn(0, 0, kWidth, kHeight), 0);

    director->setDisplayStats(false);
    // Taken after switching off, so any later difference would come from a refresh in the ten
    // frames that follow.
    const std::string shown = director->getDrawnVerticesLabel()->getString();
    drawFrames(10);
    EXPECT_EQ(inkIn(0, 0, kWidth, kHeight), 0);
    EXPECT_EQ(director->getDrawnVerticesLabel()->getString(), shown) << "not refreshed while off";
    // The scene is empty, so without the labels nothing adds vertices.
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 0);
}

TEST_F(DirectorStatsTest, ContentScaleRebuildsTheLabelsAtHalfSize) {
    // Only the director's reference stays once the pool lets the new labels go.
    kumo::PoolManager::getInstance()->getCurrentPool()->clear();
    LabelAtlas* before = director->getFPSLabel();
    // Keeps the old label alive to be inspected after the rebuild. With the pool's share already
    // gone, the count is this reference plus the director's, and must fall to 1.
    before->retain();
    director->setContentScaleFactor(2.0f);
    EXPECT_EQ(before->getReferenceCount(), 1u) << "the director let the old label go";
    before->release();

    ASSERT_NE(director->getFPSLabel(), nullptr);
    EXPECT_FLOAT_EQ(director->getFPSLabel()->getScale(), 0.5f);
    // The positions halve with the scale: 22 / 2 = 11 for the second line and 44 / 2 = 22 for the
    // third. The text is back at its initial zeros because these are new labels.
    expectAt(director->getDrawnBatchesLabel(), 0.0f, 11.0f);
    expectAt(director->getDrawnVerticesLabel(), 0.0f, 22.0f);
    EXPECT_EQ(director->getDrawnBatchesLabel()->getString(), "000");
    director->setContentScaleFactor(1.0f);
}

TEST_F(DirectorStatsTest, WithoutAViewThereAreNoLabels) {
    // SetUp() has already attached a view, so this test needs another director that never had one.
    // The fixture's pointer must follow, because tick() and drawFrames() work through it.
    purgeDirector();
    director = Director::getInstance();
    EXPECT_EQ(director->getFPSLabel(), nullptr) << "no view yet";
    director->setDisplayStats(true);
    director->runWithScene(kumo::Scene::create());
    drawFrames(3);
    EXPECT_EQ(director->getTotalFrames(), 3u);
}

TEST_F(DirectorStatsTest, PurgeReleasesTheLabels) {
    director->setDisplayStats(true);
    drawFrames(3);
    std::vector<LabelAtlas*> labels = {director->getFPSLabel(), director->getDrawnBatchesLabel(),
                                       director->getDrawnVerticesLabel()};
    for (LabelAtlas* label : labels) {
        // The extra reference lets the labels outlive the purge, so their counts can still be
        // read. The ticks before have cleared the pool, which leaves the director as the other
        // holder.
        label->retain();
    }
    purgeDirector();
    for (LabelAtlas* label : labels) {
        EXPECT_EQ(label->getReferenceCount(), 1u);
        label->release();
    }
    // The purge ended the instance the fixture pointed to; this gives the member a live one again.
    director = Director::getInstance();
}

}  // namespace
