/*
 * Checks that layers receive touch, keyboard and accelerometer input according to their switches,
 * their place in the scene and their draw order. A recording layer writes each callback into the
 * fixture's journal. Tests set layers up under the running scene, tick a frame, send events
 * through the director's dispatcher and compare the journal. Touches are sent as whole gestures,
 * so the journal also shows which layer kept receiving a touch after claiming it.
 */
#include "kumo/scene/nodes/Layer.h"

#include "scene/SceneTestSupport.h"
#include "kumo/foundation/Acceleration.h"
#include "kumo/foundation/EventAcceleration.h"
#include "kumo/foundation/EventDispatcher.h"
#include "kumo/foundation/EventKeyboard.h"
#include "kumo/foundation/EventTouch.h"
#include "kumo/foundation/Rect.h"
#include "kumo/foundation/Touch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kumo::Event;
using kumo::EventTouch;
using kumo::Layer;
using kumo::Touch;
using kumo::Vec2;
using kumo::test::Journal;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

/// A layer that writes its input into a journal. It claims a touch that falls inside its
/// content rectangle, or every touch when it has no size.
class InputLayer : public Layer {
public:
    static InputLayer* create(const std::string& name, Journal* journal) {
        auto* layer = new InputLayer(name, journal);
        layer->init();
        layer->autorelease();
        return layer;
    }

    // The location is converted into the layer's own space, so the test against a rectangle at the
    // origin holds wherever the layer or its parents are placed. The return value is the claim,
    // and a layer that returns false gets no further events for that touch.
    bool onTouchBegan(Touch* touch, Event*) override {
        const Vec2 local = convertToNodeSpace(touch->getLocation());
        const bool inside = kumo::Rect(0, 0, _contentSize.width, _contentSize.height).containsPoint(local);
        // The attempt is recorded even when it is refused, which lets a test see the order in
        // which layers were asked and not merely who won.
        note("began", inside ? " claimed" : "");
        return inside;
    }
    void onTouchMoved(Touch*, Event*) override { note("moved"); }
    void onTouchEnded(Touch*, Event*) override { note("ended"); }
    void onTouchCancelled(Touch*, Event*) override { note("cancelled"); }
    // This serves the all-at-once mode. The moved and ended counterparts are not overridden, so a
    // whole gesture in that mode leaves one entry.
    void onTouchesBegan(const std::vector<Touch*>& touches, Event*) override {
        note("touchesBegan", " " + std::to_string(touches.size()));
    }
    void onKeyPressed(kumo::EventKeyboard::KeyCode, Event*) override { note("keyPressed"); }
    void onKeyReleased(kumo::EventKeyboard::KeyCode, Event*) override { note("keyReleased"); }
    void onAcceleration(kumo::Acceleration*, Event*) override { note("acceleration"); }

private:
    InputLayer(std::string name, Journal* journal) : _label(std::move(name)), _journal(journal) {}
    void note(const char* what, const std::string& extra = "") { _journal->push_back(_label + " " + what + extra); }

    std::string _label;
    Journal* _journal;
};

class LayerTest : public kumo::test::FreshDirectorTest {
protected:
    // The base setup has to come first, since the director used below is its work. The window size
    // is set before any layer is created because a layer takes its default size from it.
    void SetUp() override {
        FreshDirectorTest::SetUp();
        director->updateWinSizeInPoints(kumo::Size(320, 480));
        director->getEventDispatcher()->setEnabled(true);
        scene = kumo::Scene::create();
        runScene(scene);
    }

    // The layer is returned detached, and a test has to add it to the scene before it can hear
    // anything.
    InputLayer* touchLayer(const std::string& name, bool swallows = true) {
        InputLayer* layer = InputLayer::create(name, &journal);
        layer->setTouchMode(Touch::DispatchMode::ONE_BY_ONE);
        layer->setSwallowsTouches(swallows);
        layer->setTouchEnabled(true);
        return layer;
    }

    /// One finger's whole gesture at (x, y), in scene coordinates.
    void tap(float x, float y) {
        // The journal is cleared on each tap, so expectations cover this gesture alone and nothing
        // from setup.
        journal.clear();
        // One touch object serves all three phases, which lets the dispatcher match the later
        // phases to the layer that claimed the first. It is reference counted, so it is created on
        // the heap and released at the end.
        auto* touch = new Touch();
        touch->setTouchInfo(0, x, y);
        for (auto code : {EventTouch::EventCode::BEGAN, EventTouch::EventCode::MOVED, EventTouch::EventCode::ENDED}) {
            EventTouch event;
            event.setEventCode(code);
            event.setTouches({touch});
            director->getEventDispatcher()->dispatchEvent(&event);
        }
        touch->release();
    }

    kumo::Scene* scene = nullptr;
};

TEST_F(LayerTest, IgnoresItsAnchorAndCoversTheWindow) {
    Layer* layer = Layer::create();
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(layer->getAnchorPoint().x, 0.5f);
    // The anchor is still the centre but is ignored for placement. If it counted, the 320 by 480
    // box would start at (-160, -240) and not at the origin.
    const kumo::Rect box = layer->getBoundingBox();
    EXPECT_EQ(box.origin.x, 0.0f);
    EXPECT_EQ(box.origin.y, 0.0f);
    EXPECT_EQ(box.size.width, 320.0f);
    EXPECT_EQ(box.size.height, 480.0f);
    layer->setTag(3);
    EXPECT_EQ(layer->getDescription(), "<Layer | Tag = 3>");
    EXPECT_EQ(layer->getTouchMode(), Touch::DispatchMode::ALL_AT_ONCE);
    EXPECT_TRUE(layer->isSwallowsTouches());
}

TEST_F(LayerTest, FrontMostLayerIsAskedFirstAndSwallowsWhatItClaims) {
    InputLayer* back = touchLayer("back");
    InputLayer* front = touchLayer("front");
    InputLayer* inner = touchLayer("inner");  // inside front, drawn behind it
    front->setContentSize(kumo::Size(100, 100));
    front->setPosition(50, 50);
    inner->setContentSize(kumo::Size(100, 100));
    front->addChild(inner, -1);
    scene->addChild(back);
    scene->addChild(front, 1);
    tick();

    // In front's own space this is (10, 10), inside its 100 by 100 area. Neither inner nor back
    // leaves an entry, so swallowing keeps them from being asked at all.
    tap(60, 60);  // inside front: it claims and swallows
    EXPECT_THAT(journal, ElementsAre("front began claimed", "front moved", "front ended"));

    // In front's space this is (-40, -40), which also misses inner, since inner sits at front's
    // origin with the same size. The entries show the front to back order, with a child of
    // negative z asked after its parent.
    tap(10, 10);  // outside front and inner: back, behind both, takes it
    EXPECT_THAT(journal, ElementsAre("front began", "inner began", "back began claimed", "back moved", "back ended"));
}

TEST_F(LayerTest, ALayerThatDoesNotSwallowLetsTheNextOneClaimToo) {
    InputLayer* back = touchLayer("back");
    InputLayer* front = touchLayer("front", false);
    scene->addChild(back);
    scene->addChild(front);
    tick();

    tap(5, 5);
    // Both layers own the touch, so each phase goes to front and then to back before the next
    // phase starts.
    EXPECT_THAT(journal, ElementsAre("front began claimed", "back began claimed", "front moved", "back moved",
                                     "front ended", "back ended"));

    // The listener is already registered at this point, and the change must reach it without touch
    // being switched off and on.
    front->setSwallowsTouches(true);
    tap(5, 5);
    EXPECT_THAT(journal, ElementsAre("front began claimed", "front moved", "front ended"));
}

TEST_F(LayerTest, TouchListenerFollowsEnablingAndTheMode) {
    InputLayer* layer = InputLayer::create("layer", &journal);
    scene->addChild(layer);
    layer->setTouchEnabled(true);
    layer->setTouchEnabled(true);  // one listener, not two
    tick();
    tap(1, 1);
    // Two listeners would have produced two entries here, which is how the repeated enabling above
    // is checked.
    EXPECT_THAT(journal, ElementsAre("layer touchesBegan 1")) << "all at once by default";

    // Touch stays enabled while the mode changes, so the old listener has to be replaced. If it
    // were kept as well, touchesBegan would appear beside the single touch entries.
    layer->setTouchMode(Touch::DispatchMode::ONE_BY_ONE);
    tap(1, 1);
    EXPECT_THAT(journal, ElementsAre("layer began claimed", "layer moved", "layer ended"));

    layer->setTouchEnabled(false);
    tap(1, 1);
    EXPECT_THAT(journal, IsEmpty());
}

TEST_F(LayerTest, PlainLayerClaimsEveryTouchThatReachesIt) {
    Layer* plain = Layer::create();
    plain->setTouchMode(Touch::DispatchMode::ONE_BY_ONE);
    plain->setTouchEnabled(true);
    InputLayer* below = touchLayer("below");
    scene->addChild(below);
    scene->addChild(plain);
    tick();

    tap(1000, 1000);  // far outside everything
    // The layer below records even the touches it refuses, so an empty journal means it was never
    // asked. The plain layer therefore claims by default without looking at its bounds.
    EXPECT_THAT(journal, IsEmpty()) << "the plain layer in front took it";
}

TEST_F(LayerTest, LayerOutsideTheRunningSceneHearsNothing) {
    // Touch is enabled before the layer has a parent. That choice must be remembered and take
    // effect once the layer joins the running scene, with no second call.
    InputLayer* layer = touchLayer("layer");
    tap(1, 1);
    EXPECT_THAT(journal, IsEmpty());

    scene->addChild(layer);
    tick();
    tap(1, 1);
    EXPECT_THAT(journal, ElementsAre("layer began claimed", "layer moved", "layer ended"));

    layer->removeFromParentAndCleanup(false);
}

TEST_F(LayerTest, KeyboardAndAccelerometerListenersFollowTheirSwitches) {
    InputLayer* layer = InputLayer::create("layer", &journal);
    scene->addChild(layer);
    // Keypad and keyboard are two names for one switch: turning on the first is read back through
    // the second, and the reverse is checked further down.
    layer->setKeypadEnabled(true);
    EXPECT_TRUE(layer->isKeyboardEnabled());
    layer->setAccelerometerEnabled(true);
    layer->setAccelerometerInterval(0.1);
    tick();

    // Sends one event of each kind and returns a copy of what was recorded, so the same burst can
    // be compared before and after the switches are turned off.
    auto send = [this] {
        journal.clear();
        kumo::EventKeyboard pressed(kumo::EventKeyboard::KeyCode::KEY_BACK, true);
        kumo::EventKeyboard released(kumo::EventKeyboard::KeyCode::KEY_BACK, false);
        kumo::EventAcceleration shaken{kumo::Acceleration()};
        director->getEventDispatcher()->dispatchEvent(&pressed);
        director->getEventDispatcher()->dispatchEvent(&released);
        director->getEventDispatcher()->dispatchEvent(&shaken);
        return journal;
    };
    EXPECT_THAT(send(), ElementsAre("layer keyPressed", "layer keyReleased", "layer acceleration"));

    layer->setKeyboardEnabled(false);
    layer->setAccelerometerEnabled(false);
    EXPECT_FALSE(layer->isKeypadEnabled());
    EXPECT_THAT(send(), IsEmpty());
}

}  // namespace
