/*
 * Checks how the shared director caller turns an animation interval into a display link on the
 * main run loop, and how each refresh of that loop drives the director. Starting the loop or
 * setting an interval replaces the link, a refresh makes the GL view's context current and runs
 * the director, and stopping or destroying the caller removes the link. The caller, the run loop
 * and the current GL context are shared state, so the order of starts and refreshes within a test
 * decides the frame counts.
 */
#include "kumo/platform/ios/KMDirectorCaller.h"

#include "PlatformFixture.h"

#include "kumo/platform/Application.h"
#include "kumo/platform/GLView.h"
#include "kumo/platform/host/DisplayLink.h"
#include "kumo/platform/host/GLContext.h"
#include "kumo/platform/host/Surface.h"
#include "kumo/platform/ios/KMEAGLView.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>

namespace kumo {
namespace {

class KMDirectorCallerTest : public test::PlatformFixture {};

struct IntervalCase {
    double seconds;
    int refreshes;
};

class KMDirectorCallerIntervalTest : public test::PlatformFixture, public ::testing::WithParamInterface<IntervalCase> {};

TEST_P(KMDirectorCallerIntervalTest, TheAnimationIntervalBecomesWholeRefreshes) {
    KMDirectorCaller* caller = KMDirectorCaller::sharedDirectorCaller();
    caller->setAnimationInterval(GetParam().seconds);
    EXPECT_EQ(caller->interval(), GetParam().refreshes);
    ASSERT_NE(caller->displayLink(), nullptr);
    EXPECT_EQ(caller->displayLink()->frameInterval(), GetParam().refreshes);
    EXPECT_EQ(caller->displayLink()->runLoop(), &host::RunLoop::main());
}

// A refresh is 1/60 s: 0.25 s gives 0.25 * 60 = 15 refreshes, and 0.02 s gives 1.2, which becomes
// 1.
INSTANTIATE_TEST_SUITE_P(Intervals, KMDirectorCallerIntervalTest,
                         ::testing::Values(IntervalCase{1.0 / 60, 1}, IntervalCase{1.0 / 30, 2},
                                           IntervalCase{0.25, 15}, IntervalCase{0.02, 1},
                                           // No interval is shorter than one refresh, and none overflows.
                                           IntervalCase{0, 1}, IntervalCase{-1, 1},
                                           IntervalCase{std::numeric_limits<double>::quiet_NaN(), 1},
                                           IntervalCase{1e300, INT_MAX}));

TEST_F(KMDirectorCallerTest, EachStartReplacesTheDisplayLink) {
    KMDirectorCaller* caller = KMDirectorCaller::sharedDirectorCaller();
    EXPECT_EQ(caller->interval(), 1);
    caller->startMainLoop();
    ASSERT_NE(caller->displayLink(), nullptr);
    // Held here, the old link stays alive to be looked at once it is replaced.
    const std::shared_ptr<host::DisplayLink> first = caller->displayLink()->shared_from_this();
    // The unary plus turns each lambda into a plain function pointer; without it the two would
    // have different types and could not share one list.
    for (auto restart : {+[](KMDirectorCaller* c) { c->startMainLoop(); },
                         +[](KMDirectorCaller* c) { c->setAnimationInterval(0.25); }}) {
        // Holding the old link also keeps its address in use, so a new link cannot land at the
        // same place and upset the pointer comparison below.
        const std::shared_ptr<host::DisplayLink> before = caller->displayLink()->shared_from_this();
        restart(caller);
        ASSERT_NE(caller->displayLink(), nullptr);
        EXPECT_NE(caller->displayLink(), before.get());
        EXPECT_FALSE(before->isValid()) << "the old link is stopped for good";
        EXPECT_EQ(before->runLoop(), nullptr);
        EXPECT_TRUE(caller->displayLink()->isValid());
        EXPECT_EQ(caller->displayLink()->runLoop(), &host::RunLoop::main());
        EXPECT_EQ(host::RunLoop::main().displayLinkCount(), 1u);
    }
    EXPECT_EQ(caller->displayLink()->frameInterval(), 15);
    EXPECT_FALSE(first->isValid());
    caller->stopMainLoop();
    EXPECT_EQ(caller->displayLink(), nullptr);
    EXPECT_EQ(host::RunLoop::main().displayLinkCount(), 0u);
}

TEST_F(KMDirectorCallerTest, ATickWithoutAGLViewIsSkipped) {
    director->startAnimation();
    KMDirectorCaller::sharedDirectorCaller()->startMainLoop();
    // More than one refresh is needed, since the first frame after a start is skipped even with a
    // view.
    for (int i = 0; i < 3; ++i) {
        host::RunLoop::main().refresh();
    }
    EXPECT_EQ(director->getTotalFrames(), 0u);
}

TEST_F(KMDirectorCallerTest, TicksMakeTheViewsContextCurrentAndRunTheDirector) {
    KMEAGLView* eaglView = KMEAGLView::viewWithFrame(CGRectMake(0, 0, 64, 32), kEAGLColorFormatRGBA8);
    ASSERT_NE(eaglView, nullptr);
    eaglView->layoutIfNeeded();
    director->setOpenGLView(GLView::createWithEAGLView(eaglView));
    director->startAnimation();
    KMDirectorCaller::sharedDirectorCaller()->startMainLoop();

    // Cleared so that the check after the first refresh proves the tick itself set the context,
    // even for a skipped frame.
    host::GLContext::setCurrent(nullptr);
    host::RunLoop::main().refresh();  // the first frame after a start is skipped
    EXPECT_EQ(host::GLContext::getCurrent(), eaglView->context());
    host::RunLoop::main().refresh();
    host::RunLoop::main().refresh();
    // Three refreshes less the skipped first one leave two frames, each presented once.
    EXPECT_EQ(director->getTotalFrames(), 2u);
    EXPECT_EQ(eaglView->layer()->presentCount(), 2u);
}

// An application object that only launches.
class LaunchingApplication : public Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

// Without a direct call to the caller, the director's interval of 0.25 s arrives as 15 refreshes
// and starts the link. While the animation is stopped a new interval is held back, so the caller
// stays at 15 until startAnimation hands over 1/60 s as 1.
TEST_F(KMDirectorCallerTest, EveryStartOfTheDirectorsAnimationHandsTheIntervalToTheDisplayLink) {
    LaunchingApplication application;
    director->setAnimationInterval(0.25);
    KMDirectorCaller* caller = KMDirectorCaller::sharedDirectorCaller();
    EXPECT_EQ(caller->interval(), 15);
    host::DisplayLink* first = caller->displayLink();
    ASSERT_NE(first, nullptr);
    director->stopAnimation();  // the display link keeps running
    EXPECT_EQ(caller->displayLink(), first);
    director->setAnimationInterval(1.0 / 60);  // stopped: only stored
    EXPECT_EQ(caller->interval(), 15);
    director->startAnimation();
    EXPECT_EQ(caller->interval(), 1);
    EXPECT_EQ(host::RunLoop::main().displayLinkCount(), 1u);
}

TEST_F(KMDirectorCallerTest, DestroyStopsTheSharedCaller) {
    KMDirectorCaller::sharedDirectorCaller()->startMainLoop();
    KMDirectorCaller::destroy();
    EXPECT_EQ(host::RunLoop::main().displayLinkCount(), 0u);
    // After destroy the shared caller can be asked for again and has the starting interval of 1.
    EXPECT_EQ(KMDirectorCaller::sharedDirectorCaller()->interval(), 1);
}

}  // namespace
}  // namespace kumo
