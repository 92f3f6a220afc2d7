/*
 * Drives the director tick by tick on a virtual clock and checks scene changes, pausing,
 * projections, matrix stacks and its dealings with the GL view. Scenes write their callbacks into
 * a journal owned by the fixture, so the order of a scene change can be compared as a list. The
 * first tick after the animation starts or restarts is skipped, which is why most tests tick once
 * more than the frames they expect. The clearing tests at the end render into a small framebuffer
 * with depth and stencil and read pixels back. A test that ends the director itself fetches a new
 * one for the fixture.
 */
#include "kumo/foundation/Director.h"

#include "TrackedRef.h"
#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/DisplayLinkDirector.h"
#include "kumo/foundation/EventCustom.h"
#include "kumo/foundation/EventDispatcher.h"
#include "kumo/foundation/EventListenerCustom.h"
#include "kumo/foundation/PoolManager.h"
#include "kumo/foundation/Scheduler.h"
#include "kumo/platform/GLView.h"
#include "kumo/platform/host/Clock.h"
#include "kumo/graphics/CustomCommand.h"
#include "kumo/graphics/GLStateCache.h"
#include "kumo/graphics/Renderer.h"
#include "kumo/platform/GLES.h"
#include "kumo/scene/actions/MoveBy.h"
#include "kumo/scene/nodes/Scene.h"
#include "support/GLTestContext.h"
#include "support/GLTestDrawing.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using kumo::Director;
using kumo::Mat4;
using MatrixStackType = kumo::Director::MatrixStackType;

// 2024-01-01T00:00:00Z: the virtual clock starts here in every test.
constexpr int64_t kStartNanoseconds = 1704067200LL * 1000000000LL;

/// A scene that writes each lifecycle call, with its name, into a shared journal.
class RecordingScene : public kumo::Scene {
public:
    // init() runs before the scene is handed out, and the pool owns it until it is next cleared.
    // The caller passes it to the director before ticking, or it would be destroyed.
    static RecordingScene* create(std::string name, std::vector<std::string>* journal, bool transition = false) {
        auto* scene = new RecordingScene(std::move(name), journal, transition);
        scene->init();
        scene->autorelease();
        return scene;
    }

    // Writes to the journal even while the scene is being destroyed, so the journal has to outlive
    // the last reference to it.
    ~RecordingScene() override { note("destroyed"); }

    // This and the callbacks below write their note before calling the base, so the journal shows
    // the order in which the director made the calls, whatever the base class does in turn.
    void onEnter() override {
        note("onEnter");
        Scene::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        note("onEnterTransitionDidFinish");
        Scene::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        note("onExitTransitionDidStart");
        Scene::onExitTransitionDidStart();
    }
    void onExit() override {
        note("onExit");
        Scene::onExit();
    }
    void cleanup() override {
        note("cleanup");
        Scene::cleanup();
    }
    void visit(kumo::Renderer* renderer, const Mat4& transform, std::uint32_t flags) override {
        ++visits;
        Scene::visit(renderer, transform, flags);
    }
    // Lets an ordinary scene pass for a transition, so the director's choice of callbacks can be
    // tested without a real transition running.
    bool isTransitionScene() const override { return _transition; }

    int visits = 0;

private:
    RecordingScene(std::string name, std::vector<std::string>* journal, bool transition)
        : _name(std::move(name)), _journal(journal), _transition(transition) {}

    void note(const char* what) { _journal->push_back(_name + "." + what); }

    std::string _name;
    // Not owned; it points at the fixture's journal, which several scenes share so that their
    // calls interleave in one list.
    std::vector<std::string>* _journal;
    bool _transition;
};

/// A GL view without a platform view: sizes from the frame, counts what the director asks.
class FakeGLView : public kumo::GLView {
public:
    // The frame size is set before the director sees the view, because the window size and the
    // projection are worked out when it is attached.
    static FakeGLView* create(float width, float height, bool ready) {
        auto* view = new FakeGLView(ready);
        view->setFrameSize(width, height);
        view->autorelease();
        return view;
    }

    bool isOpenGLReady() override { return ready; }
    void swapBuffers() override { ++swaps; }
    void setIMEKeyboardState(bool) override {}
    void pollEvents() override { ++polls; }
    void setViewPortInPoints(float, float, float, float) override { ++viewports; }
    // The counter goes up before the base call, so the view's members are not touched once the
    // base has ended it.
    void end() override {
        ++ends;
        GLView::end();
    }

    // Decides whether the director may draw through this view; a false value stands for a view
    // whose GL set-up failed.
    bool ready;
    int swaps = 0;
    int polls = 0;
    int viewports = 0;
    int ends = 0;

private:
    explicit FakeGLView(bool isReady) : ready(isReady) {}
};

/// A node that queues one custom command per draw and counts how often it runs.
class CommandNode : public kumo::Node {
public:
    static CommandNode* create() {
        auto* node = new CommandNode();
        node->init();
        node->autorelease();
        return node;
    }

    // The renderer receives the address of a member, not a copy, so the node must stay alive until
    // the frame is rendered. The count rises when the queued function runs, not when draw() is
    // called, which separates queued from executed commands.
    void draw(kumo::Renderer* renderer, const Mat4&, std::uint32_t) override {
        command.init(0.0f);
        command.func = [this] { ++executed; };
        renderer->addCommand(&command);
    }

    kumo::CustomCommand command;
    int executed = 0;
};

/// A node whose one custom command runs `onRender` when the renderer reaches it.
class DrawingNode : public kumo::Node {
public:
    static DrawingNode* create(std::function<void()> onRender) {
        auto* node = new DrawingNode();
        node->init();
        node->onRender = std::move(onRender);
        node->autorelease();
        return node;
    }

    void draw(kumo::Renderer* renderer, const Mat4&, std::uint32_t) override {
        command.init(0.0f);
        // Copied rather than moved, so the node can draw again in a later frame.
        command.func = onRender;
        renderer->addCommand(&command);
    }

    kumo::CustomCommand command;
    std::function<void()> onRender;
};

/// A framebuffer of width x height pixels with colour and a 24-bit depth, 8-bit stencil
/// buffer, as the view's, bound with the viewport on it.
class DepthStencilTarget {
public:
    // Storage and attachment calls act on whatever is bound, so each buffer is bound before it is
    // sized, and the framebuffer is bound before anything is attached. It stays bound afterwards,
    // so the tests draw into it.
    DepthStencilTarget(int width, int height) {
        glGenRenderbuffers(2, _renderbuffers.data());
        glBindRenderbuffer(GL_RENDERBUFFER, _renderbuffers[0]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, _renderbuffers[1]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, width, height);
        glGenFramebuffers(1, &_framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _renderbuffers[0]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _renderbuffers[1]);
        // The same packed buffer serves both attachments: its 24 depth bits were attached above
        // and its 8 stencil bits are attached here.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _renderbuffers[1]);
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum{GL_FRAMEBUFFER_COMPLETE});
        glViewport(0, 0, width, height);
    }
    ~DepthStencilTarget() {
        // Leaves the default framebuffer bound, rather than one about to be deleted.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &_framebuffer);
        glDeleteRenderbuffers(2, _renderbuffers.data());
    }
    // The destructor deletes the GL names, so a copy would delete them a second time.
    DepthStencilTarget(const DepthStencilTarget&) = delete;
    DepthStencilTarget& operator=(const DepthStencilTarget&) = delete;

private:
    GLuint _framebuffer = 0;
    std::array<GLuint, 2> _renderbuffers{};
};

/// Every test gets a fresh director on a virtual clock; the director is purged after it.
class DirectorTest : public ::testing::Test {
protected:
    // The purge comes first, so getInstance() creates a director with default settings instead of
    // returning one that an earlier test in the process left.
    void SetUp() override {
        purgeDirector();
        director = Director::getInstance();
        ASSERT_NE(director, nullptr);
    }

    void TearDown() override {
        // Purging can still trigger exit, cleanup and destroy notes, which is fine here because
        // the journal lives until the fixture itself is destroyed.
        purgeDirector();
        // The scenes write into this fixture's journal: none may outlive it.
        kumo::PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // The request made by end() takes effect in the next mainLoop(), hence the pair of calls.
    // Asking through getInstanceIfCreated() avoids creating a director just to end it.
    static void purgeDirector() {
        if (Director* existing = Director::getInstanceIfCreated()) {
            existing->end();
            existing->mainLoop();
        }
        ASSERT_EQ(Director::getInstanceIfCreated(), nullptr);
    }

    host::Clock& clock() { return clockScope.clock(); }

    /// One display-link tick, 1/60 s after the previous one.
    void tick() {
        // The advance has to come before the loop, which measures the time since its previous
        // reading.
        clock().advanceFraction(1, 60);
        director->mainLoop();
    }

    /// Records the director's custom events, in order, with their user data checked.
    void recordEvents(std::vector<std::string>* names) {
        // A director without a view keeps its dispatcher disabled, so without this line the tests
        // that attach none would record nothing.
        director->getEventDispatcher()->setEnabled(true);
        for (const char* name : {Director::EVENT_AFTER_UPDATE, Director::EVENT_AFTER_VISIT,
                                 Director::EVENT_AFTER_DRAW, Director::EVENT_PROJECTION_CHANGED}) {
            // The vector is held by pointer and must stay alive as long as these events can be
            // dispatched. All four names append to the same list, which is what makes their
            // relative order visible.
            auto* listener = kumo::EventListenerCustom::create(name, [this, names](kumo::EventCustom* event) {
                EXPECT_EQ(event->getUserData(), director);
                names->push_back(event->getEventName());
            });
            // A fixed priority ties the listener to no node, so it works with no scene running as
            // well.
            director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
        }
    }

    /// Counts the scheduler's steps through a per-frame update.
    void countSteps(int* steps, float* lastDelta = nullptr) {
        // The address of a fixture member serves as the target that identifies the callback. Both
        // counters are written through pointers, so they must outlive the frames run; lastDelta
        // may be null when only the number of steps matters.
        director->getScheduler()->schedulePerFrame(
            [steps, lastDelta](float dt) {
                ++*steps;
                if (lastDelta != nullptr) {
                    *lastDelta = dt;
                }
            },
            &stepTarget, 0, false);
    }

    // Constructed before SetUp() runs, so the director's first time reading is already virtual.
    host::VirtualClockScope clockScope{kStartNanoseconds};
    Director* director = nullptr;
    std::vector<std::string> journal;
    int stepTarget = 0;
};

// Elements are in storage order, column by column, so a translation sits at 12, 13 and 14 and not
// at the end of the first three rows. A tolerance of 0 demands exact equality.
void expectMatrixNear(const Mat4& actual, const float (&expected)[16], float tolerance) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual.m[i], expected[i], tolerance) << "element " << i;
    }
}

// Start-up and the frame

TEST_F(DirectorTest, StartsWithTheDefaultSettings) {
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 60);
    EXPECT_EQ(director->getProjection(), Director::Projection::_3D);
    EXPECT_FALSE(director->isDisplayStats());
    EXPECT_FALSE(director->isPaused());
    // The window size comes from the view, so it is 0 until one is attached.
    EXPECT_EQ(director->getWinSize().width, 0.0f);
    EXPECT_EQ(director->getContentScaleFactor(), 1.0f);
    EXPECT_FALSE(director->getEventDispatcher()->isEnabled());
    for (auto type : {MatrixStackType::MODELVIEW, MatrixStackType::PROJECTION, MatrixStackType::TEXTURE}) {
        EXPECT_EQ(director->getMatrixStackDepth(type), 1u);
    }
    EXPECT_EQ(Director::getInstance(), director);
    EXPECT_NE(dynamic_cast<kumo::DisplayLinkDirector*>(director), nullptr);
}

TEST_F(DirectorTest, FirstTickAfterStartSkipsTheFrameButClearsThePool) {
    int steps = 0;
    float delta = 0.0f;
    countSteps(&steps, &delta);
    auto* scene = RecordingScene::create("A", &journal);
    director->runWithScene(scene);

    // An object known only to the pool: its destruction shows that the pool was cleared during the
    // tick, although no frame was drawn.
    int destroyed = 0;
    (new kumo::test::TrackedRef(&destroyed))->autorelease();
    tick();

    EXPECT_EQ(destroyed, 1) << "the pool is cleared on a skipped frame";
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(director->getTotalFrames(), 0u);
    // The scene was handed over before the tick, but pending scenes are taken up only in a drawn
    // frame, so there is no running scene and no callback yet.
    EXPECT_EQ(director->getRunningScene(), nullptr);
    EXPECT_TRUE(journal.empty());

    tick();
    EXPECT_EQ(steps, 1);
    EXPECT_NEAR(delta, 1.0f / 60, 1e-6f);
    EXPECT_EQ(director->getTotalFrames(), 1u);
    EXPECT_EQ(director->getRunningScene(), scene);
    EXPECT_EQ(journal, (std::vector<std::string>{"A.onEnter", "A.onEnterTransitionDidFinish"}));
    EXPECT_EQ(scene->visits, 1);
}

TEST_F(DirectorTest, FrameEventsFireInOrderAndNotAfterUpdateWhilePaused) {
    std::vector<std::string> events;
    recordEvents(&events);
    director->runWithScene(RecordingScene::create("A", &journal));
    tick();
    EXPECT_TRUE(events.empty()) << "a skipped frame dispatches nothing";

    tick();
    EXPECT_EQ(events, (std::vector<std::string>{"director_after_update", "director_after_visit",
                                                "director_after_draw"}));

    director->pause();
    tick();  // skipped: pausing restarts the animation
    // Drops what the earlier, unpaused frame recorded, so the list holds the paused frame alone.
    events.clear();
    // Moves the clock by the longer paused interval, as a paused display link would. The update
    // event is missing below because the scheduler is not stepped while paused.
    clock().advanceSeconds(Director::PAUSED_ANIMATION_INTERVAL);
    director->mainLoop();
    EXPECT_EQ(events, (std::vector<std::string>{"director_after_visit", "director_after_draw"}));
}

TEST_F(DirectorTest, AfterVisitOnlyWithARunningScene) {
    std::vector<std::string> events;
    recordEvents(&events);
    // No scene is given here, so the animation has to be started by hand. The second tick draws a
    // frame that steps and draws but has no scene to visit.
    director->startAnimation();
    tick();
    tick();
    EXPECT_EQ(events, (std::vector<std::string>{"director_after_update", "director_after_draw"}));
}

TEST_F(DirectorTest, StoppedAnimationIgnoresTicks) {
    int steps = 0;
    countSteps(&steps);
    director->startAnimation();
    tick();
    director->stopAnimation();
    // These two ticks come while stopped and must neither step nor count as the skipped one. After
    // the restart the first tick is skipped and the next gives the single step expected.
    tick();
    tick();
    EXPECT_EQ(steps, 0);
    director->startAnimation();
    tick();  // skipped: the restart makes this delta 0
    tick();
    EXPECT_EQ(steps, 1);
}

TEST_F(DirectorTest, ClockSteppingBackwardsGivesAnEmptyFrame) {
    int steps = 0;
    // Starts at a value no valid frame would report, so a callback that never ran cannot pass for
    // a delta of 0.
    float delta = -1.0f;
    countSteps(&steps, &delta);
    director->startAnimation();
    tick();
    tick();
    ASSERT_EQ(steps, 1);

    // Sets the clock to 5 s before its starting point, so the difference to the last reading is
    // negative. The director must report 0 and drop the frame, which leaves the total at 1.
    clock().setVirtualTime(kStartNanoseconds - 5LL * 1000000000LL);
    director->mainLoop();
    EXPECT_EQ(director->getDeltaTime(), 0.0f);
    EXPECT_EQ(steps, 1) << "no step with a negative time";
    EXPECT_EQ(director->getTotalFrames(), 1u);

    // Time is counted again from the earlier reading.
    tick();
    // Were the old, later reading still the reference, this delta would be negative as well and
    // the step would not come.
    EXPECT_EQ(steps, 2);
    EXPECT_NEAR(delta, 1.0f / 60, 1e-6f);
}

// Scenes

TEST_F(DirectorTest, ReplaceSceneTwiceBeforeAFrameRunsOnlyTheSecond) {
    auto* a = RecordingScene::create("A", &journal);
    // The first tick is skipped and the second makes A the running scene, so what follows replaces
    // a scene that has really been entered.
    director->runWithScene(a);
    tick();
    tick();
    journal.clear();

    auto* b = RecordingScene::create("B", &journal);
    auto* c = RecordingScene::create("C", &journal);
    // The stack goes from A to B and then from B to C while A is still the running scene. B is
    // dropped before any frame, so it is cleaned up without enter or exit calls.
    director->replaceScene(b);
    director->replaceScene(c);
    EXPECT_EQ(journal, (std::vector<std::string>{"B.cleanup"})) << "B never ran: cleanup only";
    ASSERT_EQ(director->getSceneStack().size(), 1);
    EXPECT_EQ(director->getSceneStack().at(0), c);

    journal.clear();
    director->replaceScene(c);
    EXPECT_TRUE(journal.empty()) << "replacing with the pending scene does nothing";

    // A is destroyed during the switch, because earlier ticks already released the pool's
    // reference. B and C were created since the last tick, so B survives until the pool is cleared
    // at the end of this one.
    tick();
    EXPECT_EQ(journal, (std::vector<std::string>{"A.onExitTransitionDidStart", "A.onExit", "A.cleanup", "A.destroyed",
                                                 "C.onEnter", "C.onEnterTransitionDidFinish", "B.destroyed"}));
    EXPECT_EQ(director->getRunningScene(), c);
}

TEST_F(DirectorTest, ReplacingAPendingSceneThatRunsExitsIt) {
    auto* a = RecordingScene::create("A", &journal);
    director->runWithScene(a);
    tick();
    tick();
    // The running scene becomes the pending scene as well.
    director->pushScene(a);
    journal.clear();
    // The pending scene is the running one here, so it gets its exit and cleanup within this call
    // instead of in the next frame. The test makes no tick before comparing the journal.
    director->replaceScene(RecordingScene::create("C", &journal));
    EXPECT_EQ(journal, (std::vector<std::string>{"A.onExit", "A.cleanup"}));
}

TEST_F(DirectorTest, ReplaceSceneOnAnEmptyStackPushesTheScene) {
    auto* scene = RecordingScene::create("A", &journal);
    // With nothing on the stack there is no scene to replace, so the call has to work like a push.
    // The animation is started separately below, which runWithScene() does by itself.
    director->replaceScene(scene);
    ASSERT_EQ(director->getSceneStack().size(), 1);
    director->startAnimation();
    tick();
    tick();
    EXPECT_EQ(director->getRunningScene(), scene);
}

TEST_F(DirectorTest, PushAndPopSuspendAndRestoreScenes) {
    auto* a = RecordingScene::create("A", &journal);
    director->runWithScene(a);
    tick();
    tick();

    journal.clear();
    auto* b = RecordingScene::create("B", &journal);
    // The stack becomes A, B. A is left with its exit callbacks but without cleanup, and it stays
    // alive through the stack's reference so that the later pop can enter it again.
    director->pushScene(b);
    tick();
    EXPECT_EQ(journal, (std::vector<std::string>{"A.onExitTransitionDidStart", "A.onExit", "B.onEnter",
                                                 "B.onEnterTransitionDidFinish"}))
        << "a pushed-over scene is not cleaned up";
    EXPECT_EQ(director->getSceneStack().size(), 2);

    journal.clear();
    // B is leaving for good, so unlike A before it gets cleanup after its exit and is destroyed,
    // all before A is entered again.
    director->popScene();
    tick();
    EXPECT_EQ(journal, (std::vector<std::string>{"B.onExitTransitionDidStart", "B.onExit", "B.cleanup", "B.destroyed", "A.onEnter",
                                                 "A.onEnterTransitionDidFinish"}));
    EXPECT_EQ(director->getRunningScene(), a);

    journal.clear();
    // Popping the last scene ends the director, but only on the next loop. A then gets onExit and
    // cleanup without onExitTransitionDidStart, unlike a scene that gives way to another.
    director->popScene();
    EXPECT_NE(Director::getInstanceIfCreated(), nullptr) << "the purge waits for the next tick";
    director->mainLoop();
    EXPECT_EQ(Director::getInstanceIfCreated(), nullptr);
    EXPECT_EQ(journal, (std::vector<std::string>{"A.onExit", "A.cleanup", "A.destroyed"}));
    director = Director::getInstance();
}

TEST_F(DirectorTest, PopOfAPendingPushedSceneForgetsIt) {
    auto* a = RecordingScene::create("A", &journal);
    director->runWithScene(a);
    tick();
    tick();
    director->pushScene(RecordingScene::create("B", &journal));
    journal.clear();
    // B was pushed but never entered, so it gets cleanup without exit calls, and A, which never
    // left, goes on as the running scene.
    director->popScene();
    EXPECT_EQ(journal, (std::vector<std::string>{"B.cleanup"}));
    tick();
    EXPECT_EQ(director->getRunningScene(), a);
}

TEST_F(DirectorTest, TransitionScenesDriveTheCallbacksAroundThem) {
    auto* a = RecordingScene::create("A", &journal);
    director->runWithScene(a);
    tick();
    tick();

    journal.clear();
    // The flag makes T count as a transition. Exit callbacks of the scene before it are left to
    // the transition to make; T makes none, so A shows only its destruction.
    auto* transition = RecordingScene::create("T", &journal, true);
    director->replaceScene(transition);
    tick();
    EXPECT_EQ(journal, (std::vector<std::string>{"A.destroyed", "T.onEnter", "T.onEnterTransitionDidFinish"}))
        << "the old scene gets no exit callbacks from the director";

    journal.clear();
    auto* target = RecordingScene::create("C", &journal);
    // Leaving a transition is the opposite case: T gets its full exit and cleanup, while the new
    // scene gets no enter calls from the director, hence no C entry in the journal.
    director->replaceScene(target);
    tick();
    EXPECT_EQ(journal, (std::vector<std::string>{"T.onExitTransitionDidStart", "T.onExit", "T.cleanup", "T.destroyed"}))
        << "the transition has already entered the new scene";
    EXPECT_EQ(director->getRunningScene(), target);
}

// Pause and resume

TEST_F(DirectorTest, PauseRemembersTheFirstIntervalAndResumeSkipsOneFrame) {
    int steps = 0;
    countSteps(&steps);
    director->startAnimation();
    // Set to something other than the default, so that the resume below cannot pass by simply
    // falling back to 1/60.
    director->setAnimationInterval(1.0 / 30);
    tick();
    tick();
    ASSERT_EQ(steps, 1);

    director->pause();
    EXPECT_TRUE(director->isPaused());
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), Director::PAUSED_ANIMATION_INTERVAL);
    // A second pause must not store the current interval again: that is now the paused one, and
    // resume would then keep the slow rate.
    director->pause();
    tick();  // skipped: the interval change restarted the animation
    // Time passes and a frame is drawn, so the total goes from 1 to 2 while the step count stays
    // at 1.
    clock().advanceSeconds(0.25);
    director->mainLoop();
    EXPECT_EQ(steps, 1) << "paused frames do not step the scheduler";
    EXPECT_EQ(director->getTotalFrames(), 2u) << "but they are drawn";

    director->resume();
    EXPECT_FALSE(director->isPaused());
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 30) << "the first remembered interval";
    tick();
    EXPECT_EQ(steps, 1) << "the frame after resume has delta 0";
    EXPECT_EQ(director->getTotalFrames(), 2u);
    tick();
    EXPECT_EQ(steps, 2);

    // Resuming when not paused must leave the interval as it is.
    director->resume();
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 30);
}

// Projections for a 640 x 1136 window

TEST_F(DirectorTest, ThreeDimensionalProjectionForTheDesignSize) {
    // The view is not ready, so no GL context is needed. Attaching it is enough to set the window
    // size and load the default 3D projection.
    director->setOpenGLView(FakeGLView::create(640, 1136, false));
    ASSERT_EQ(director->getProjection(), Director::Projection::_3D);

    // zeye = 1136 / 1.1566; near 10; far = zeye + 568.
    const float zeye = 982.189178f;
    EXPECT_NEAR(director->getZEye(), zeye, 1e-3f);
    const float nearPlane = 10.0f;
    const float farPlane = zeye + 568.0f;  // 1550.19
    const float f = 1.7320508f;           // cot(30 degrees)
    const float aspect = 640.0f / 1136.0f;
    // Perspective times the look-at, which is a translation by (-320, -568, -zeye).
    const float p0 = f / aspect;
    // With far 1550.19 and near 10 this is 1560.19 / -1540.19 = -1.013, and p14 below is about
    // -20.13.
    const float p10 = (farPlane + nearPlane) / (nearPlane - farPlane);
    const float p14 = 2 * farPlane * nearPlane / (nearPlane - farPlane);
    // Written column by column. The last column is the projection applied to the eye's
    // translation: -320 * 3.0744 = -983.80 for x, and 982.19 * 1.013 - 20.13 = 974.81 for z.
    const float expected[16] = {p0, 0, 0, 0, 0, f, 0, 0, 0, 0, p10, -1,
                                -320 * p0, -568 * f, -zeye * p10 + p14, zeye};
    expectMatrixNear(director->getMatrix(MatrixStackType::PROJECTION), expected, 2e-3f);
    // These three check the expected values themselves against plain numbers, so a slip in the
    // formulas above cannot agree with the director unnoticed.
    EXPECT_NEAR(expected[0], 3.0743902f, 1e-5f);
    EXPECT_NEAR(expected[12], -983.8049f, 1e-2f);
    EXPECT_NEAR(expected[14], 974.810f, 1e-2f);

    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    expectMatrixNear(director->getMatrix(MatrixStackType::MODELVIEW), identity, 0.0f);
}

TEST_F(DirectorTest, TwoDimensionalProjectionForTheDesignSize) {
    std::vector<std::string> events;
    director->setOpenGLView(FakeGLView::create(640, 1136, false));
    // Listening starts after the view is attached, so the single event expected below can only
    // come from the setProjection() call.
    recordEvents(&events);
    // Something other than the identity, so the check below proves that changing the projection
    // also resets the model view.
    director->loadMatrix(MatrixStackType::MODELVIEW, Mat4(2, 0, 0, 5, 0, 2, 0, 6, 0, 0, 2, 7, 0, 0, 0, 1));

    director->setProjection(Director::Projection::_2D);
    // Maps the window to the range -1 to 1: x = 0 gives -1 and x = 640 gives 640 * 2 / 640 - 1 =
    // 1, and likewise y up to 1136. The z scale lets depths from -1024 to 1024 through.
    const float expected[16] = {2.0f / 640, 0, 0, 0, 0, 2.0f / 1136, 0, 0, 0, 0, -1.0f / 1024, 0, -1, -1, 0, 1};
    expectMatrixNear(director->getMatrix(MatrixStackType::PROJECTION), expected, 1e-7f);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    expectMatrixNear(director->getMatrix(MatrixStackType::MODELVIEW), identity, 0.0f);
    EXPECT_EQ(director->getProjection(), Director::Projection::_2D);
    EXPECT_EQ(events, (std::vector<std::string>{"director_projection_changed"}));
}

TEST_F(DirectorTest, CustomProjectionKeepsTheMatrices) {
    director->setOpenGLView(FakeGLView::create(640, 1136, false));
    // Sixteen different values, so a changed, swapped or transposed element would show.
    const Mat4 custom(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    director->loadMatrix(MatrixStackType::PROJECTION, custom);
    // With a custom projection the caller owns the matrices, so the director has to leave the one
    // loaded above in place.
    director->setProjection(Director::Projection::CUSTOM);
    const Mat4 top = director->getMatrix(MatrixStackType::PROJECTION);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(top.m[i], custom.m[i]);
    }
}

TEST_F(DirectorTest, ConvertToGLFlipsTheViewPointIntoTheWindow) {
    const kumo::Vec2 point(100, 200);
    const kumo::Vec2 unchanged = director->convertToGL(point);
    EXPECT_EQ(unchanged.x, 100.0f) << "without a view the point comes back as it was";
    EXPECT_EQ(unchanged.y, 200.0f);

    director->setOpenGLView(FakeGLView::create(640, 1136, false));
    struct Case {
        kumo::Vec2 ui;
        kumo::Vec2 gl;
    };
    // x passes through and y is counted from the other edge: 200 from the top becomes 1136 - 200 =
    // 936. The middle point maps to itself, and the corners show that the full range is covered.
    for (const Case& c : {Case{{0, 0}, {0, 1136}}, Case{{320, 568}, {320, 568}}, Case{{640, 1136}, {640, 0}},
                          Case{{100, 200}, {100, 936}}}) {
        // The 3D inverse is taken in float, near the far plane: within a point, not exact.
        for (auto [projection, tolerance] : {std::pair{Director::Projection::_3D, 1.0f},
                                             std::pair{Director::Projection::_2D, 1e-3f}}) {
            // The conversion goes through the inverse of the current projection, so each point is
            // tried under both kinds, and the answer has to be the same within its tolerance.
            director->setProjection(projection);
            const kumo::Vec2 gl = director->convertToGL(c.ui);
            EXPECT_NEAR(gl.x, c.gl.x, tolerance) << c.ui.x << "," << c.ui.y;
            EXPECT_NEAR(gl.y, c.gl.y, tolerance) << c.ui.x << "," << c.ui.y;
        }
    }
}

// Matrix stacks

TEST_F(DirectorTest, MatrixStacksPushPopLoadAndMultiply) {
    const Mat4 scale(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1);
    const Mat4 translate(1, 0, 0, 10, 0, 1, 0, 20, 0, 0, 1, 30, 0, 0, 0, 1);

    director->loadMatrix(MatrixStackType::TEXTURE, scale);
    // The push duplicates the top, so the multiplication below starts from the scale matrix and
    // changes the upper copy alone.
    director->pushMatrix(MatrixStackType::TEXTURE);
    EXPECT_EQ(director->getMatrixStackDepth(MatrixStackType::TEXTURE), 2u);
    director->multiplyMatrix(MatrixStackType::TEXTURE, translate);
    // scale * translate: the translation is applied first, then scaled.
    const float product[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 20, 60, 120, 1};
    // The arguments of a matrix are given row by row and stored by column, so the translation
    // lands at 12 to 14, scaled per axis: 2 * 10, 3 * 20 and 4 * 30.
    expectMatrixNear(director->getMatrix(MatrixStackType::TEXTURE), product, 0.0f);

    director->popMatrix(MatrixStackType::TEXTURE);
    const float scaleOnly[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1};
    expectMatrixNear(director->getMatrix(MatrixStackType::TEXTURE), scaleOnly, 0.0f);

    director->loadIdentityMatrix(MatrixStackType::TEXTURE);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    expectMatrixNear(director->getMatrix(MatrixStackType::TEXTURE), identity, 0.0f);
    // Everything above went to the texture stack, so the projection stack must still hold its
    // initial identity.
    expectMatrixNear(director->getMatrix(MatrixStackType::PROJECTION), identity, 0.0f);
}

TEST_F(DirectorTest, PoppingTheLastMatrixIsRefused) {
    const Mat4 translate(1, 0, 0, 10, 0, 1, 0, 20, 0, 0, 1, 30, 0, 0, 0, 1);
    director->loadMatrix(MatrixStackType::MODELVIEW, translate);
    // The stack holds a single matrix. Removing it would leave no top to read, so the call must
    // keep both the depth of 1 and the translation.
    director->popMatrix(MatrixStackType::MODELVIEW);
    ASSERT_EQ(director->getMatrixStackDepth(MatrixStackType::MODELVIEW), 1u);
    EXPECT_EQ(director->getMatrix(MatrixStackType::MODELVIEW).m[12], 10.0f) << "the top stays";
    // The next frame still has a stack to push on and pop from.
    director->startAnimation();
    tick();
    tick();
    EXPECT_EQ(director->getMatrixStackDepth(MatrixStackType::MODELVIEW), 1u);
}

TEST_F(DirectorTest, UnknownStackTypeChangesNothingAndReadsTheModelView) {
    // A value that is none of the three stack types.
    const auto unknown = static_cast<MatrixStackType>(7);
    const Mat4 translate(1, 0, 0, 10, 0, 1, 0, 20, 0, 0, 1, 30, 0, 0, 0, 1);
    director->loadMatrix(MatrixStackType::MODELVIEW, translate);
    director->pushMatrix(unknown);
    director->loadMatrix(unknown, Mat4::IDENTITY);
    director->popMatrix(unknown);
    for (auto type : {MatrixStackType::MODELVIEW, MatrixStackType::PROJECTION, MatrixStackType::TEXTURE}) {
        EXPECT_EQ(director->getMatrixStackDepth(type), 1u);
    }
    // The 20 is the y translation loaded into the model view above. Finding it shows both that
    // reading falls back to that stack and that loading the identity through the unknown type did
    // not reach it.
    EXPECT_EQ(director->getMatrix(unknown).m[13], 20.0f);
}

TEST_F(DirectorTest, ResetLeavesOnlyTheIdentityOnEachStack) {
    for (auto type : {MatrixStackType::MODELVIEW, MatrixStackType::PROJECTION, MatrixStackType::TEXTURE}) {
        // Each stack gets a second level with a scale of 2 on top. An m[0] of 1 after the reset
        // therefore shows that the matrices were reset and not just that the depth shrank.
        director->pushMatrix(type);
        director->loadMatrix(type, Mat4(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1));
    }
    director->resetMatrixStack();
    for (auto type : {MatrixStackType::MODELVIEW, MatrixStackType::PROJECTION, MatrixStackType::TEXTURE}) {
        EXPECT_EQ(director->getMatrixStackDepth(type), 1u);
        EXPECT_EQ(director->getMatrix(type).m[0], 1.0f);
    }
}

// GL view

TEST_F(DirectorTest, LaunchWithoutAGLViewRunsFrames) {
    auto* scene = RecordingScene::create("A", &journal);
    director->runWithScene(scene);
    for (int i = 0; i < 3; ++i) {
        tick();
    }
    // Three ticks make two frames, since the first is skipped, and the scene is visited in both
    // although nothing can be shown.
    EXPECT_EQ(director->getTotalFrames(), 2u);
    EXPECT_EQ(scene->visits, 2);
}

TEST_F(DirectorTest, FailedViewIsNeverDrawnThrough) {
    auto* view = FakeGLView::create(640, 1136, false);
    // A view that is not ready still supplies the window size and enables the event dispatcher;
    // what it must not receive are calls that need a working GL context, such as viewport changes
    // and swaps.
    director->setOpenGLView(view);
    EXPECT_EQ(director->getWinSize().width, 640.0f);
    EXPECT_EQ(director->getWinSize().height, 1136.0f);
    EXPECT_TRUE(director->getEventDispatcher()->isEnabled());

    director->runWithScene(RecordingScene::create("A", &journal));
    tick();
    tick();
    EXPECT_EQ(director->getTotalFrames(), 1u);
    EXPECT_EQ(view->polls, 1) << "input is still polled";
    EXPECT_EQ(view->swaps, 0);
    EXPECT_EQ(view->viewports, 0);
}

TEST_F(DirectorTest, ReadyViewGetsTheGLDefaultsAndIsSwappedAndEnded) {
    ASSERT_NE(kumo::test::sharedGLContext(), nullptr);
    // The state is spoiled on purpose, so the defaults checked below must have been set by the
    // director and cannot just be what the context happened to hold.
    glEnable(GL_DEPTH_TEST);
    glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
    // The calls above went straight to GL, so the cache is told to forget what it believes;
    // otherwise it could skip a change as already made.
    kumo::GL::invalidateStateCache();

    auto* view = FakeGLView::create(640, 1136, true);
    director->setOpenGLView(view);
    EXPECT_GE(view->viewports, 1);
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_FALSE);
    GLfloat clearColor[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    EXPECT_EQ(clearColor[0], 0.0f);
    EXPECT_EQ(clearColor[3], 1.0f);
    // This pair is the blending for colours already multiplied by their alpha. It is read from the
    // cache's mirror, which is what later state changes are compared with.
    EXPECT_EQ(kumo::GL::stateCacheMirror().blendSource, static_cast<GLenum>(GL_ONE));
    EXPECT_EQ(kumo::GL::stateCacheMirror().blendDestination, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
    // Keeps the view readable after the director has ended. The ticks below clear the pool, so
    // afterwards this is the one reference left.
    view->retain();

    director->startAnimation();
    tick();
    tick();
    EXPECT_EQ(view->polls, 1);
    EXPECT_EQ(view->swaps, 1);

    director->end();
    director->mainLoop();
    EXPECT_EQ(view->ends, 1);
    EXPECT_EQ(view->getReferenceCount(), 1u) << "the director gave its reference back";
    view->release();
    director = Director::getInstance();
}

TEST_F(DirectorTest, EndingBeforeTheFirstSceneRanLetsGoOfItsNodes) {
    // No tick happens before the director ends, so the scene is still pending and has never been
    // entered. The purge must clean it up all the same, or the action would go on holding its
    // node.
    auto* scene = kumo::Scene::create();
    auto* node = kumo::Node::create();
    scene->addChild(node);
    node->runAction(kumo::MoveBy::create(1.0f, kumo::Vec2(5, 0)));  // the action holds the node
    node->retain();
    director->runWithScene(scene);
    director->end();
    director->mainLoop();
    // The objects were created autoreleased, and the pool's references have to go before the count
    // says anything about the others.
    kumo::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(node->getReferenceCount(), 1u) << "only this test's own reference is left";
    node->release();
    director = Director::getInstance();
}

TEST_F(DirectorTest, QueuedCommandsRunOnlyThroughAReadyView) {
    auto* scene = kumo::Scene::create();
    auto* node = CommandNode::create();
    scene->addChild(node);
    director->runWithScene(scene);
    tick();
    tick();
    // Three ticks make two drawn frames, in which the node is visited and queues its command.
    // Nothing may run, and nothing may stay in the queue.
    tick();
    EXPECT_EQ(node->executed, 0) << "no GL view: the commands are dropped";

    ASSERT_NE(kumo::test::sharedGLContext(), nullptr);
    // Attaching a view does not restart the animation, so the next tick draws straight away. A
    // count above 1 would mean that commands from the frames without a view had been kept.
    director->setOpenGLView(FakeGLView::create(640, 1136, true));
    tick();
    EXPECT_EQ(node->executed, 1) << "only this frame's command, none kept from before";
}

TEST_F(DirectorTest, DesignResolutionChangeResizesTheWindow) {
    auto* view = FakeGLView::create(750, 1334, false);
    director->setOpenGLView(view);
    // The design size differs from the 750 x 1334 frame, so the window size shows which of the two
    // the director follows.
    view->setDesignResolutionSize(640, 1136, kumo::ResolutionPolicy::SHOW_ALL);
    EXPECT_EQ(director->getWinSize().width, 640.0f);
    EXPECT_EQ(director->getWinSize().height, 1136.0f);
    // Element 15 is the eye distance: 1136 / 1.1566 = 982.19. A projection still made for the
    // frame's height would hold 1334 / 1.1566, about 1153.4.
    EXPECT_NEAR(director->getMatrix(MatrixStackType::PROJECTION).m[15], 982.189178f, 1e-3f);
}

TEST_F(DirectorTest, WindowSizeInPixelsFollowsTheContentScale) {
    director->setOpenGLView(FakeGLView::create(320, 480, false));
    director->setContentScaleFactor(2.0f);
    EXPECT_EQ(director->getWinSizeInPixels().width, 640.0f);
    EXPECT_EQ(director->getWinSizeInPixels().height, 960.0f);
}

TEST_F(DirectorTest, GLStateCacheInvalidationResetsTheStacks) {
    director->pushMatrix(MatrixStackType::PROJECTION);
    // Forgetting the cached GL state also brings the director's matrix stacks back to one level
    // each, so a push must not be expected to survive this call.
    kumo::GL::invalidateStateCache();
    EXPECT_EQ(director->getMatrixStackDepth(MatrixStackType::PROJECTION), 1u);
}

// Clearing: a frame clears the colour buffer; depth is cleared by the first command of a
// frame that tests depth, and stencil clipping clears the bits it uses itself.

constexpr int kTargetSize = 8;
// Pixels compare as one number with red in the highest byte and alpha in the lowest, so opaque
// black is not 0.
constexpr std::uint32_t kBlack = 0x000000FF;
constexpr std::uint32_t kGreen = 0x00FF00FF;
constexpr std::uint32_t kBlue = 0x0000FFFF;
constexpr std::array<float, 4> kGreenRGBA = {0, 1, 0, 1};
constexpr std::array<float, 4> kBlueRGBA = {0, 0, 1, 1};

// Adds a real framebuffer and a plain shader to the director fixture. The window is as large as
// the target, 8 x 8, and the tests sample pixel 1 for the left half and pixel 6 for the right.
class DirectorClearTest : public DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        ASSERT_NE(kumo::test::sharedGLContext(), nullptr);
        target = std::make_unique<DepthStencilTarget>(kTargetSize, kTargetSize);
        program = kumo::test::makeSolidColorProgram();
        // Red, depth 0.25 and stencil 5 everywhere before the first frame.
        glClearColor(1, 0, 0, 1);
        // Values a cleared buffer would not have by default, so the tests can tell whether a frame
        // cleared depth or stencil or left them alone.
        glClearDepthf(0.25f);
        glClearStencil(5);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        // Puts the clear values back to GL's defaults, since a later clear uses whatever was set
        // last. The buffers keep the 0.25 and 5 just written.
        glClearDepthf(1.0f);
        glClearStencil(0);
        // The view's viewport call does nothing but count, so the viewport set by the target stays
        // in force.
        director->setOpenGLView(FakeGLView::create(kTargetSize, kTargetSize, true));
        director->startAnimation();
    }

    void TearDown() override {
        // Tests a drawing callback enabled are switched off, and the GL objects are deleted while
        // the context is still in use. The base teardown comes last, as it purges the director.
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_DEPTH_TEST);
        glDeleteProgram(program);
        target.reset();
        // The drawing went past the state cache.
        kumo::GL::invalidateStateCache();
        EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
        DirectorTest::TearDown();
    }

    /// Runs one frame whose only drawing is `onRender`.
    void frame(std::function<void()> onRender) {
        auto* scene = kumo::Scene::create();
        // The callback is captured by value, because the scene keeps it beyond this call. The
        // program is selected inside it, at the moment the renderer reaches the command, and not
        // when the scene is built.
        scene->addChild(DrawingNode::create([this, onRender] {
            glUseProgram(program);
            onRender();
        }));
        // The first call has to start a scene and spend the skipped tick. Later calls find one
        // running and replace it, so a single tick gives exactly one more frame.
        if (director->getRunningScene() == nullptr) {
            director->runWithScene(scene);
            tick();  // the first tick has no time to step
        } else {
            director->replaceScene(scene);
        }
        tick();
    }

    // The stencil clipping of a clipping container: its bit cleared with a full-screen quad,
    // set inside the shape, then only pixels with the bit set drawn.
    void clipTo(float x0, float x1, const std::array<float, 4>& colour) {
        // One bit is enough, and the mask below keeps writes to it. A stencil value of 5 becomes 4
        // when the bit is cleared and 5 again inside the shape.
        constexpr GLuint kBit = 1;
        glEnable(GL_STENCIL_TEST);
        glStencilMask(kBit);
        // With GL_NEVER all fragments fail the stencil test, so the next two quads write no colour
        // and act on the stencil through the first, on-failure operation alone: zero first, then
        // replace.
        glStencilFunc(GL_NEVER, kBit, kBit);
        glStencilOp(GL_ZERO, GL_KEEP, GL_KEEP);
        kumo::test::fillRect(program, -1, -1, 1, 1, {1, 1, 1, 1});
        glStencilOp(GL_REPLACE, GL_KEEP, GL_KEEP);
        kumo::test::fillRect(program, x0, -1, x1, 1, {1, 1, 1, 1});
        // Now the stencil is compared and not written: colour appears where the bit is 1, which is
        // between x0 and x1.
        glStencilFunc(GL_EQUAL, kBit, kBit);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        kumo::test::fillRect(program, -1, -1, 1, 1, colour);
        glDisable(GL_STENCIL_TEST);
        // The mask also limits stencil clears, so it must not stay at a single bit for whatever
        // comes next.
        glStencilMask(0xFF);
    }

    std::unique_ptr<DepthStencilTarget> target;
    GLuint program = 0;
};

TEST_F(DirectorClearTest, AFrameClearsTheColourBufferAndLeavesDepthAndStencilAlone) {
    frame([this] {
        // Left half: drawn only where the stencil still holds 5.
        glEnable(GL_STENCIL_TEST);
        // Had the frame cleared the stencil, it would hold 0 here, the comparison with 5 would
        // fail and the left half would stay black.
        glStencilFunc(GL_EQUAL, 5, 0xFF);
        kumo::test::fillRect(program, -1, -1, 0, 1, kGreenRGBA);
        glDisable(GL_STENCIL_TEST);
        // Right half, at depth 0.5: behind the 0.25 still there, in front of a cleared 1.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        // A depth of 0 in clip space becomes (0 + 1) / 2 = 0.5 in the buffer. It fails against
        // 0.25, so blue on the right would give away a depth clear.
        kumo::test::fillRect(program, 0, -1, 1, 1, kBlueRGBA, 0.0f);
        glDisable(GL_DEPTH_TEST);
    });
    EXPECT_EQ(kumo::test::readPixel(1, 4), kGreen);
    EXPECT_EQ(kumo::test::readPixel(6, 4), kBlack) << "cleared to the director's black, not drawn over";
}

TEST_F(DirectorClearTest, TheFirstDepthTestOfAFrameClearsTheDepthBufferOnce) {
    kumo::Renderer* renderer = director->getRenderer();
    const auto depthTested = [this, renderer](float x0, float x1, float depth, const std::array<float, 4>& colour) {
        // Has to come before the depth-tested drawing. The first call in a frame clears what
        // earlier frames left, and later calls in the same frame must keep what has been drawn
        // since.
        renderer->prepareDepthBuffer();
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        kumo::test::fillRect(program, x0, -1, x1, 1, colour, depth);
        glDisable(GL_DEPTH_TEST);
    };
    frame([&] {
        // Depth 0.5 passes the cleared 1 and stays; 0.6 behind it fails: no second clear.
        depthTested(-1, 1, 0.0f, kGreenRGBA);
        // A clip depth of 0.2 is stored as (0.2 + 1) / 2 = 0.6. It fails against the 0.5 that
        // green has just written; with a second clear it would pass and turn the left half blue.
        depthTested(-1, 0, 0.2f, kBlueRGBA);
    });
    EXPECT_EQ(kumo::test::readPixel(1, 4), kGreen);
    EXPECT_EQ(kumo::test::readPixel(6, 4), kGreen);
    // The next frame clears again: 0.6 is in front of a cleared buffer.
    frame([&] { depthTested(-1, 0, 0.2f, kBlueRGBA); });
    // The same quad that was hidden in the first frame now shows. The right half is black, because
    // the colour buffer was cleared and nothing was drawn there.
    EXPECT_EQ(kumo::test::readPixel(1, 4), kBlue);
    EXPECT_EQ(kumo::test::readPixel(6, 4), kBlack);
}

TEST_F(DirectorClearTest, StencilClippingNeedsNoStencilClearBetweenFrames) {
    // Clips to the left half, pixels 0 to 3, and leaves the bit set there when the frame ends.
    frame([this] { clipTo(-1, 0, kGreenRGBA); });
    EXPECT_EQ(kumo::test::readPixel(1, 4), kGreen);
    EXPECT_EQ(kumo::test::readPixel(6, 4), kBlack);
    // What the first frame left in the stencil buffer clips nothing in the second.
    frame([this] { clipTo(0, 1, kBlueRGBA); });
    // The leftover bit covers exactly this half. Blue here would mean that the full-screen quad in
    // clipTo() had not cleared it before the new shape was marked.
    EXPECT_EQ(kumo::test::readPixel(1, 4), kBlack);
    EXPECT_EQ(kumo::test::readPixel(6, 4), kBlue);
}

}  // namespace
