#include "kumo/scene/nodes/TransitionFade.h"

#include "scene/SceneTestSupport.h"
#include "kumo/foundation/EventDispatcher.h"
#include "kumo/foundation/EventListenerCustom.h"
#include "kumo/scene/nodes/LayerColor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using kumo::Color3B;
using kumo::LayerColor;
using kumo::Node;
using kumo::Scene;
using kumo::TransitionFade;
using kumo::test::Journal;
using kumo::test::RecordingNode;
using kumo::test::RecordingScene;
using ::testing::ElementsAre;

// The journal lines of one name, without the name; draws only when asked for.
std::vector<std::string> callsOf(const Journal& journal, const std::string& name, bool withDraws = false) {
    std::vector<std::string> calls;
    for (const std::string& line : journal) {
        if (line.rfind(name + ".", 0) == 0 && (withDraws || line != name + ".draw")) {
            calls.push_back(line.substr(name.size() + 1));
        }
    }
    return calls;
}

class TransitionFadeTest : public kumo::test::FreshDirectorTest {
protected:
    void SetUp() override {
        kumo::test::FreshDirectorTest::SetUp();
        // A director without a view keeps its dispatcher off; this one delivers.
        director->getEventDispatcher()->setEnabled(true);
        auto* listener = kumo::EventListenerCustom::create("probe", [this](kumo::EventCustom*) { ++delivered; });
        director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    }

    // Whether an event sent now reaches its listener.
    bool eventsDelivered() {
        const int before = delivered;
        director->getEventDispatcher()->dispatchCustomEvent("probe");
        return delivered > before;
    }

    int delivered = 0;
};

// One frame of the fade as the director runs it.
struct Frame {
    int opacity;  // of the colour layer; -1 once it is gone
    bool outVisible;
    bool inVisible;
    bool eventsDelivered;
};

TEST_F(TransitionFadeTest, AFadeSwapsTheScenesBehindTheColourWithTheDispatcherOff) {
    RecordingScene* oldScene = RecordingScene::create("old", &journal);
    runScene(oldScene);
    // Made after the frames above drained the autorelease pool.
    RecordingScene* newScene = RecordingScene::create("new", &journal);
    journal.clear();
    // Both are looked at after the transition let go of them.
    oldScene->retain();
    newScene->retain();

    TransitionFade* fade = TransitionFade::create(0.5f, newScene, Color3B(255, 255, 255));
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->getInScene(), newScene);
    EXPECT_EQ(fade->getOutScene(), oldScene);
    EXPECT_EQ(fade->getFadeColor().r, 255);
    EXPECT_EQ(fade->getFadeColor().a, 0);
    director->replaceScene(fade);
    tick();
    ASSERT_EQ(director->getRunningScene(), fade);

    // The transition, not the director, exits the old scene and enters the new one.
    EXPECT_THAT(callsOf(journal, "old"), ElementsAre("onExitTransitionDidStart"));
    EXPECT_THAT(callsOf(journal, "new"), ElementsAre("onEnter"));
    EXPECT_FALSE(eventsDelivered());
    auto* layer = dynamic_cast<LayerColor*>(fade->getChildByTag(TransitionFade::FADE_LAYER_TAG));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(TransitionFade::FADE_LAYER_TAG, -86050082);
    EXPECT_EQ(layer->getLocalZOrder(), 2);
    EXPECT_EQ(layer->getDisplayedColor().g, 255);
    layer->retain();

    std::vector<Frame> frames;
    for (int i = 0; i < 40 && director->getRunningScene() == fade; ++i) {
        tick();
        frames.push_back({layer->getParent() == fade ? layer->getOpacity() : -1, oldScene->isVisible(),
                          newScene->isVisible(), eventsDelivered()});
    }
    ASSERT_EQ(director->getRunningScene(), newScene);
    layer->release();

    // The first step only starts the clock; then 1/60 s a frame over 0.25 s each way.
    const auto expected = [](int frame) {
        const float elapsed = static_cast<float>(frame) / 60.0f;
        if (elapsed <= 0.25f) {
            return static_cast<int>(255.0f * elapsed / 0.25f);
        }
        return static_cast<int>(255.0f - 255.0f * std::min(elapsed - 0.25f, 0.25f) / 0.25f);
    };
    ASSERT_GE(frames.size(), 31u);
    // The swap comes with the colour at its strongest, on the frame the first half ends:
    // 15 frames of 1/60 s, or 16 when the clock's whole microseconds add up to a little less.
    const auto swap = std::find_if(frames.begin(), frames.end(), [](const Frame& f) { return f.inVisible; });
    const auto swapFrame = static_cast<std::size_t>(swap - frames.begin());
    EXPECT_GE(swapFrame, 15u);
    EXPECT_LE(swapFrame, 16u);
    EXPECT_GE(frames[swapFrame - 1].opacity, 254);
    for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_NEAR(frames[i].opacity, expected(static_cast<int>(i)), 1);
        EXPECT_EQ(frames[i].inVisible, i >= swapFrame);
        EXPECT_EQ(frames[i].outVisible, i < swapFrame);
        EXPECT_FALSE(frames[i].eventsDelivered);
    }
    EXPECT_EQ(frames[frames.size() - 2].opacity, 0);

    // Once the new scene runs: the colour layer gone, the dispatcher on, the old scene
    // exited and cleaned, and the new one told the transition is over, without a second enter.
    EXPECT_EQ(frames.back().opacity, -1);
    EXPECT_TRUE(frames.back().eventsDelivered);
    EXPECT_THAT(callsOf(journal, "old"), ElementsAre("onExitTransitionDidStart", "onExit", "cleanup"));
    EXPECT_THAT(callsOf(journal, "new"), ElementsAre("onEnter", "onEnterTransitionDidFinish"));
    EXPECT_TRUE(newScene->isVisible());
    EXPECT_TRUE(newScene->isRunning());
    EXPECT_FALSE(oldScene->isRunning());
    oldScene->release();
    newScene->release();
}

// The director ends half way through a fade: both scenes end with the transition, and the
// incoming one is not told that a transition it never saw finish is over.
TEST_F(TransitionFadeTest, APurgeHalfWayThroughEndsBothScenes) {
    RecordingScene* oldScene = RecordingScene::create("old", &journal);
    runScene(oldScene);
    // Made after the frames above drained the autorelease pool.
    RecordingScene* newScene = RecordingScene::create("new", &journal);
    // Both are looked at after the transition let go of them.
    oldScene->retain();
    newScene->retain();
    director->replaceScene(TransitionFade::create(1.0f, newScene, Color3B(0, 0, 0)));
    for (int i = 0; i < 10; ++i) {
        tick();
    }
    ASSERT_TRUE(director->getRunningScene()->isTransitionScene());
    ASSERT_TRUE(newScene->isRunning());
    journal.clear();

    purgeDirector();

    EXPECT_THAT(callsOf(journal, "old"), ElementsAre("onExit", "cleanup"));
    EXPECT_THAT(callsOf(journal, "new"), ElementsAre("onExit", "cleanup"));
    EXPECT_FALSE(newScene->isRunning());
    oldScene->release();
    newScene->release();
}

TEST_F(TransitionFadeTest, TheScenesAreDrawnUnderTheColourOneAtATime) {
    RecordingScene* oldScene = RecordingScene::create("old", &journal);
    runScene(oldScene);
    // Made after the frames above drained the autorelease pool.
    RecordingScene* newScene = RecordingScene::create("new", &journal);
    director->replaceScene(TransitionFade::create(0.1f, newScene, Color3B(0, 0, 0)));
    journal.clear();

    std::vector<std::string> drawn;
    for (int i = 0; i < 12; ++i) {
        tick();
        const std::vector<std::string> oldDraws = callsOf(journal, "old", true);
        const std::vector<std::string> newDraws = callsOf(journal, "new", true);
        const bool oldDrew = std::count(oldDraws.begin(), oldDraws.end(), "draw") > 0;
        const bool newDrew = std::count(newDraws.begin(), newDraws.end(), "draw") > 0;
        drawn.push_back(oldDrew && newDrew ? "both" : oldDrew ? "old" : newDrew ? "new" : "none");
        journal.clear();
    }
    // Never both, never neither: the old scene until the swap, then the new one. The swap
    // comes after the frame that starts the transition, the frame that starts the fade and
    // the three frames of its first half (one more when the clock's whole microseconds add
    // up to a little less than 0.05 s).
    const auto oldFrames = std::count(drawn.begin(), drawn.end(), "old");
    EXPECT_GE(oldFrames, 4);
    EXPECT_LE(oldFrames, 5);
    std::vector<std::string> expected(drawn.size(), "new");
    std::fill_n(expected.begin(), oldFrames, "old");
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(director->getRunningScene(), newScene);
}

TEST_F(TransitionFadeTest, ChildrenAddedDuringTheFadeSeeTheTransitionUnfinished) {
    RecordingScene* oldScene = RecordingScene::create("old", &journal);
    runScene(oldScene);
    // Made after the frames above drained the autorelease pool.
    RecordingScene* newScene = RecordingScene::create("new", &journal);
    director->replaceScene(TransitionFade::create(0.2f, newScene, Color3B(0, 0, 0)));
    tick();
    tick();
    RecordingNode* child = RecordingNode::create("child", &journal);
    newScene->addChild(child);
    EXPECT_THAT(callsOf(journal, "child"), ElementsAre("onEnter"));
    for (int i = 0; i < 30 && director->getRunningScene() != newScene; ++i) {
        tick();
    }
    EXPECT_THAT(callsOf(journal, "child"), ElementsAre("onEnter", "onEnterTransitionDidFinish"));
}

TEST_F(TransitionFadeTest, AFadeWithNothingRunningStartsFromAnEmptyScene) {
    RecordingScene* target = RecordingScene::create("target", &journal);
    TransitionFade* fade = TransitionFade::create(0.1f, target, Color3B(0, 0, 0));
    ASSERT_NE(fade, nullptr);
    ASSERT_NE(fade->getOutScene(), nullptr);
    EXPECT_NE(fade->getOutScene(), target);
    EXPECT_EQ(fade->getOutScene()->getChildrenCount(), 0);

    director->runWithScene(fade);
    for (int i = 0; i < 20 && director->getRunningScene() != target; ++i) {
        tick();
    }
    EXPECT_EQ(director->getRunningScene(), target);
    EXPECT_THAT(callsOf(journal, "target"), ElementsAre("onEnter", "onEnterTransitionDidFinish"));
}

TEST_F(TransitionFadeTest, AFadeThatCannotBeMadeIsNull) {
    RecordingScene* running = RecordingScene::create("running", &journal);
    runScene(running);
    EXPECT_EQ(TransitionFade::create(1.0f, nullptr, Color3B(0, 0, 0)), nullptr);
    EXPECT_EQ(TransitionFade::create(1.0f, running, Color3B(0, 0, 0)), nullptr);
    // Nothing touched the running scene.
    EXPECT_EQ(director->getRunningScene(), running);
    EXPECT_TRUE(eventsDelivered());
}

// A transition that draws the incoming scene first.
class InSceneBelow : public kumo::TransitionScene {
public:
    static InSceneBelow* create(Scene* scene) {
        auto* transition = new InSceneBelow();
        EXPECT_TRUE(transition->initWithDuration(1.0f, scene));
        transition->autorelease();
        return transition;
    }
    void sceneOrder() override { _isInSceneOnTop = false; }
};

TEST_F(TransitionFadeTest, SceneOrderDecidesWhichSceneIsDrawnLast) {
    RecordingScene* oldScene = RecordingScene::create("old", &journal);
    runScene(oldScene);
    // Made after the frames above drained the autorelease pool.
    RecordingScene* newScene = RecordingScene::create("new", &journal);
    journal.clear();

    struct OrderCase {
        kumo::TransitionScene* transition;
        std::vector<std::string> draws;
    };
    for (const OrderCase& order : {OrderCase{TransitionFade::create(1.0f, newScene, Color3B(0, 0, 0)),
                                             {"old.draw", "new.draw"}},
                                   OrderCase{InSceneBelow::create(newScene), {"new.draw", "old.draw"}}}) {
        ASSERT_NE(order.transition, nullptr);
        EXPECT_TRUE(order.transition->isTransitionScene());
        order.transition->visit(director->getRenderer(), kumo::Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
        EXPECT_EQ(journal, order.draws);
        journal.clear();
    }
}

}  // namespace
