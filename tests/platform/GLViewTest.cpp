/*
 * Checks how a GLView turns frame pixels into design units, for viewports, scissor boxes and
 * touches, and how it holds its platform view. The policy cases set a design size on a fixed frame
 * and compare the scales, viewport and visible area that come out. The touch tests push raw finger
 * ids through the view's entry points; the events travel through the director's dispatcher to a
 * listener that writes them down as text. Director, dispatcher and GL context outlive a single
 * test, so whatever a test changes there has to be put back before the next one runs.
 */
#include "kumo/platform/GLView.h"

#include "kumo/foundation/Director.h"
#include "kumo/foundation/EventDispatcher.h"
#include "kumo/foundation/EventListenerTouchAllAtOnce.h"
#include "kumo/foundation/PoolManager.h"
#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/Touch.h"
#include "kumo/platform/GLES.h"
#include "support/GLTestContext.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kumo {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

/// A view without a platform surface: the sizes and the touch entry are what is tested.
class TestGLView : public GLView {
public:
    // Hands the only reference to the current autorelease pool, so tests use the view without
    // releasing it. Tests that check destruction call new and release themselves instead.
    static TestGLView* create(float frameWidth, float frameHeight) {
        auto* view = new TestGLView();
        view->setFrameSize(frameWidth, frameHeight);
        view->autorelease();
        return view;
    }

    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}

    using GLView::setEAGLView;
};

/// Stands in for the platform view; counts its destruction.
class FakePlatformView : public Ref {
public:
    // The counter belongs to the test and must outlive this object, because the destructor writes
    // through the pointer.
    explicit FakePlatformView(int* destroyed) : destroyedCount(destroyed) {}
    ~FakePlatformView() override { ++*destroyedCount; }

private:
    int* destroyedCount;
};

// Design resolution

struct PolicyCase {
    ResolutionPolicy policy;
    float scaleX, scaleY;
    // The design size after the policy has been applied. It differs from the requested 640 x 1136
    // where a policy recomputes one side: FIXED_HEIGHT needs 750 / 1.1742958 = 638.68 points of
    // width, rounded up to 639.
    Size design;
    Rect viewPort;
    Size visibleSize;
    // The design point at the frame's lower left corner. It is nonzero where the viewport
    // overhangs the frame: NO_BORDER hides 0.7746582 pixels on the left, and 0.7746582 / 1.1742958
    // = 0.65966797 points.
    Vec2 visibleOrigin;
};

class GLViewPolicyTest : public ::testing::TestWithParam<PolicyCase> {};

// The axis ratios are 750 / 640 = 1.171875 and 1334 / 1136 = 1.1742958. EXACT_FIT keeps both,
// NO_BORDER takes the larger and SHOW_ALL the smaller. The viewport is the scaled design size
// centred in the frame: under SHOW_ALL its height is 1136 * 1.171875 = 1331.25, which leaves (1334
// - 1331.25) / 2 = 1.375 pixels at either end.
TEST_P(GLViewPolicyTest, FitsTheDesignResolutionIntoTheFrame) {
    const PolicyCase& expected = GetParam();
    auto* view = TestGLView::create(750, 1334);
    view->setDesignResolutionSize(640, 1136, expected.policy);

    // The expected values are rounded decimals, hence an absolute margin. Above 1024 neighbouring
    // floats lie about 1.2e-4 apart, so the 1334-pixel heights still have to match exactly.
    constexpr float tolerance = 1e-4f;
    EXPECT_NEAR(view->getScaleX(), expected.scaleX, tolerance);
    EXPECT_NEAR(view->getScaleY(), expected.scaleY, tolerance);
    EXPECT_FLOAT_EQ(view->getDesignResolutionSize().width, expected.design.width);
    EXPECT_FLOAT_EQ(view->getDesignResolutionSize().height, expected.design.height);
    const Rect& viewPort = view->getViewPortRect();
    EXPECT_NEAR(viewPort.origin.x, expected.viewPort.origin.x, tolerance);
    EXPECT_NEAR(viewPort.origin.y, expected.viewPort.origin.y, tolerance);
    EXPECT_NEAR(viewPort.size.width, expected.viewPort.size.width, tolerance);
    EXPECT_NEAR(viewPort.size.height, expected.viewPort.size.height, tolerance);
    EXPECT_NEAR(view->getVisibleSize().width, expected.visibleSize.width, tolerance);
    EXPECT_NEAR(view->getVisibleSize().height, expected.visibleSize.height, tolerance);
    EXPECT_NEAR(view->getVisibleOrigin().x, expected.visibleOrigin.x, tolerance);
    EXPECT_NEAR(view->getVisibleOrigin().y, expected.visibleOrigin.y, tolerance);
    // The director's window follows the design resolution.
    EXPECT_FLOAT_EQ(Director::getInstance()->getWinSize().width, expected.design.width);
    EXPECT_FLOAT_EQ(Director::getInstance()->getWinSize().height, expected.design.height);
}

// Frame 750 x 1334 pixels, design 640 x 1136 points.
INSTANTIATE_TEST_SUITE_P(
    Policies, GLViewPolicyTest,
    ::testing::Values(
        PolicyCase{ResolutionPolicy::EXACT_FIT, 1.171875f, 1.1742958f, {640, 1136}, {0, 0, 750, 1334}, {640, 1136}, {0, 0}},
        PolicyCase{ResolutionPolicy::NO_BORDER, 1.1742958f, 1.1742958f, {640, 1136}, {-0.7746582f, 0, 751.5493f, 1334},
                   {638.68066f, 1136}, {0.65966797f, 0}},
        PolicyCase{ResolutionPolicy::SHOW_ALL, 1.171875f, 1.171875f, {640, 1136}, {0, 1.375f, 750, 1331.25f},
                   {640, 1136}, {0, 0}},
        PolicyCase{ResolutionPolicy::FIXED_HEIGHT, 1.1742958f, 1.1742958f, {639, 1136}, {-0.1875f, 0, 750.375f, 1334},
                   {639, 1136}, {0, 0}},
        PolicyCase{ResolutionPolicy::FIXED_WIDTH, 1.171875f, 1.171875f, {640, 1139},
                   {0, -0.3828125f, 750, 1334.765625f}, {640, 1139}, {0, 0}}));

TEST(GLViewTest, DesignResolutionWithAZeroSideChangesNothing) {
    auto* view = TestGLView::create(750, 1334);
    view->setDesignResolutionSize(640, 1136, ResolutionPolicy::SHOW_ALL);

    // EXACT_FIT differs from the policy already in force, so a call that was applied only in part
    // would show: the policy would change, or the vertical scale would move from 1.171875 to
    // 1.1742958.
    view->setDesignResolutionSize(0, 1136, ResolutionPolicy::EXACT_FIT);
    view->setDesignResolutionSize(640, 0, ResolutionPolicy::EXACT_FIT);

    EXPECT_EQ(view->getResolutionPolicy(), ResolutionPolicy::SHOW_ALL);
    EXPECT_TRUE(view->getDesignResolutionSize().equals(Size(640, 1136)));
    EXPECT_FLOAT_EQ(view->getScaleY(), 1.171875f);
    EXPECT_TRUE(view->getViewPortRect().equals(Rect(0, 1.375f, 750, 1331.25f)));
}

// Until a design size is set, the frame size doubles as the design size, so one point is one
// pixel.
TEST(GLViewTest, FrameSizeAloneLeavesScalesAtOne) {
    auto* view = TestGLView::create(750, 1334);
    EXPECT_TRUE(view->getFrameSize().equals(Size(750, 1334)));
    EXPECT_TRUE(view->getDesignResolutionSize().equals(Size(750, 1334)));
    EXPECT_FLOAT_EQ(view->getScaleX(), 1.0f);
    EXPECT_TRUE(view->getVisibleRect().equals(Rect(0, 0, 750, 1334)));
}

TEST(GLViewTest, PointRectanglesMapToGLBoxesInPixels) {
    // The GL calls below need a current context, so the test stops here if there is none.
    ASSERT_NE(test::sharedGLContext(), nullptr);
    auto* view = TestGLView::create(750, 1334);
    view->setDesignResolutionSize(640, 1136, ResolutionPolicy::SHOW_ALL);

    view->setViewPortInPoints(0, 0, 640, 1136);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // GL boxes hold whole pixels and the fractions are cut off, not rounded up: 1.375 becomes 1
    // and 1331.25 becomes 1331.
    EXPECT_THAT(viewport, ElementsAre(0, 1, 750, 1331));

    glEnable(GL_SCISSOR_TEST);
    view->setScissorInPoints(10, 20, 100, 50);
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    // Each value is scaled, shifted by the viewport origin and then cut: x is 10 * 1.171875 =
    // 11.72, y is 20 * 1.171875 + 1.375 = 24.81, the width is 117.19 and the height 58.59.
    EXPECT_THAT(box, ElementsAre(11, 24, 117, 58));
    EXPECT_TRUE(view->isScissorEnabled());
    // The rectangle is converted back from the whole-pixel box, so it does not return the points
    // passed in: x comes back as 11 / 1.171875 = 9.39 instead of 10.
    const Rect scissor = view->getScissorRect();
    EXPECT_NEAR(scissor.origin.x, 11 / 1.171875f, 1e-4f);
    EXPECT_NEAR(scissor.origin.y, (24 - 1.375f) / 1.171875f, 1e-4f);
    EXPECT_NEAR(scissor.size.width, 117 / 1.171875f, 1e-4f);
    EXPECT_NEAR(scissor.size.height, 58 / 1.171875f, 1e-4f);
    // The scissor test is state of the context, so leaving it on would clip drawing in later
    // tests.
    glDisable(GL_SCISSOR_TEST);
    EXPECT_FALSE(view->isScissorEnabled());
}

TEST(GLViewTest, ANegativeScissorSideBecomesAnEmptyBox) {
    ASSERT_NE(test::sharedGLContext(), nullptr);
    auto* view = TestGLView::create(640, 1136);
    // A known box to start from. GL rejects a negative width or height and keeps the old box, so
    // 1, 2, 3, 4 would still be there if the sides reached glScissor unclamped.
    glScissor(1, 2, 3, 4);

    view->setScissorInPoints(10, 20, -100, -50);

    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_THAT(box, ElementsAre(10, 20, 0, 0));
}

// Platform view ownership

TEST(GLViewTest, HoldsThePlatformViewOnceAndGivesItBackOnce) {
    int destroyed = 0;
    auto* platformView = new FakePlatformView(&destroyed);
    {
        // Created without the pool, so that release() destroys the view at a known moment.
        auto* view = new TestGLView();
        view->setEAGLView(platformView);
        EXPECT_EQ(platformView->getReferenceCount(), 2u);
        EXPECT_TRUE(view->isOpenGLReady());

        // end() gives back the view's reference to the platform view but leaves the view itself
        // alive; its own release follows below.
        view->end();
        EXPECT_EQ(platformView->getReferenceCount(), 1u);
        EXPECT_FALSE(view->isOpenGLReady());
        view->release();  // must not give the platform view back a second time
    }
    EXPECT_EQ(destroyed, 0);

    auto* view = new TestGLView();
    view->setEAGLView(platformView);
    // The test lets go first, which leaves the second view as the sole owner. The count can then
    // reach 1 only through that view's destructor.
    platformView->release();
    view->release();  // the destructor gives back what end() did not
    EXPECT_EQ(destroyed, 1);
}

// Touch entry

/// The director draws through the test's view; an all-at-once listener records each event.
class GLViewTouchTest : public ::testing::Test {
protected:
    void SetUp() override {
        director = Director::getInstance();
        view = TestGLView::create(750, 1334);
        view->setDesignResolutionSize(640, 1136, ResolutionPolicy::SHOW_ALL);
        director->setOpenGLView(view);
        dispatcher = director->getEventDispatcher();
        // The dispatcher is shared by the process; TearDown restores this setting.
        wasEnabled = dispatcher->isEnabled();
        dispatcher->setEnabled(true);

        listener = EventListenerTouchAllAtOnce::create();
        // Builds one recorder per phase, giving texts such as "began 0 1". The numbers are touch
        // ids, which are slots counted from 0, not the finger ids passed in. The phase is kept as
        // a bare pointer, so it has to be a string literal.
        auto recordAll = [this](const char* phase) {
            return [this, phase](const std::vector<Touch*>& touches, Event*) {
                std::string text = phase;
                for (Touch* touch : touches) {
                    text += " " + std::to_string(touch->getID());
                }
                events.push_back(text);
                lastTouches = touches;
            };
        };
        listener->onTouchesBegan = recordAll("began");
        listener->onTouchesMoved = recordAll("moved");
        listener->onTouchesEnded = recordAll("ended");
        listener->onTouchesCancelled = recordAll("cancelled");
        dispatcher->addEventListenerWithFixedPriority(listener, -1);
    }

    void TearDown() override {
        // Fingers a failed test left down would hold slots for the tests after it.
        std::vector<intptr_t> ids;
        // The range covers the finger ids used in this file; a test with an id of 100 or more
        // would escape the cleanup. Ids that are not down are skipped, so sending them all does no
        // harm.
        for (intptr_t id = 1; id < 100; ++id) {
            ids.push_back(id);
        }
        // Has to run while the view is still at hand, because the cancel goes through it.
        cancel(ids);

        // The recorders capture this fixture, so the listener must be gone before the fixture is
        // destroyed.
        dispatcher->removeEventListener(listener);
        director->setOpenGLView(nullptr);
        dispatcher->setEnabled(wasEnabled);
        // Comes after the director has let go of the view, and drops the pool's reference to it
        // now instead of carrying it into the next test.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    void begin(std::vector<intptr_t> ids, float x = 0, float y = 0) { send(&GLViewProtocol::handleTouchesBegin, ids, x, y); }
    void move(std::vector<intptr_t> ids, float x = 0, float y = 0) { send(&GLViewProtocol::handleTouchesMove, ids, x, y); }
    void end(std::vector<intptr_t> ids, float x = 0, float y = 0) { send(&GLViewProtocol::handleTouchesEnd, ids, x, y); }
    void cancel(std::vector<intptr_t> ids) { send(&GLViewProtocol::handleTouchesCancel, ids, 0, 0); }

    // Calls one of the four entry points with parallel arrays of equal length. All fingers of a
    // call share one position. The ids come as a non-const reference because the entry points take
    // a mutable array.
    void send(void (GLViewProtocol::*entry)(int, intptr_t[], float[], float[]), std::vector<intptr_t>& ids, float x,
              float y) {
        std::vector<float> xs(ids.size(), x);
        std::vector<float> ys(ids.size(), y);
        (view->*entry)(static_cast<int>(ids.size()), ids.data(), xs.data(), ys.data());
    }

    // Swapping empties the log, so each expectation sees just the events since the previous call.
    std::vector<std::string> takeEvents() {
        std::vector<std::string> taken;
        taken.swap(events);
        return taken;
    }

    Director* director = nullptr;
    TestGLView* view = nullptr;
    EventDispatcher* dispatcher = nullptr;
    bool wasEnabled = false;
    EventListenerTouchAllAtOnce* listener = nullptr;
    std::vector<std::string> events;
    // Borrowed pointers from the latest event. A touch is released once its end has been
    // delivered, so retain it first if it is needed after that.
    std::vector<Touch*> lastTouches;
};

TEST_F(GLViewTouchTest, SixFingersShareFiveSlots) {
    begin({11, 12, 13, 14, 15, 16});
    EXPECT_THAT(takeEvents(), ElementsAre("began 0 1 2 3 4"));

    // The sixth finger stays ignored for its whole life.
    move({11, 12, 13, 14, 15, 16});
    EXPECT_THAT(takeEvents(), ElementsAre("moved 0 1 2 3 4"));

    end({12});
    // Finger 12 has just freed slot 1. Finger 17 comes first in the array and takes it, which
    // leaves none for 16.
    begin({17, 16});
    EXPECT_THAT(takeEvents(), ElementsAre("ended 1", "began 1"));

    end({11, 13, 14, 15, 16, 17});
    // The order follows the ids in the call, not the slots: 17 sits in slot 1 but is listed last,
    // and 16 never had a slot.
    EXPECT_THAT(takeEvents(), ElementsAre("ended 0 2 3 4 1"));

    // All slots free again: the lowest comes first.
    begin({18});
    end({18});
    EXPECT_THAT(takeEvents(), ElementsAre("began 0", "ended 0"));
}

TEST_F(GLViewTouchTest, UnknownFingersAreSkippedAndTheOthersStillEnd) {
    begin({21, 22});
    takeEvents();

    // The unknown id stands first, so a loop that stopped at it would leave finger 21 down.
    end({99, 21});
    EXPECT_THAT(takeEvents(), ElementsAre("ended 0"));

    cancel({98, 22, 97});
    EXPECT_THAT(takeEvents(), ElementsAre("cancelled 1"));

    // Nothing left down: moves, ends and cancels of unknown fingers deliver nothing.
    move({21, 22});
    end({21, 22});
    EXPECT_THAT(takeEvents(), IsEmpty());
}

TEST_F(GLViewTouchTest, AFingerAlreadyDownIsNotBegunTwice) {
    begin({31});
    begin({31});
    // The repeated finger drops out of the event while the new one in the same call still begins.
    begin({31, 32});
    EXPECT_THAT(takeEvents(), ElementsAre("began 0", "began 1"));
    end({31, 32});
}

TEST_F(GLViewTouchTest, EndedTouchesAreReleasedAfterTheirDelivery) {
    begin({41});
    Touch* touch = lastTouches.at(0);
    // Keeps the touch readable after its end, and accounts for one of the two references counted
    // during delivery.
    touch->retain();
    unsigned int countDuringEnd = 0;
    // Captures a local by reference although the listener lives on until TearDown. That holds
    // because TearDown sends cancels, which do not reach this callback.
    listener->onTouchesEnded = [&](const std::vector<Touch*>& touches, Event*) {
        countDuringEnd = touches.at(0)->getReferenceCount();
    };

    end({41});

    EXPECT_EQ(countDuringEnd, 2u);
    // Only the test's reference is left as soon as end returns. A touch merely handed to the pool
    // would still count 2 here.
    EXPECT_EQ(touch->getReferenceCount(), 1u);
    touch->release();
}

TEST_F(GLViewTouchTest, PositionsArriveInDesignUnitsAndLocationsInSceneUnits) {
    // Under SHOW_ALL the viewport starts 1.375 pixels down and scales by 1.171875.
    begin({51}, 375, 667);
    Touch* touch = lastTouches.at(0);
    EXPECT_TRUE(touch->getLocationInView().equals(Vec2(320, 568)));
    EXPECT_TRUE(touch->getStartLocationInView().equals(Vec2(320, 568)));
    EXPECT_TRUE(touch->getPreviousLocationInView().equals(Vec2(0, 0)));

    // 117.1875 pixels are exactly 100 design units, so x goes from 320 to 420.
    move({51}, 375 + 117.1875f, 300);
    ASSERT_EQ(lastTouches.at(0), touch);
    EXPECT_TRUE(touch->getPreviousLocationInView().equals(Vec2(320, 568)));
    EXPECT_TRUE(touch->getStartLocationInView().equals(Vec2(320, 568)));

    // The scene's y axis points up from the bottom of the 1136-point window. The 2D
    // projection maps the window plane exactly; the 3D one shrinks it slightly.
    const Director::Projection previousProjection = director->getProjection();
    director->setProjection(Director::Projection::_2D);
    constexpr float tolerance = 0.01f;
    EXPECT_NEAR(touch->getLocation().x, 420.0f, tolerance);
    EXPECT_NEAR(touch->getLocation().y, 1136.0f - (300.0f - 1.375f) / 1.171875f, tolerance);
    EXPECT_NEAR(touch->getPreviousLocation().x, 320.0f, tolerance);
    EXPECT_NEAR(touch->getPreviousLocation().y, 568.0f, tolerance);
    EXPECT_NEAR(touch->getStartLocation().y, 568.0f, tolerance);
    EXPECT_NEAR(touch->getDelta().x, 100.0f, tolerance);
    // Positive because the finger moved up the screen: 568 - 254.83 = 313.17.
    EXPECT_NEAR(touch->getDelta().y, 568.0f - (300.0f - 1.375f) / 1.171875f, tolerance);
    // The projection belongs to the shared director, so later tests need the old one back.
    director->setProjection(previousProjection);
    end({51});
}

}  // namespace
}  // namespace kumo
