/*
 * Drives the GL view from the platform's side and checks what reaches the engine: surface sizes
 * and formats, presented frames, typed text, keyboard frames, touches and reference counts.
 * makeScreen builds the usual chain of screen, window, GL view and the director's view around it;
 * the tests then feed the shared text input or touch input and read the results from an Editor, a
 * touch listener or CountingGLView. Sizes pass through three units: points on the screen, pixels
 * in the surface and design units in the engine.
 */
#include "kumo/platform/ios/KMEAGLView.h"

#include "PlatformFixture.h"

#include "kumo/foundation/EventDispatcher.h"
#include "kumo/foundation/EventListenerTouchOneByOne.h"
#include "kumo/foundation/IMEDelegate.h"
#include "kumo/foundation/Touch.h"
#include "kumo/platform/GLView.h"
#include "kumo/platform/host/GLContext.h"
#include "kumo/platform/host/InterfaceOrientation.h"
#include "kumo/platform/host/Surface.h"
#include "kumo/platform/ios/KMWindow.h"
#include "kumo/scene/nodes/Node.h"
#include "kumo/scene/nodes/Scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kumo {
namespace {

// The GL view of these tests: it counts the touches each report brings, then handles them.
class CountingGLView : public GLView {
public:
    // Sized in the pixels of the platform view, not in points, and returned autoreleased, so it
    // lives on only while something retains it.
    static CountingGLView* createWithEAGLView(KMEAGLView* eaglView) {
        auto* view = new CountingGLView();
        view->setEAGLView(eaglView);
        view->setFrameSize(static_cast<float>(eaglView->getWidth()), static_cast<float>(eaglView->getHeight()));
        view->autorelease();
        return view;
    }
    void handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]) override {
        // One entry is added per report, holding its touch count; the base class then does the
        // real work, so listeners still fire.
        began.push_back(num);
        GLView::handleTouchesBegin(num, ids, xs, ys);
    }
    void handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]) override {
        ended.push_back(num);
        GLView::handleTouchesEnd(num, ids, xs, ys);
    }
    std::vector<int> began;
    std::vector<int> ended;
};

// A text field's stand-in: it takes the keyboard and records what reaches it.
class Editor : public IMEDelegate {
public:
    std::vector<std::string> log;
    std::vector<IMEKeyboardNotificationInfo> shows;

protected:
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    void insertText(const char* text, std::size_t len) override { log.push_back("insert " + std::string(text, len)); }
    void deleteBackward() override { log.push_back("delete"); }
    // Both notices go into one list, so a keyboard that comes up once leaves two entries: will
    // show first, did show second.
    void keyboardWillShow(IMEKeyboardNotificationInfo& info) override { shows.push_back(info); }
    void keyboardDidShow(IMEKeyboardNotificationInfo& info) override { shows.push_back(info); }
};

class KMEAGLViewTest : public test::PlatformFixture {
protected:
    void TearDown() override {
        // Tests that make their view directly leave the window null; otherwise this release
        // balances the retain in makeScreen and comes before the base fixture's own clean-up.
        if (window != nullptr) {
            window->release();
        }
        test::PlatformFixture::TearDown();
    }

    // A window over the screen with a full-screen GL view in it, laid out, and the
    // director's GL view around it.
    KMEAGLView* makeScreen(double width, double height, double scale, CountingGLView** glViewOut = nullptr) {
        // Size and scale come first because the view takes its scale factor from the screen, and
        // its pixel size is worked out from that.
        host::Screen::main().setSize(width, height);
        host::Screen::main().setScale(scale);
        window = KMWindow::windowWithFrame(CGRectMake(0, 0, width, height));
        window->retain();
        KMEAGLView* view = KMEAGLView::viewWithFrame(window->bounds(), kEAGLColorFormatRGBA8, GL_DEPTH24_STENCIL8_OES,
                                                     false, nullptr, false, 0);
        EXPECT_NE(view, nullptr) << host::GLContext::lastError();
        // A function that returns a value cannot use ASSERT_NE, so the failure is recorded above
        // and null returned; each caller has to check for it.
        if (view == nullptr) {
            return nullptr;
        }
        window->addSubview(view);
        window->makeKeyAndVisible();
        CountingGLView* glView = CountingGLView::createWithEAGLView(view);
        director->setOpenGLView(glView);
        if (glViewOut != nullptr) {
            *glViewOut = glView;
        }
        return view;
    }

    KMWindow* window = nullptr;
};

// The fraction of a point is cut before scaling: 320.7 becomes 320, times 2 is 640, whereas
// scaling first would give 641. The height goes from 568.4 to 568 to 1136 in the same way.
TEST_F(KMEAGLViewTest, SurfaceIsWholePointsTimesTheScreensScale) {
    host::Screen::main().setScale(2);
    KMEAGLView* view = KMEAGLView::viewWithFrame(CGRectMake(0, 0, 320.7, 568.4));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->contentScaleFactor(), 2);
    EXPECT_EQ(view->getWidth(), 640);
    EXPECT_EQ(view->getHeight(), 1136);
    view->layoutIfNeeded();
    EXPECT_EQ(view->layer()->width(), 640);
    EXPECT_EQ(view->surfaceSize().width, 640);
    EXPECT_EQ(view->surfaceSize().height, 1136);
}

TEST_F(KMEAGLViewTest, ColourFormatNamesConvertToGLFormats) {
    KMEAGLView* view = KMEAGLView::viewWithFrame(CGRectMake(0, 0, 8, 8));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->pixelFormat(), kEAGLColorFormatRGB565);
    EXPECT_EQ(view->layer()->colorFormat(), host::ColorFormat::RGB565);
    EXPECT_EQ(view->convertPixelFormat("EAGLColorFormat565"), static_cast<GLuint>(GL_RGB565));
    EXPECT_EQ(view->convertPixelFormat("EAGLColorFormatRGBA8"), static_cast<GLuint>(GL_RGBA8_OES));
    // A name that is not recognised falls back to RGBA8 and is not an error.
    EXPECT_EQ(view->convertPixelFormat("anything else"), static_cast<GLuint>(GL_RGBA8_OES));
}

TEST_F(KMEAGLViewTest, SwapBuffersShowsTheFrameInTheLayer) {
    KMEAGLView* view = makeScreen(32, 16, 1);
    ASSERT_NE(view, nullptr);
    host::GLContext::setCurrent(view->context());
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    director->getOpenGLView()->swapBuffers();
    EXPECT_EQ(view->layer()->presentCount(), 1u);
    // Pixels read as RGBA with red in the top byte, so opaque red is 0xFF0000FF; (31, 15) is the
    // last pixel of the 32 x 16 frame.
    EXPECT_EQ(view->layer()->presentedFrame().pixel(31, 15), 0xFF0000FFu);
}

TEST_F(KMEAGLViewTest, TakesTheKeyboardOnlyWhenAskedExplicitly) {
    KMEAGLView* view = makeScreen(320, 568, 1);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->canBecomeFirstResponder());
    director->getOpenGLView()->setIMEKeyboardState(true);
    EXPECT_TRUE(view->isFirstResponder());
    EXPECT_EQ(host::TextInput::shared().firstResponder(), view);
    EXPECT_TRUE(view->isKeyboardShown());
    // The caret rectangle follows the keyboard: it has a position while the keyboard is shown and
    // no width once it is hidden.
    EXPECT_NE(view->caretRectForPosition().origin.y, 0);
    director->getOpenGLView()->setIMEKeyboardState(false);
    EXPECT_FALSE(view->isFirstResponder());
    EXPECT_FALSE(view->isKeyboardShown());
    EXPECT_EQ(view->caretRectForPosition().size.width, 0);
    EXPECT_FALSE(view->canBecomeFirstResponder());
}

TEST_F(KMEAGLViewTest, TypedAndComposedTextReachTheAttachedEditor) {
    KMEAGLView* view = makeScreen(320, 568, 1);
    ASSERT_NE(view, nullptr);
    Editor editor;
    ASSERT_TRUE(editor.attachWithIME());
    view->becomeFirstResponder();
    host::TextInput& keyboard = host::TextInput::shared();
    keyboard.insertText("ab");
    keyboard.setMarkedText("に");
    keyboard.setMarkedText("にほ");
    keyboard.unmarkText();  // the composition arrives once, as it stands
    keyboard.setMarkedText("x");
    keyboard.insertText("y");  // a direct insertion drops the composition
    // Nothing is left to unmark here, since inserting y dropped x, so the log gets no entry for
    // it.
    keyboard.unmarkText();
    keyboard.deleteBackward();
    EXPECT_EQ(editor.log, (std::vector<std::string>{"insert ab", "insert にほ", "insert y", "delete"}));
}

class KMEAGLViewScaleTest : public KMEAGLViewTest, public ::testing::WithParamInterface<double> {};

// Screen and design size are both 320 x 568, so a design unit equals a point at each scale. The
// engine measures y from the bottom: the shown keyboard, 216 high with its top at 352, gives 568 -
// 352 - 216 = 0, and the hidden one, with its top at 568, gives -216.
TEST_P(KMEAGLViewScaleTest, KeyboardFramesReachEditorsInDesignPointsAtAnyScale) {
    const double scale = GetParam();
    KMEAGLView* view = makeScreen(320, 568, scale);
    ASSERT_NE(view, nullptr);
    director->getOpenGLView()->setDesignResolutionSize(320, 568, ResolutionPolicy::EXACT_FIT);
    // The editor is not attached here, and the keyboard frames still reach it.
    Editor editor;
    view->becomeFirstResponder();
    ASSERT_EQ(editor.shows.size(), 2u);  // will show, did show
    for (const IMEKeyboardNotificationInfo& info : editor.shows) {
        EXPECT_TRUE(info.end.equals(Rect(0, 0, 320, 216))) << info.end.origin.y << " " << info.end.size.width;
        EXPECT_TRUE(info.begin.equals(Rect(0, -216, 320, 216))) << info.begin.origin.y;
        EXPECT_FLOAT_EQ(info.duration, 0.25f);
    }
}

// Touches come in as screen pixels. At scale 3 the point (100, 200) is sent as (300, 600) and must
// come back as (100, 200) in the view, while getLocation counts y from the bottom: 1136 - 200 =
// 936.
TEST_P(KMEAGLViewScaleTest, TouchesReachANodeListenerInDesignUnits) {
    const auto scale = static_cast<float>(GetParam());
    ASSERT_NE(makeScreen(640, 1136, scale), nullptr);
    director->getOpenGLView()->setDesignResolutionSize(640, 1136, ResolutionPolicy::FIXED_WIDTH);
    Scene* scene = Scene::create();
    Node* target = Node::create();
    scene->addChild(target);
    std::vector<Vec2> locations;
    std::vector<Vec2> inView;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](Touch* touch, Event*) {
        locations.push_back(touch->getLocation());
        inView.push_back(touch->getLocationInView());
        // The touch is claimed so that its move and end are reported too.
        return true;
    };
    listener->onTouchMoved = [&](Touch* touch, Event*) { locations.push_back(touch->getLocation()); };
    listener->onTouchEnded = [&](Touch* touch, Event*) { locations.push_back(touch->getLocation()); };
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, target);
    director->runWithScene(scene);
    KMDirectorCaller::sharedDirectorCaller()->startMainLoop();
    // The first refresh after a start is skipped, so it takes a second one to bring the scene in.
    host::RunLoop::main().refresh();
    host::RunLoop::main().refresh();  // the scene has entered
    ASSERT_TRUE(target->isRunning());

    host::TouchInput& touches = host::TouchInput::shared();
    touches.deliver(host::TouchPhase::Began, {{7, 100 * scale, 200 * scale}});
    touches.deliver(host::TouchPhase::Moved, {{7, 150 * scale, 300 * scale}});
    touches.deliver(host::TouchPhase::Ended, {{7, 150 * scale, 300 * scale}});
    ASSERT_EQ(locations.size(), 3u);
    EXPECT_TRUE(inView[0].equals(Vec2(100, 200)));
    // The director's flip through the 3D projection is good to within a point.
    EXPECT_NEAR(locations[0].x, 100, 1);
    EXPECT_NEAR(locations[0].y, 1136 - 200, 1);
    EXPECT_NEAR(locations[1].x, 150, 1);
    EXPECT_NEAR(locations[1].y, 1136 - 300, 1);
}

INSTANTIATE_TEST_SUITE_P(Scales, KMEAGLViewScaleTest, ::testing::Values(1.0, 2.0, 3.0));

struct OrientationCase {
    int orientation;
    Rect end;  // the shown keyboard, from (0, 352, 320, 216) on a 320 x 568 screen
};

class KMEAGLViewOrientationTest : public KMEAGLViewTest, public ::testing::WithParamInterface<OrientationCase> {
protected:
    void TearDown() override {
        // The orientation outlives the test, so it goes back to portrait for the tests that
        // follow.
        host::InterfaceOrientation::setStatusBarOrientation(host::InterfaceOrientation::kPortrait);
        KMEAGLViewTest::TearDown();
    }
};

TEST_P(KMEAGLViewOrientationTest, KeyboardFramesFollowTheStatusBarsOrientation) {
    host::InterfaceOrientation::setStatusBarOrientation(GetParam().orientation);
    KMEAGLView* view = makeScreen(320, 568, 1);
    ASSERT_NE(view, nullptr);
    director->getOpenGLView()->setDesignResolutionSize(320, 568, ResolutionPolicy::EXACT_FIT);
    Editor editor;
    view->becomeFirstResponder();
    ASSERT_EQ(editor.shows.size(), 2u);
    const Rect& end = editor.shows[1].end;
    EXPECT_TRUE(end.equals(GetParam().end))
        << end.origin.x << ", " << end.origin.y << ", " << end.size.width << ", " << end.size.height;
}

// From (0, 352, 320, 216), orientation 1 turns y round to 568 - 352 - 216 = 0. Orientations 3 and
// 4 swap x with y and width with height, giving (352, 0, 216, 320). An unknown value such as 9
// leaves the frame as it came and does not fail.
INSTANTIATE_TEST_SUITE_P(Orientations, KMEAGLViewOrientationTest,
                         ::testing::Values(OrientationCase{1, Rect(0, 0, 320, 216)},
                                           OrientationCase{2, Rect(0, 352, 320, 216)},
                                           OrientationCase{3, Rect(352, 0, 216, 320)},
                                           OrientationCase{4, Rect(352, 0, 216, 320)},
                                           OrientationCase{9, Rect(0, 352, 320, 216)}));

TEST_F(KMEAGLViewTest, AReportOfMoreTouchesThanTheArraysHoldIsCutToThem) {
    CountingGLView* glView = nullptr;
    ASSERT_NE(makeScreen(320, 568, 1, &glView), nullptr);
    std::vector<host::TouchEvent> twelve;
    for (int i = 0; i < 12; ++i) {
        twelve.push_back({100 + i, static_cast<float>(i), 0});
    }
    host::TouchInput::shared().deliver(host::TouchPhase::Began, twelve);
    host::TouchInput::shared().deliver(host::TouchPhase::Ended, twelve);
    // One entry equal to the limit shows that the surplus touches are dropped and not sent in a
    // second report. The limit has to stay below twelve for the test to mean anything.
    EXPECT_EQ(glView->began, (std::vector<int>{KMEAGLView::kMaxTouchesPerReport}));
    EXPECT_EQ(glView->ended, (std::vector<int>{KMEAGLView::kMaxTouchesPerReport}));
}

TEST_F(KMEAGLViewTest, TouchesAreInTheViewsPixelsWhenItIsNotAtTheOrigin) {
    CountingGLView* glView = nullptr;
    KMEAGLView* view = makeScreen(320, 568, 2, &glView);
    ASSERT_NE(view, nullptr);
    std::vector<Vec2> points;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](Touch* touch, Event*) {
        points.push_back(touch->getLocationInView());
        return true;
    };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, -1);
    // The touch at screen pixel (40, 80) is point (20, 40) at scale 2; less the frame's origin of
    // (10, 20) it is (10, 20) in the view.
    view->setFrame(CGRectMake(10, 20, 320, 568));
    // A view point of (10, 20) at scale 2 reaches the GL view as pixel (20, 40).
    host::TouchInput::shared().deliver(host::TouchPhase::Began, {{1, 40, 80}});
    ASSERT_EQ(points.size(), 1u);
    EXPECT_TRUE(points[0].equals(Vec2(20, 40)));
    // The listener refers to points, a local of this test, so it must not outlive it.
    director->getEventDispatcher()->removeEventListener(listener);
}

TEST_F(KMEAGLViewTest, TheGLViewHoldsOneReferenceAndEndGivesItBackAndLeavesTheWindow) {
    KMEAGLView* view = makeScreen(64, 64, 1);
    ASSERT_NE(view, nullptr);
    // This extra reference keeps the view alive for the checks after end. The count is compared by
    // difference, so other holders do not matter.
    view->retain();  // watched past the end
    const unsigned held = view->getReferenceCount();
    GLView* glView = director->getOpenGLView();
    EXPECT_FLOAT_EQ(glView->getContentScaleFactor(), 1);
    KMDirectorCaller::sharedDirectorCaller()->startMainLoop();
    glView->end();
    EXPECT_FALSE(glView->isOpenGLReady());
    EXPECT_EQ(view->superview(), nullptr);
    EXPECT_EQ(view->getReferenceCount(), held - 2);  // the window's and the GL view's
    // Ending the GL view also stops the main loop, which removes the display link.
    EXPECT_EQ(host::RunLoop::main().displayLinkCount(), 0u);
    view->release();
}

TEST_F(KMEAGLViewTest, CreateMakesAFullScreenViewAndNullPlatformViewsAreRefused) {
    host::Screen::main().setSize(160, 284);
    host::Screen::main().setScale(2);
    GLView* glView = GLView::create("My Game");
    ASSERT_NE(glView, nullptr);
    EXPECT_TRUE(glView->isOpenGLReady());
    // The frame is in pixels: 160 x 284 points at scale 2 make 320 x 568.
    EXPECT_TRUE(glView->getFrameSize().equals(Size(320, 568)));
    EXPECT_FLOAT_EQ(glView->getContentScaleFactor(), 2);
    auto* eaglView = dynamic_cast<KMEAGLView*>(glView->getEAGLView());
    ASSERT_NE(eaglView, nullptr);
    EXPECT_TRUE(eaglView->isMultipleTouchEnabled());
    EXPECT_EQ(eaglView->depthFormat(), static_cast<GLuint>(GL_DEPTH24_STENCIL8_OES));
    EXPECT_EQ(GLView::createWithEAGLView(nullptr), nullptr);
}

}  // namespace
}  // namespace kumo
