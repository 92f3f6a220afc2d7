/*
 * Checks how an event dispatcher orders, delivers, cancels and releases its listeners, using
 * listeners that write a short text into a shared list whenever they are called. Each fixture test
 * builds listeners with helper functions, registers them by fixed priority or by node, sends a
 * touch or custom event, and compares the recorded texts with the expected sequence. Delivery is
 * synchronous, so the list can be read as soon as a dispatch returns. Tests that depend on drawing
 * order must first make their scene the director's running scene, and must create their listeners
 * and touches after that, because drawing frames empties the autorelease pool. Reference counts
 * are compared before and after to show when the dispatcher takes and drops its hold on a
 * listener.
 */
#include "kumo/foundation/EventDispatcher.h"

#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/EventCustom.h"
#include "kumo/foundation/EventListenerCustom.h"
#include "kumo/foundation/EventListenerTouchAllAtOnce.h"
#include "kumo/foundation/EventListenerTouchOneByOne.h"
#include "kumo/foundation/EventTouch.h"
#include "kumo/foundation/PoolManager.h"
#include "kumo/foundation/Touch.h"
#include "kumo/platform/host/Clock.h"
#include "kumo/scene/nodes/Node.h"
#include "kumo/scene/nodes/Scene.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace kumo {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Gives each test its own dispatcher and its own record of calls. The director is a singleton, so
// its scene stack carries over from one test to the next within a process.
class EventDispatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        dispatcher = new EventDispatcher();
        // Delivery depends on this flag, so it is set here instead of relying on the state the
        // constructor leaves.
        dispatcher->setEnabled(true);
    }

    void TearDown() override {
        // The fixture gives up its own reference first; clearing the pool then drops the
        // autoreleased objects the test left behind, so they do not leak into the next test.
        dispatcher->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    /// A node served by the test's dispatcher.
    Node* makeNode(int localZOrder = 0) {
        Node* node = Node::create();
        // Adding the node to a scene or pausing it must act on this dispatcher's listeners.
        // Without this line those changes would not reach the dispatcher under test.
        node->setEventDispatcher(dispatcher);
        node->setLocalZOrder(localZOrder);
        return node;
    }

    /// Makes the scene the director's running scene by drawing frames on a virtual clock.
    /// Frames clear the autorelease pool: only what the scene holds survives.
    void runScene(Scene* scene) {
        host::VirtualClockScope clock(1'700'000'000'000'000'000);
        Director* director = Director::getInstance();
        // An earlier test in the same process may have left a scene on the stack, so the first
        // caller starts the director and later callers swap scenes.
        if (director->getSceneStack().empty()) {
            director->runWithScene(scene);
        } else {
            director->replaceScene(scene);
        }
        director->startAnimation();
        // The scene change takes effect inside mainLoop, so frames are drawn until it shows. The
        // limit of five keeps a failed change from looping forever and leaves the report to the
        // assertions below.
        for (int frame = 0; frame < 5 && director->getRunningScene() != scene; ++frame) {
            clock.clock().advanceFraction(1, 60);
            director->mainLoop();
        }
        // A fatal assertion returns from this helper only; the calling test carries on after it.
        ASSERT_EQ(director->getRunningScene(), scene);
        ASSERT_TRUE(scene->isRunning());
    }

    // Until runScene hands the scene to the director, the pool is what keeps it alive, so the pool
    // must not be cleared in between.
    Scene* makeScene() {
        Scene* scene = Scene::create();
        scene->setEventDispatcher(dispatcher);
        return scene;
    }

    /// A custom listener on "e" that records its name, then runs `extra`.
    EventListenerCustom* recorder(const std::string& name, std::function<void()> extra = {}) {
        // Name and extra are captured by value because the parameters are gone by the time the
        // callback runs. The name is recorded before extra runs, so a delivery nested inside extra
        // shows up after the call that started it.
        return EventListenerCustom::create("e", [this, name, extra](EventCustom*) {
            calls.push_back(name);
            // Calling an empty std::function throws, so the default argument has to be skipped.
            if (extra) {
                extra();
            }
        });
    }

    // Builds a listener that is asked about one touch at a time. The claims value is what
    // onTouchBegan returns, and it decides whether later phases of that touch come back to this
    // listener. Tests that need another answer replace onTouchBegan and keep the other three
    // callbacks.
    EventListenerTouchOneByOne* oneByOne(const std::string& name, bool claims, bool swallow) {
        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(swallow);
        listener->onTouchBegan = [this, name, claims](Touch* touch, Event*) {
            record(name, "began", touch);
            return claims;
        };
        listener->onTouchMoved = [this, name](Touch* touch, Event*) { record(name, "moved", touch); };
        listener->onTouchEnded = [this, name](Touch* touch, Event*) { record(name, "ended", touch); };
        listener->onTouchCancelled = [this, name](Touch* touch, Event*) { record(name, "cancelled", touch); };
        return listener;
    }

    EventListenerTouchAllAtOnce* allAtOnce(const std::string& name) {
        auto* listener = EventListenerTouchAllAtOnce::create();
        // Called once per phase to make one callback each. The phase is kept as a bare pointer,
        // which is valid because the arguments are string literals that live as long as the
        // program.
        auto recordAll = [this, name](const char* phase) {
            return [this, name, phase](const std::vector<Touch*>& touches, Event*) {
                // One text covers the whole batch, for example "layer began 1 2", so a test can
                // tell one call with two touches from two calls with one.
                std::string text = name + " " + phase;
                for (Touch* touch : touches) {
                    text += " " + std::to_string(touch->getID());
                }
                calls.push_back(text);
            };
        };
        listener->onTouchesBegan = recordAll("began");
        listener->onTouchesMoved = recordAll("moved");
        listener->onTouchesEnded = recordAll("ended");
        listener->onTouchesCancelled = recordAll("cancelled");
        return listener;
    }

    // Produces texts such as "button began 0": listener name, phase, then touch id.
    void record(const std::string& name, const char* phase, Touch* touch) {
        calls.push_back(name + " " + phase + " " + std::to_string(touch->getID()));
    }

    /// A finger with the given slot id, alive until the test ends.
    Touch* makeTouch(int id) {
        // The touch starts with one reference, which autorelease hands to the pool. Create touches
        // after runScene, since its frames would destroy them. The id also sets the x position, so
        // id 2 lies at x 20.
        auto* touch = new Touch();
        touch->setTouchInfo(id, 10.0f * static_cast<float>(id), 0.0f);
        touch->autorelease();
        return touch;
    }

    void sendTouches(EventTouch::EventCode code, const std::vector<Touch*>& touches) {
        // The event lives on the stack and is gone when this returns, so callbacks must not keep a
        // pointer to it.
        EventTouch event;
        event.setEventCode(code);
        event.setTouches(touches);
        dispatcher->dispatchEvent(&event);
    }

    std::vector<std::string> takeCalls() {
        std::vector<std::string> taken;
        // Swapping leaves the member empty, so each expectation covers only the calls made since
        // the previous take.
        taken.swap(calls);
        return taken;
    }

    EventDispatcher* dispatcher = nullptr;
    std::vector<std::string> calls;
};

// Order

TEST_F(EventDispatcherTest, TouchesGoToNegativeFixedThenFrontMostNodeThenPositiveFixed) {
    Scene* scene = makeScene();
    Node* back = makeNode();
    Node* front = makeNode();
    scene->addChild(back);
    scene->addChild(front);
    runScene(scene);

    // The listeners are added out of order on purpose, so insertion order alone cannot pass. None
    // of them claims the touch, so it travels through all seven although each is set to swallow.
    dispatcher->addEventListenerWithFixedPriority(oneByOne("+5", false, true), 5);
    dispatcher->addEventListenerWithFixedPriority(oneByOne("-10", false, true), -10);
    dispatcher->addEventListenerWithFixedPriority(oneByOne("+1 first", false, true), 1);
    dispatcher->addEventListenerWithSceneGraphPriority(oneByOne("back", false, true), back);
    dispatcher->addEventListenerWithFixedPriority(oneByOne("-3", false, true), -3);
    dispatcher->addEventListenerWithSceneGraphPriority(oneByOne("front", false, true), front);
    dispatcher->addEventListenerWithFixedPriority(oneByOne("+1 second", false, true), 1);

    sendTouches(EventTouch::EventCode::BEGAN, {makeTouch(0)});

    // Node listeners sit between the negative and the positive fixed priorities. Here -10 and -3
    // come first, then front before back because front was added to the scene later and is drawn
    // over it, then 1, 1 and 5. The two listeners at priority 1 keep the order they were added in.
    EXPECT_THAT(takeCalls(), ElementsAre("-10 began 0", "-3 began 0", "front began 0", "back began 0",
                                         "+1 first began 0", "+1 second began 0", "+5 began 0"));
}

TEST_F(EventDispatcherTest, SceneGraphOrderFollowsDrawingOrderAndGlobalZ) {
    // scene ── a
    //       ├─ b ── bNegative (local z -1: drawn before b)
    //       └─ c ── cOnTop (global z 1: above every node of global z 0)
    Scene* scene = makeScene();
    Node* a = makeNode();
    Node* b = makeNode();
    Node* bNegative = makeNode(-1);
    Node* c = makeNode();
    Node* cOnTop = makeNode();
    cOnTop->setGlobalZOrder(1.0f);
    scene->addChild(a);
    scene->addChild(b);
    b->addChild(bNegative);
    scene->addChild(c);
    c->addChild(cOnTop);
    runScene(scene);

    // Two listeners on one node keep the order they were added in.
    for (auto [name, node] : std::vector<std::pair<std::string, Node*>>{
             {"a", a}, {"b", b}, {"b again", b}, {"bNegative", bNegative}, {"c", c}, {"cOnTop", cOnTop}}) {
        dispatcher->addEventListenerWithSceneGraphPriority(recorder(name), node);
    }

    dispatcher->dispatchCustomEvent("e");
    // Within global z 0 the nodes are drawn as a, bNegative, b, c, and touches and events go the
    // opposite way. cOnTop leads because its global z of 1 outranks the whole tree order.
    EXPECT_THAT(takeCalls(), ElementsAre("cOnTop", "c", "b", "b again", "bNegative", "a"));

    // Raising a's local z makes it the front-most of global z 0.
    a->setLocalZOrder(10);
    // No sorting call is made here: changing the z order must by itself make the next dispatch use
    // the new order.
    dispatcher->dispatchCustomEvent("e");
    EXPECT_THAT(takeCalls(), ElementsAre("cOnTop", "a", "c", "b", "b again", "bNegative"));

    // Lowering cOnTop's global z puts it back in its drawing place, after its parent.
    cOnTop->setGlobalZOrder(0.0f);
    dispatcher->dispatchCustomEvent("e");
    // The drawing order is now bNegative, b, c, cOnTop, a. A child with local z 0 is drawn after
    // its parent, so cOnTop is asked before c.
    EXPECT_THAT(takeCalls(), ElementsAre("a", "cOnTop", "c", "b", "b again", "bNegative"));
}

/// Scene-graph listeners before and after the first scene runs; the exit status is 0 when
/// both orders are right. Meant for a process where the director has never run a scene.
int checkOrderBeforeAndAfterASceneRuns() {
    Director* director = Director::getInstance();
    // Status 2 keeps a broken precondition apart from status 1, which means an order was wrong.
    if (director->getRunningScene() != nullptr) {
        return 2;
    }
    auto* dispatcher = new EventDispatcher();
    dispatcher->setEnabled(true);
    std::vector<std::string> calls;

    Scene* scene = Scene::create();
    scene->setEventDispatcher(dispatcher);
    Node* first = Node::create();
    Node* second = Node::create();
    for (Node* node : {first, second}) {
        node->setEventDispatcher(dispatcher);
        scene->addChild(node);
        const std::string name = node == first ? "first" : "second";
        auto* listener = EventListenerCustom::create("e", [&calls, name](EventCustom*) { calls.push_back(name); });
        dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
        // A listener whose node is not running starts out paused. Without this resume the first
        // dispatch would call nobody and the order could not be observed.
        dispatcher->resumeEventListenersForTarget(node);
    }

    // No running scene: the order they were added in.
    dispatcher->dispatchCustomEvent("e");
    const bool unsortedBefore = calls == std::vector<std::string>{"first", "second"};

    host::VirtualClockScope clock(1'700'000'000'000'000'000);
    director->runWithScene(scene);
    for (int frame = 0; frame < 5 && director->getRunningScene() != scene; ++frame) {
        clock.clock().advanceFraction(1, 60);
        director->mainLoop();
    }
    // The names from the first dispatch are still in the list and would spoil the second
    // comparison.
    calls.clear();
    dispatcher->dispatchCustomEvent("e");
    // With the scene running, second is drawn over first and is therefore asked before it.
    const bool sortedAfter = calls == std::vector<std::string>{"second", "first"};
    return unsortedBefore && sortedAfter ? 0 : 1;
}

TEST(EventDispatcherDeathTest, SceneGraphOrderWaitsForARunningScene) {
    // A fresh process: there the director has never run a scene.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The function's result becomes the exit status of the child, which is the only thing the
    // parent checks.
    EXPECT_EXIT(std::exit(checkOrderBeforeAndAfterASceneRuns()), ::testing::ExitedWithCode(0), "");
}

// Claims and swallowing

TEST_F(EventDispatcherTest, ClaimingAndSwallowingDecideWhoElseSeesATouch) {
    struct Case {
        bool claims;
        bool swallow;
        bool laterOneByOneSees;
        bool allAtOnceSees;
    };
    // Only a claim together with swallowing hides a touch from others. A claim without swallowing
    // lets it through, and swallowing has no effect for a listener that declines the touch.
    const Case cases[] = {
        {true, true, false, false},
        {true, false, true, true},
        {false, true, true, true},
        {false, false, true, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(::testing::Message() << "claims " << test.claims << ", swallow " << test.swallow);
        // All cases share one dispatcher, so the listeners of the previous case have to go before
        // the next three are added.
        dispatcher->removeAllEventListeners();
        dispatcher->addEventListenerWithFixedPriority(oneByOne("first", test.claims, test.swallow), -1);
        dispatcher->addEventListenerWithFixedPriority(oneByOne("later", false, false), 1);
        dispatcher->addEventListenerWithFixedPriority(allAtOnce("all"), 1);

        sendTouches(EventTouch::EventCode::BEGAN, {makeTouch(0)});

        // The expected list is built in delivery order: the one-by-one listeners by priority, then
        // the all-at-once listener, although it shares priority 1 with "later".
        std::vector<std::string> expected = {"first began 0"};
        if (test.laterOneByOneSees) {
            expected.push_back("later began 0");
        }
        if (test.allAtOnceSees) {
            expected.push_back("all began 0");
        }
        EXPECT_EQ(takeCalls(), expected);
    }
}

TEST_F(EventDispatcherTest, MovesAndEndsReachOnlyTheListenersThatClaimed) {
    // Swallowing is off so that the bystander is asked too. It declines, which is what should keep
    // it out of the moved and ended phases.
    auto* claimant = oneByOne("claimant", true, false);
    dispatcher->addEventListenerWithFixedPriority(claimant, 1);
    dispatcher->addEventListenerWithFixedPriority(oneByOne("bystander", false, false), 2);
    Touch* touch = makeTouch(0);

    sendTouches(EventTouch::EventCode::BEGAN, {touch});
    EXPECT_THAT(takeCalls(), ElementsAre("claimant began 0", "bystander began 0"));
    EXPECT_THAT(claimant->getClaimedTouches(), ElementsAre(touch));

    sendTouches(EventTouch::EventCode::MOVED, {touch});
    sendTouches(EventTouch::EventCode::ENDED, {touch});
    EXPECT_THAT(takeCalls(), ElementsAre("claimant moved 0", "claimant ended 0"));
    // The end of a touch removes the claim after the callback has run.
    EXPECT_THAT(claimant->getClaimedTouches(), IsEmpty());

    // The same touch object is sent again, but with the claim gone there is no listener left to
    // receive its moves.
    sendTouches(EventTouch::EventCode::MOVED, {touch});
    EXPECT_THAT(takeCalls(), IsEmpty());
}

TEST_F(EventDispatcherTest, AllAtOnceListenersGetTheTouchesNoSwallowingListenerTook) {
    auto* firstFingerOnly = oneByOne("button", false, true);
    // Claims finger 0 and declines the others, so a single event holds both swallowed and free
    // touches.
    firstFingerOnly->onTouchBegan = [this](Touch* touch, Event*) {
        record("button", "began", touch);
        return touch->getID() == 0;
    };
    dispatcher->addEventListenerWithFixedPriority(firstFingerOnly, -1);
    dispatcher->addEventListenerWithFixedPriority(allAtOnce("layer"), 1);
    const std::vector<Touch*> fingers = {makeTouch(0), makeTouch(1), makeTouch(2)};

    sendTouches(EventTouch::EventCode::BEGAN, fingers);
    // The button is offered all three touches and takes 0. The layer then gets the remaining two
    // in one call, not one call per touch.
    EXPECT_THAT(takeCalls(), ElementsAre("button began 0", "button began 1", "button began 2", "layer began 1 2"));

    sendTouches(EventTouch::EventCode::MOVED, fingers);
    // Swallowing holds beyond the first phase: touch 0 goes to its claimant and stays hidden from
    // the layer, while 1 and 2, which the button declined, skip the button.
    EXPECT_THAT(takeCalls(), ElementsAre("button moved 0", "layer moved 1 2"));
}

TEST_F(EventDispatcherTest, StoppingATouchEventEndsTheWholeDelivery) {
    auto* stopper = oneByOne("stopper", true, false);
    stopper->onTouchBegan = [this](Touch* touch, Event* event) {
        record("stopper", "began", touch);
        // Stopping applies to the whole event, not just to the current touch. Touch 1 is not even
        // offered to the stopper itself, and neither of the other listeners is called.
        event->stopPropagation();
        return true;
    };
    dispatcher->addEventListenerWithFixedPriority(stopper, -1);
    dispatcher->addEventListenerWithFixedPriority(oneByOne("later", true, false), 1);
    dispatcher->addEventListenerWithFixedPriority(allAtOnce("all"), 1);

    sendTouches(EventTouch::EventCode::BEGAN, {makeTouch(0), makeTouch(1)});

    EXPECT_THAT(takeCalls(), ElementsAre("stopper began 0"));
}

// Changes during a delivery

TEST_F(EventDispatcherTest, ListenerAddedDuringADeliveryJoinsAfterIt) {
    auto* late = recorder("late");
    bool added = false;
    dispatcher->addEventListenerWithFixedPriority(recorder("adder",
                                                           [&] {
                                                               // The adder is called again by the second dispatch
                                                               // and must not try to register the same listener
                                                               // twice.
                                                               if (!added) {
                                                                   added = true;
                                                                   dispatcher->addEventListenerWithFixedPriority(late, 2);
                                                               }
                                                           }),
                                                  1);

    dispatcher->dispatchCustomEvent("e");
    // Priority 2 lies ahead of the adder's position in the walk, yet the new listener is not
    // called until the next dispatch.
    EXPECT_THAT(takeCalls(), ElementsAre("adder"));
    dispatcher->dispatchCustomEvent("e");
    EXPECT_THAT(takeCalls(), ElementsAre("adder", "late"));
}

TEST_F(EventDispatcherTest, ListenerRemovedDuringADeliveryIsSkippedAndReleasedWhenItEnds) {
    auto* removed = recorder("removed");
    // The test's own reference keeps the listener valid for the count checks after the dispatcher
    // has let go.
    removed->retain();
    unsigned int countDuringDelivery = 0;
    dispatcher->addEventListenerWithFixedPriority(recorder("remover",
                                                           [&] {
                                                               dispatcher->removeEventListener(removed);
                                                               countDuringDelivery = removed->getReferenceCount();
                                                           }),
                                                  1);
    dispatcher->addEventListenerWithFixedPriority(removed, 2);
    // Three references at this point: the one from creation, the test's own and the dispatcher's.
    // The count must still be 3 inside the callback and fall to 2 when the delivery ends.
    const unsigned int countWhileRegistered = removed->getReferenceCount();

    dispatcher->dispatchCustomEvent("e");

    EXPECT_THAT(takeCalls(), ElementsAre("remover"));
    EXPECT_FALSE(removed->isRegistered());
    // The dispatcher lets go only once the delivery is over.
    EXPECT_EQ(countDuringDelivery, countWhileRegistered);
    EXPECT_EQ(removed->getReferenceCount(), countWhileRegistered - 1);
    removed->release();
}

TEST_F(EventDispatcherTest, NestedDeliveryOfTheSameIdentifierDoesNotDisturbTheOuterWalk) {
    // Declared before the listener is made because the callback has to name the listener it
    // belongs to. It is captured by reference, so it holds the real pointer by the time the
    // callback runs.
    EventListenerCustom* first = nullptr;
    bool nested = false;
    first = recorder("first", [&] {
        if (!nested) {
            nested = true;
            dispatcher->removeEventListener(first);
            dispatcher->dispatchCustomEvent("e");
        }
    });
    dispatcher->addEventListenerWithFixedPriority(first, 1);
    dispatcher->addEventListenerWithFixedPriority(recorder("second"), 2);
    dispatcher->addEventListenerWithFixedPriority(recorder("third"), 3);

    // The outer walk calls first, which removes itself and starts the inner delivery. That one
    // skips first and calls second and third, then the outer walk resumes and calls second and
    // third itself.
    dispatcher->dispatchCustomEvent("e");

    // The nested delivery must not drop "first" from under the outer walk, which would
    // shift "second" out of its reach.
    EXPECT_THAT(takeCalls(), ElementsAre("first", "second", "third", "second", "third"));
    dispatcher->dispatchCustomEvent("e");
    EXPECT_THAT(takeCalls(), ElementsAre("second", "third"));
}

TEST_F(EventDispatcherTest, NestedDeliveryThatEmptiesTheListBeingWalkedIsSafe) {
    EventListenerCustom* first = nullptr;
    auto* second = recorder("second");
    int depth = 0;
    first = recorder("first", [&] {
        // Only the outermost call does the removing and the nested dispatch, so an unexpected
        // second call could not recurse without end.
        if (++depth == 1) {
            dispatcher->removeEventListener(first);
            dispatcher->removeEventListener(second);
            // Would drop the whole list from under the outer walk.
            dispatcher->dispatchCustomEvent("e");
        }
    });
    dispatcher->addEventListenerWithFixedPriority(first, 1);
    dispatcher->addEventListenerWithFixedPriority(second, 2);

    dispatcher->dispatchCustomEvent("e");

    // The nested delivery finds nobody left to call, and the outer walk must also see that second
    // was removed while it was under way.
    EXPECT_THAT(takeCalls(), ElementsAre("first"));
    dispatcher->dispatchCustomEvent("e");
    EXPECT_THAT(takeCalls(), IsEmpty());
}

TEST_F(EventDispatcherTest, NestedDeliveryDoesNotReorderTheOuterWalk) {
    Scene* scene = makeScene();
    Node* back = makeNode();
    Node* front = makeNode();
    scene->addChild(back);
    scene->addChild(front);
    runScene(scene);

    bool nested = false;
    dispatcher->addEventListenerWithSceneGraphPriority(recorder("back"), back);
    dispatcher->addEventListenerWithSceneGraphPriority(recorder("front",
                                                               [&] {
                                                                   if (!nested) {
                                                                       nested = true;
                                                                       // This would put back ahead of front. If the nested
                                                                       // delivery sorted the shared list from front, back
                                                                       // to back, front, the outer walk would step on to
                                                                       // the second place, find front again and never reach
                                                                       // back.
                                                                       back->setLocalZOrder(5);
                                                                       dispatcher->dispatchCustomEvent("e");
                                                                   }
                                                               }),
                                                       front);

    dispatcher->dispatchCustomEvent("e");
    // Each walk asks each listener once; the new order waits for the next delivery.
    EXPECT_THAT(takeCalls(), ElementsAre("front", "front", "back", "back"));
    dispatcher->dispatchCustomEvent("e");
    EXPECT_THAT(takeCalls(), ElementsAre("back", "front"));
}

TEST_F(EventDispatcherTest, ListenerRemovedAndAddedAgainDuringADeliveryIsHeldOnce) {
    auto* again = recorder("again");
    again->retain();
    bool done = false;
    dispatcher->addEventListenerWithFixedPriority(recorder("mover",
                                                           [&] {
                                                               if (!done) {
                                                                   done = true;
                                                                   // The removal cannot be completed while the list is
                                                                   // being walked, so the listener is still in it when
                                                                   // it is added again. The old entry and the new one
                                                                   // must not both survive the delivery.
                                                                   dispatcher->removeEventListener(again);
                                                                   dispatcher->addEventListenerWithFixedPriority(again, 2);
                                                               }
                                                           }),
                                                  1);
    dispatcher->addEventListenerWithFixedPriority(again, 2);
    const unsigned int countWhileRegistered = again->getReferenceCount();

    dispatcher->dispatchCustomEvent("e");
    // The new registration counts as one made during the delivery, so it has to wait even though
    // the listener was registered when the walk began.
    EXPECT_THAT(takeCalls(), ElementsAre("mover"));
    dispatcher->dispatchCustomEvent("e");
    EXPECT_THAT(takeCalls(), ElementsAre("mover", "again"));
    // The reference of the first registration was released and one was taken for the second. A
    // higher count would mean that the listener is held twice.
    EXPECT_EQ(again->getReferenceCount(), countWhileRegistered);

    dispatcher->removeEventListener(again);
    dispatcher->dispatchCustomEvent("e");
    EXPECT_THAT(takeCalls(), ElementsAre("mover"));
    // One removal is enough to end the registration, which shows that no second entry was left
    // behind.
    EXPECT_EQ(again->getReferenceCount(), countWhileRegistered - 1);
    again->release();
}

// Registration

TEST_F(EventDispatcherTest, RefusesPriorityZeroANullNodeAndASecondRegistration) {
    auto* zero = recorder("zero");
    auto* orphan = recorder("orphan");
    auto* twice = recorder("twice");
    // Measured on one listener and used for all three, since they are created the same way.
    const unsigned int freshCount = zero->getReferenceCount();

    ::testing::internal::CaptureStdout();
    dispatcher->addEventListenerWithFixedPriority(zero, 0);
    dispatcher->addEventListenerWithSceneGraphPriority(orphan, nullptr);
    dispatcher->addEventListenerWithFixedPriority(twice, 1);
    // The second attempt is refused as a whole: the first priority stays and no further reference
    // is taken.
    dispatcher->addEventListenerWithFixedPriority(twice, 2);
    dispatcher->addEventListenerWithFixedPriority(nullptr, 1);
    // Capturing ends before the first expectation so that failure messages reach the real output.
    const std::string output = ::testing::internal::GetCapturedStdout();

    EXPECT_FALSE(zero->isRegistered());
    EXPECT_FALSE(orphan->isRegistered());
    // A refused listener must not be retained, or nothing would ever release that reference.
    EXPECT_EQ(zero->getReferenceCount(), freshCount);
    EXPECT_EQ(orphan->getReferenceCount(), freshCount);
    EXPECT_EQ(twice->getReferenceCount(), freshCount + 1);
    EXPECT_EQ(twice->getFixedPriority(), 1);

    dispatcher->dispatchCustomEvent("e");
    EXPECT_THAT(takeCalls(), ElementsAre("twice"));

    EXPECT_THAT(output, ::testing::HasSubstr("priority 0 is reserved"));
    EXPECT_THAT(output, ::testing::HasSubstr("needs a node"));
    EXPECT_THAT(output, ::testing::HasSubstr("already registered"));
    EXPECT_THAT(output, ::testing::HasSubstr("is null"));
}

TEST_F(EventDispatcherTest, UnavailableListenerIsNotAdded) {
    // Without a callback the listener has nothing to call, so it is turned away. Its count stays
    // at the single reference it had from creation.
    auto* empty = EventListenerCustom::create("e", nullptr);
    dispatcher->addEventListenerWithFixedPriority(empty, 1);
    EXPECT_FALSE(empty->isRegistered());
    EXPECT_EQ(empty->getReferenceCount(), 1u);
}

// Transitions

TEST_F(EventDispatcherTest, DisablingCancelsClaimedTouchesSoNoWidgetStaysPressed) {
    auto* button = oneByOne("button", true, true);
    dispatcher->addEventListenerWithFixedPriority(button, -1);
    dispatcher->addEventListenerWithFixedPriority(oneByOne("bystander", false, false), 1);
    Touch* finger = makeTouch(0);
    sendTouches(EventTouch::EventCode::BEGAN, {finger});
    // Drops the record of the began phase, leaving only what disabling causes.
    takeCalls();

    dispatcher->setEnabled(false);
    // Only the claimant hears about the cancel. The bystander never held the touch.
    EXPECT_THAT(takeCalls(), ElementsAre("button cancelled 0"));
    EXPECT_THAT(button->getClaimedTouches(), IsEmpty());

    // The finger lifts during the transition and a new one lands after it.
    sendTouches(EventTouch::EventCode::ENDED, {finger});
    dispatcher->setEnabled(true);
    // Enabling again does not bring old claims back, so this move has no listener to go to.
    sendTouches(EventTouch::EventCode::MOVED, {finger});
    EXPECT_THAT(takeCalls(), IsEmpty());
}

TEST_F(EventDispatcherTest, DisablingDropsClaimsThatCannotBeCancelled) {
    // A listener that missed its finger's end holds a claim on a touch that is gone.
    auto* missedEnd = oneByOne("missedEnd", true, false);
    // A paused listener keeps its claim but cannot be called.
    auto* paused = oneByOne("paused", true, false);
    dispatcher->addEventListenerWithFixedPriority(missedEnd, 1);
    dispatcher->addEventListenerWithFixedPriority(paused, 2);

    // Created by hand instead of with makeTouch, so that the test can give up its reference in the
    // middle of the sequence.
    auto* gone = new Touch();
    gone->setTouchInfo(0, 0.0f, 0.0f);
    Touch* held = makeTouch(1);
    sendTouches(EventTouch::EventCode::BEGAN, {gone, held});
    // While disabled, the listener misses the end of the first touch, so its claim on that touch
    // stays. Afterwards it holds claims on both touches, while the paused one, which did get the
    // end, holds only touch 1.
    missedEnd->setEnabled(false);
    sendTouches(EventTouch::EventCode::ENDED, {gone});
    gone->release();
    // Enabled again so that it can take a cancel; otherwise both listeners would be silent and the
    // test could not tell the cases apart.
    missedEnd->setEnabled(true);
    paused->setPaused(true);
    takeCalls();

    dispatcher->setEnabled(false);

    // Of three remaining claims only one leads to a callback. The claim on the touch that is gone
    // and the claim of the paused listener are dropped silently, yet both claim lists must end up
    // empty.
    EXPECT_THAT(takeCalls(), ElementsAre("missedEnd cancelled 1"));
    EXPECT_THAT(missedEnd->getClaimedTouches(), IsEmpty());
    EXPECT_THAT(paused->getClaimedTouches(), IsEmpty());
}

TEST_F(EventDispatcherTest, DisablingDuringATouchDeliveryStopsItAndLeavesNoClaim) {
    auto* disabler = oneByOne("disabler", true, false);
    disabler->onTouchBegan = [this](Touch* touch, Event*) {
        record("disabler", "began", touch);
        // The dispatcher goes off before this callback has returned true, so the claim does not
        // exist yet when setEnabled clears the others. The delivery itself has to notice the
        // change and cancel the claim once it is made.
        dispatcher->setEnabled(false);
        return true;
    };
    dispatcher->addEventListenerWithFixedPriority(disabler, 1);
    dispatcher->addEventListenerWithFixedPriority(oneByOne("later", true, false), 2);

    sendTouches(EventTouch::EventCode::BEGAN, {makeTouch(0)});

    // The claim made as the dispatcher went off is cancelled at once.
    EXPECT_THAT(takeCalls(), ElementsAre("disabler began 0", "disabler cancelled 0"));
    EXPECT_THAT(disabler->getClaimedTouches(), IsEmpty());
}

TEST_F(EventDispatcherTest, DisabledDispatcherDeliversNothing) {
    dispatcher->addEventListenerWithFixedPriority(recorder("custom"), 1);
    dispatcher->addEventListenerWithFixedPriority(oneByOne("touch", true, false), 1);
    // No touch has been claimed yet, so disabling records no cancel and the final list can be
    // expected to be empty.
    dispatcher->setEnabled(false);

    dispatcher->dispatchCustomEvent("e");
    sendTouches(EventTouch::EventCode::BEGAN, {makeTouch(0)});

    EXPECT_THAT(takeCalls(), IsEmpty());
}

// Nodes

TEST_F(EventDispatcherTest, NodeListenerWaitsForItsNodeToRunAndGoesWithIt) {
    Scene* scene = makeScene();
    runScene(scene);
    Node* node = makeNode();
    // The node is outside the scene at first and leaves it again later, so the test needs a
    // reference of its own.
    node->retain();
    auto* listener = recorder("node");
    listener->retain();

    dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
    EXPECT_TRUE(listener->isPaused());
    dispatcher->dispatchCustomEvent("e");
    EXPECT_THAT(takeCalls(), IsEmpty());

    // Entering the running scene resumes the listener without any call on the dispatcher by the
    // test.
    scene->addChild(node);
    dispatcher->dispatchCustomEvent("e");
    EXPECT_THAT(takeCalls(), ElementsAre("node"));

    // Leaving the scene only pauses the listener. It stays registered until the node is destroyed.
    node->removeFromParent();
    dispatcher->dispatchCustomEvent("e");
    EXPECT_THAT(takeCalls(), IsEmpty());

    // Destroying the node drops its listeners.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // With the pool's reference gone, the test holds the last one, so the release below really
    // destroys the node.
    ASSERT_EQ(node->getReferenceCount(), 1u);
    const unsigned int countWhileRegistered = listener->getReferenceCount();
    node->release();
    EXPECT_FALSE(listener->isRegistered());
    // The listener can outlive its node, so its pointer to the node has to be reset.
    EXPECT_EQ(listener->getAssociatedNode(), nullptr);
    EXPECT_EQ(listener->getReferenceCount(), countWhileRegistered - 1);
    listener->release();
}

TEST_F(EventDispatcherTest, PausingANodePausesItsListenersUntilItResumes) {
    Scene* scene = makeScene();
    Node* node = makeNode();
    Node* child = makeNode();
    scene->addChild(node);
    node->addChild(child);
    runScene(scene);
    dispatcher->addEventListenerWithSceneGraphPriority(recorder("node"), node);
    dispatcher->addEventListenerWithSceneGraphPriority(recorder("child"), child);

    // Pausing a node leaves the listeners of its children running, unlike the recursive call
    // further down.
    node->pause();
    dispatcher->dispatchCustomEvent("e");
    EXPECT_THAT(takeCalls(), ElementsAre("child"));

    node->resume();
    dispatcher->dispatchCustomEvent("e");
    EXPECT_THAT(takeCalls(), ElementsAre("child", "node"));

    // The second argument extends the pause to the node's descendants. Resuming needs it as well,
    // or child would stay paused.
    dispatcher->pauseEventListenersForTarget(node, true);
    dispatcher->dispatchCustomEvent("e");
    EXPECT_THAT(takeCalls(), IsEmpty());
    dispatcher->resumeEventListenersForTarget(node, true);
    dispatcher->dispatchCustomEvent("e");
    EXPECT_THAT(takeCalls(), ElementsAre("child", "node"));
}

TEST_F(EventDispatcherTest, PausingANodeAlsoPausesItsListenersWaitingToBeAdded) {
    Scene* scene = makeScene();
    runScene(scene);
    Node* outside = makeNode();
    outside->retain();
    auto* late = recorder("late");
    bool pausedWhilePending = false;
    bool resumedWhilePending = false;
    bool done = false;
    dispatcher->addEventListenerWithFixedPriority(recorder("adder",
                                                           [&] {
                                                               if (done) {
                                                                   return;
                                                               }
                                                               done = true;
                                                               // Added from inside a callback, the listener is only
                                                               // waiting to join. The resume and pause below must
                                                               // find it there too, not just among the listeners
                                                               // already in place.
                                                               dispatcher->addEventListenerWithSceneGraphPriority(late, outside);
                                                               dispatcher->resumeEventListenersForTarget(outside);
                                                               resumedWhilePending = !late->isPaused();
                                                               outside->pause();
                                                               pausedWhilePending = late->isPaused();
                                                           }),
                                                  1);

    dispatcher->dispatchCustomEvent("e");
    EXPECT_TRUE(resumedWhilePending);
    EXPECT_TRUE(pausedWhilePending);
    // The listener has joined by now but is still paused, so each of the two dispatches adds one
    // "adder" and nothing else.
    dispatcher->dispatchCustomEvent("e");
    EXPECT_THAT(takeCalls(), ElementsAre("adder", "adder"));

    scene->addChild(outside);
    dispatcher->dispatchCustomEvent("e");
    // Entering the scene resumes the listener. As a node listener it comes before the fixed
    // priority 1.
    EXPECT_THAT(takeCalls(), ElementsAre("late", "adder"));
    outside->release();
}

TEST_F(EventDispatcherTest, RemovingListenersForATargetCanDescendToItsChildren) {
    Scene* scene = makeScene();
    Node* parent = makeNode();
    Node* child = makeNode();
    scene->addChild(parent);
    parent->addChild(child);
    runScene(scene);
    auto* parentListener = recorder("parent");
    auto* childListener = recorder("child");
    dispatcher->addEventListenerWithSceneGraphPriority(parentListener, parent);
    dispatcher->addEventListenerWithSceneGraphPriority(childListener, child);

    // The child's listener has to survive this call, which shows that descending happens only on
    // request.
    dispatcher->removeEventListenersForTarget(parent, false);
    EXPECT_FALSE(parentListener->isRegistered());
    EXPECT_TRUE(childListener->isRegistered());

    // The parent has no listeners left at this point, and the call must still go on to its
    // children.
    dispatcher->removeEventListenersForTarget(parent, true);
    EXPECT_FALSE(childListener->isRegistered());
    dispatcher->dispatchCustomEvent("e");
    EXPECT_THAT(takeCalls(), IsEmpty());
}

// Custom events and bulk removal

TEST_F(EventDispatcherTest, CustomEventsReachTheListenersOfTheirNameWithTheirData) {
    Scene* scene = makeScene();
    Node* node = makeNode();
    scene->addChild(node);
    runScene(scene);

    // Passed as an untyped pointer, so the callback has to cast it back to the same type. The
    // variable outlives the synchronous dispatch.
    int payload = 42;
    std::vector<std::string> seen;
    auto* onA = EventListenerCustom::create("a", [&](EventCustom* event) {
        seen.push_back("a " + std::to_string(*static_cast<int*>(event->getUserData())));
        // For a listener tied to a node, the current target during the callback is that node.
        EXPECT_EQ(event->getCurrentTarget(), node);
        // The node listener runs before fixed priority 1, so stopping here must keep the second
        // listener for "a" from being called. The listener for "b" is left out by its name alone.
        event->stopPropagation();
    });
    auto* afterStop = EventListenerCustom::create("a", [&](EventCustom*) { seen.push_back("after stop"); });
    auto* onB = EventListenerCustom::create("b", [&](EventCustom*) { seen.push_back("b"); });
    dispatcher->addEventListenerWithSceneGraphPriority(onA, node);
    dispatcher->addEventListenerWithFixedPriority(afterStop, 1);
    dispatcher->addEventListenerWithFixedPriority(onB, 1);

    dispatcher->dispatchCustomEvent("a", &payload);

    EXPECT_THAT(seen, ElementsAre("a 42"));
}

TEST_F(EventDispatcherTest, RemoveAllSparesTheEngineInternalListeners) {
    // The event name is what sets this listener apart; it is added through the same call and with
    // the same priority as the ordinary one.
    auto* foreground = EventListenerCustom::create("event_come_to_foreground", [](EventCustom*) {});
    auto* ordinary = recorder("ordinary");
    dispatcher->addEventListenerWithFixedPriority(foreground, 1);
    dispatcher->addEventListenerWithFixedPriority(ordinary, 1);

    dispatcher->removeAllEventListeners();

    EXPECT_TRUE(foreground->isRegistered());
    EXPECT_FALSE(ordinary->isRegistered());
}

TEST_F(EventDispatcherTest, DestructionReleasesEveryListener) {
    auto* foreground = EventListenerCustom::create("event_come_to_foreground", [](EventCustom*) {});
    auto* ordinary = recorder("ordinary");
    foreground->retain();
    ordinary->retain();
    // A separate dispatcher is needed because the fixture releases its own in TearDown, too late
    // for a check inside the test.
    auto* other = new EventDispatcher();
    other->addEventListenerWithFixedPriority(foreground, 1);
    other->addEventListenerWithFixedPriority(ordinary, 1);
    // Both listeners are created, retained and registered alike, so this count serves for either:
    // 3 while registered and 2 once the dispatcher is gone.
    const unsigned int countWhileRegistered = ordinary->getReferenceCount();

    other->release();

    // The listener that removeAllEventListeners would spare has to be released here as well, or it
    // would leak along with its dispatcher.
    EXPECT_EQ(foreground->getReferenceCount(), countWhileRegistered - 1);
    EXPECT_EQ(ordinary->getReferenceCount(), countWhileRegistered - 1);
    foreground->release();
    ordinary->release();
}

}  // namespace
}  // namespace kumo
