/*
 * Checks how a timed action turns the deltas given to step into a fraction of its duration, when
 * it counts as done, and what start, stop, clone and reverse leave in it. The actions are stepped
 * by hand without a manager, so each test decides the deltas itself.
 */
#include "kumo/scene/actions/ActionInterval.h"

#include "scene/ActionRecorder.h"
#include "kumo/scene/actions/DelayTime.h"
#include "kumo/scene/actions/ExtraAction.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace kumo::test {
namespace {

using ::testing::ElementsAre;

class ActionIntervalTest : public ActionFixture {};

TEST_F(ActionIntervalTest, StepTurnsElapsedTimeIntoAClampedFraction) {
    struct Case {
        const char* name;
        float duration;
        float deltas[3];
        float expected[4];
    };
    const float inf = std::numeric_limits<float>::infinity();
    // There is one more expected value than deltas, for the step made before the loop. In the
    // negative row the elapsed time runs -0.5, -0.25, 0.25: the fraction is clamped, but the time
    // owed is kept. Infinity divided by infinity would be NaN and has to come out as 1.
    const Case cases[] = {
        {"first tick ignores its delta", 2.0f, {0.5f, 0.5f, 0.5f}, {0.0f, 0.25f, 0.5f, 0.75f}},
        {"overshoot clamps to one", 1.0f, {0.75f, 0.75f, 0.75f}, {0.0f, 0.75f, 1.0f, 1.0f}},
        {"negative delta clamps to zero", 1.0f, {-0.5f, 0.25f, 0.5f}, {0.0f, 0.0f, 0.0f, 0.25f}},
        {"infinite over infinite is one", inf, {inf, 0.0f, 0.0f}, {0.0f, 1.0f, 1.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        auto* action = RecordingAction::create(c.name, c.duration, nullptr);
        action->startWithTarget(Node::create());
        // The first step after a start reads as time 0, so these 123 s must not count.
        action->step(123.0f);
        for (float dt : c.deltas) {
            action->step(dt);
        }
        EXPECT_THAT(action->times, ElementsAre(c.expected[0], c.expected[1], c.expected[2], c.expected[3]))
            << c.name;
    }
}

TEST_F(ActionIntervalTest, DoneWhenElapsedReachesTheDurationAndRestartRewinds) {
    auto* action = RecordingAction::create("a", 0.5f, nullptr);
    Node* node = Node::create();
    action->startWithTarget(node);
    action->step(0.0f);
    action->step(0.25f);
    EXPECT_FALSE(action->isDone());
    action->step(0.25f);
    EXPECT_TRUE(action->isDone());

    action->startWithTarget(node);
    EXPECT_FALSE(action->isDone());
    EXPECT_EQ(action->getElapsed(), 0.0f);
    EXPECT_TRUE(action->isFirstTick());
}

TEST_F(ActionIntervalTest, StopClearsTheTargetButNotTheOrigin) {
    auto* action = DelayTime::create(1.0f);
    Node* node = Node::create();
    action->startWithTarget(node);
    action->stop();
    EXPECT_EQ(action->getTarget(), nullptr);
    EXPECT_EQ(action->getOriginTarget(), node);
}

TEST_F(ActionIntervalTest, DelayCloneAndReverseKeepTheDuration) {
    auto* delay = DelayTime::create(0.0f);
    // A duration of 0 is raised to FLT_EPSILON, which keeps the division by it defined.
    EXPECT_EQ(delay->getDuration(), FLT_EPSILON);
    auto* longer = DelayTime::create(1.5f);
    EXPECT_EQ(longer->clone()->getDuration(), 1.5f);
    EXPECT_EQ(longer->reverse()->getDuration(), 1.5f);

    auto* extra = ExtraAction::create();
    EXPECT_EQ(extra->getDuration(), 0.0f);
    EXPECT_TRUE(extra->isDone());
    EXPECT_NE(extra->clone(), nullptr);
    EXPECT_NE(extra->reverse(), nullptr);
}

}  // namespace
}  // namespace kumo::test
