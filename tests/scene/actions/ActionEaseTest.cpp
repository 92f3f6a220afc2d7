/*
 * Tests the easing actions, which bend the time that an inner action receives. A table gives for
 * each ease a factory, the curve it must follow and the type its reverse must have, and the
 * parameterized tests take each row through timing, reverse, clone and null input. The tests after
 * them cover what single eases add, such as overshoot, periods and bezier values, and how an ease
 * stops and owns its inner action. The inner action is a recorder whose times list holds what the
 * ease passed on, so most checks compare that list with the curve.
 */
#include "kumo/scene/actions/ActionEase.h"

#include "scene/ActionRecorder.h"
#include "kumo/scene/actions/ActionManager.h"
#include "kumo/scene/actions/EaseBack.h"
#include "kumo/scene/actions/EaseBezierAction.h"
#include "kumo/scene/actions/EaseBounce.h"
#include "kumo/scene/actions/EaseCircleAction.h"
#include "kumo/scene/actions/EaseCubicAction.h"
#include "kumo/scene/actions/EaseElastic.h"
#include "kumo/scene/actions/EaseExponential.h"
#include "kumo/scene/actions/EaseQuadraticAction.h"
#include "kumo/scene/actions/EaseQuarticAction.h"
#include "kumo/scene/actions/EaseQuinticAction.h"
#include "kumo/scene/actions/EaseSine.h"
#include "kumo/scene/actions/TweenFunction.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <typeinfo>

namespace kumo::test {
namespace {

using ::testing::ElementsAre;

// Gives the create functions of the ease classes one common signature, so that they fit the
// table's function pointer. Eases that accept more arguments, such as the elastic ones with their
// period, are created here from the action alone and so run with their default.
template <typename Ease>
ActionEase* make(ActionInterval* action) {
    return Ease::create(action);
}

// The bezier ease gets its four values after creation, so it needs a factory of its own. The null
// check hands a refused inner action back as null, which NeedsAnInnerActionAndItsReverse expects,
// instead of calling a method on it.
ActionEase* makeBezier(ActionInterval* action) {
    EaseBezierAction* ease = EaseBezierAction::create(action);
    if (ease != nullptr) {
        ease->setBezierParamer(0.0f, 0.2f, 0.9f, 1.0f);
    }
    return ease;
}

// One row of the table. Both functions are plain pointers, to which a lambda without captures
// converts, so a row can fix extra curve arguments such as the elastic period.
struct EaseCase {
    const char* name;
    ActionEase* (*create)(ActionInterval*);
    float (*curve)(float);
    // Held by pointer because type_info cannot be copied; the object typeid refers to lives until
    // the program ends.
    const std::type_info* reversedKind;
};

// GoogleTest finds this through the argument's namespace and prints the row's name where it would
// otherwise dump the struct's bytes.
void PrintTo(const EaseCase& ease, std::ostream* out) { *out << ease.name; }

// Two rules for reversing meet here. In the exponential, sine, elastic, bounce and back families
// In turns into Out and Out into In; the quadratic, quartic, quintic, circle and cubic eases keep
// their own type, as do the bezier and each InOut. A new row must state which rule its class
// follows.
const EaseCase kEases[] = {
    {"ExponentialIn", make<EaseExponentialIn>, tweenfunc::expoEaseIn, &typeid(EaseExponentialOut)},
    {"ExponentialOut", make<EaseExponentialOut>, tweenfunc::expoEaseOut, &typeid(EaseExponentialIn)},
    {"ExponentialInOut", make<EaseExponentialInOut>, tweenfunc::expoEaseInOut, &typeid(EaseExponentialInOut)},
    {"SineIn", make<EaseSineIn>, tweenfunc::sineEaseIn, &typeid(EaseSineOut)},
    {"SineOut", make<EaseSineOut>, tweenfunc::sineEaseOut, &typeid(EaseSineIn)},
    {"SineInOut", make<EaseSineInOut>, tweenfunc::sineEaseInOut, &typeid(EaseSineInOut)},
    {"ElasticIn", make<EaseElasticIn>, [](float t) { return tweenfunc::elasticEaseIn(t, 0.3f); },
     &typeid(EaseElasticOut)},
    {"ElasticOut", make<EaseElasticOut>, [](float t) { return tweenfunc::elasticEaseOut(t, 0.3f); },
     &typeid(EaseElasticIn)},
    {"ElasticInOut", make<EaseElasticInOut>, [](float t) { return tweenfunc::elasticEaseInOut(t, 0.3f); },
     &typeid(EaseElasticInOut)},
    {"BounceIn", make<EaseBounceIn>, tweenfunc::bounceEaseIn, &typeid(EaseBounceOut)},
    {"BounceOut", make<EaseBounceOut>, tweenfunc::bounceEaseOut, &typeid(EaseBounceIn)},
    {"BounceInOut", make<EaseBounceInOut>, tweenfunc::bounceEaseInOut, &typeid(EaseBounceInOut)},
    {"BackIn", make<EaseBackIn>, tweenfunc::backEaseIn, &typeid(EaseBackOut)},
    {"BackOut", make<EaseBackOut>, tweenfunc::backEaseOut, &typeid(EaseBackIn)},
    {"BackInOut", make<EaseBackInOut>, tweenfunc::backEaseInOut, &typeid(EaseBackInOut)},
    {"Bezier", makeBezier, [](float t) { return tweenfunc::bezieratFunction(0.0f, 0.2f, 0.9f, 1.0f, t); },
     &typeid(EaseBezierAction)},
    {"QuadraticIn", make<EaseQuadraticActionIn>, tweenfunc::quadraticIn, &typeid(EaseQuadraticActionIn)},
    {"QuadraticOut", make<EaseQuadraticActionOut>, tweenfunc::quadraticOut, &typeid(EaseQuadraticActionOut)},
    {"QuadraticInOut", make<EaseQuadraticActionInOut>, tweenfunc::quadraticInOut,
     &typeid(EaseQuadraticActionInOut)},
    {"QuarticIn", make<EaseQuarticActionIn>, tweenfunc::quartEaseIn, &typeid(EaseQuarticActionIn)},
    {"QuarticInOut", make<EaseQuarticActionInOut>, tweenfunc::quartEaseInOut, &typeid(EaseQuarticActionInOut)},
    {"QuinticIn", make<EaseQuinticActionIn>, tweenfunc::quintEaseIn, &typeid(EaseQuinticActionIn)},
    {"QuinticOut", make<EaseQuinticActionOut>, tweenfunc::quintEaseOut, &typeid(EaseQuinticActionOut)},
    {"QuinticInOut", make<EaseQuinticActionInOut>, tweenfunc::quintEaseInOut, &typeid(EaseQuinticActionInOut)},
    {"CircleIn", make<EaseCircleActionIn>, tweenfunc::circEaseIn, &typeid(EaseCircleActionIn)},
    {"CircleOut", make<EaseCircleActionOut>, tweenfunc::circEaseOut, &typeid(EaseCircleActionOut)},
    {"CircleInOut", make<EaseCircleActionInOut>, tweenfunc::circEaseInOut, &typeid(EaseCircleActionInOut)},
    {"CubicIn", make<EaseCubicActionIn>, tweenfunc::cubicEaseIn, &typeid(EaseCubicActionIn)},
    {"CubicOut", make<EaseCubicActionOut>, tweenfunc::cubicEaseOut, &typeid(EaseCubicActionOut)},
    {"CubicInOut", make<EaseCubicActionInOut>, tweenfunc::cubicEaseInOut, &typeid(EaseCubicActionInOut)},
};

// Each test below runs once for each row of kEases, which it reads with GetParam().
class EaseKindTest : public ActionFixture, public ::testing::WithParamInterface<EaseCase> {
protected:
    RecordingAction* record(const std::string& name, float duration) {
        return RecordingAction::create(name, duration, &journal);
    }
};

TEST_P(EaseKindTest, DeliversTheEasedTimeToItsInnerAction) {
    auto* inner = record("inner", 2.0f);
    ActionEase* ease = GetParam().create(inner);
    ASSERT_NE(ease, nullptr);
    EXPECT_FLOAT_EQ(ease->getDuration(), 2.0f);
    EXPECT_EQ(ease->getInnerAction(), inner);

    Node* node = Node::create();
    ease->startWithTarget(node);
    EXPECT_EQ(inner->getTarget(), node);
    // Fractions 0, 0.25, 0.5, 0.8, 1 of the run.
    for (float dt : {0.0f, 0.5f, 0.5f, 0.6f, 0.4f}) {
        // The first step counts as time 0. The others bring the elapsed time to 0.5, 1, 1.6 and 2
        // s, and dividing by the duration of 2 s gives the fractions compared below.
        ease->step(dt);
    }
    // An assertion and not an expectation, because the loop below indexes five entries.
    ASSERT_EQ(inner->times.size(), 5u);
    const float fractions[] = {0.0f, 0.25f, 0.5f, 0.8f, 1.0f};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(inner->times[i], GetParam().curve(fractions[i])) << "at " << fractions[i];
    }
    EXPECT_TRUE(ease->isDone());
    EXPECT_FLOAT_EQ(inner->getElapsed(), 0.0f) << "the inner action is driven by update alone";
}

TEST_P(EaseKindTest, ReverseWrapsTheInnerReverseInThePairedEase) {
    ActionEase* ease = GetParam().create(record("inner", 2.0f));
    ActionEase* reversed = dynamic_cast<ActionEase*>(ease->reverse());
    ASSERT_NE(reversed, nullptr);
    // typeid on a dereferenced polymorphic pointer yields the type of the object, not ActionEase,
    // so an Out ease returned where In is due is noticed.
    EXPECT_EQ(typeid(*reversed), *GetParam().reversedKind);
    auto* reversedInner = dynamic_cast<RecordingAction*>(reversed->getInnerAction());
    ASSERT_NE(reversedInner, nullptr);
    // The recorder marks its reverse with a minus, so this shows that the new ease wraps the
    // reversed inner action and not the original one.
    EXPECT_EQ(reversedInner->name, "inner-");
    EXPECT_FLOAT_EQ(reversed->getDuration(), 2.0f);
}

TEST_P(EaseKindTest, CloneRunsTheSameCurveOnItsOwnCopyOfTheInnerAction) {
    auto* inner = record("inner", 1.0f);
    ActionEase* ease = GetParam().create(inner);
    ActionEase* copy = dynamic_cast<ActionEase*>(ease->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(typeid(*copy), typeid(*ease));
    auto* copiedInner = dynamic_cast<RecordingAction*>(copy->getInnerAction());
    ASSERT_NE(copiedInner, nullptr);
    // The plus is the recorder's mark for a clone; sharing the original inner action would leave
    // the name as "inner".
    EXPECT_EQ(copiedInner->name, "inner+");

    copy->startWithTarget(Node::create());
    // Uses up the first tick at time 0. The next step then stands at 0.3 of the 1 s run, which is
    // entry 1 of the list.
    copy->step(0.0f);
    copy->step(0.3f);
    // Running the copy must not reach the original's inner action.
    EXPECT_TRUE(inner->times.empty());
    ASSERT_EQ(copiedInner->times.size(), 2u);
    EXPECT_FLOAT_EQ(copiedInner->times[1], GetParam().curve(0.3f));
}

TEST_P(EaseKindTest, NeedsAnInnerActionAndItsReverse) {
    EXPECT_EQ(GetParam().create(nullptr), nullptr);
    // An ease can be built around an action that has no reverse; only asking for the ease's own
    // reverse then gives null.
    ActionEase* ease = GetParam().create(IrreversibleAction::create(1.0f));
    ASSERT_NE(ease, nullptr);
    EXPECT_EQ(ease->reverse(), nullptr);
}

// The row's name becomes the test's suffix, so it must be unique and made of letters, digits or
// underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(AllEases, EaseKindTest, ::testing::ValuesIn(kEases),
                         [](const ::testing::TestParamInfo<EaseCase>& info) { return std::string(info.param.name); });

class ActionEaseTest : public ActionFixture {
protected:
    RecordingAction* record(const std::string& name, float duration) {
        return RecordingAction::create(name, duration, &journal);
    }
};

TEST_F(ActionEaseTest, OvershootingEasesPassTimesOutsideTheRun) {
    auto* backIn = record("backIn", 1.0f);
    auto* backOut = record("backOut", 1.0f);
    auto* elasticOut = record("elasticOut", 1.0f);
    // update is called directly, with no target and no first tick, so each recorder gets exactly
    // one time, the curve's value at that point.
    EaseBackIn::create(backIn)->update(0.25f);
    EaseBackOut::create(backOut)->update(0.75f);
    EaseElasticOut::create(elasticOut)->update(0.1f);

    // 0.0625 (2.70158 × 0.25 - 1.70158) and its mirror.
    EXPECT_NEAR(backIn->times.at(0), -0.06413656f, 1e-6f);
    // The out curve is one minus the in curve at the remaining time: 1 - backIn(1 - 0.75) = 1 +
    // 0.06413656.
    EXPECT_NEAR(backOut->times.at(0), 1.06413656f, 1e-6f);
    // With the default period of 0.3 the usual elastic formula gives 2^-1 × sin(π/6) + 1 = 0.5 ×
    // 0.5 + 1 = 1.25.
    EXPECT_NEAR(elasticOut->times.at(0), 1.25f, 1e-6f);
}

TEST_F(ActionEaseTest, StopStopsTheInnerActionFirst) {
    auto* inner = record("inner", 1.0f);
    ActionEase* ease = EaseSineIn::create(inner);
    ease->startWithTarget(Node::create());
    // Drops the line written by the start, so that only the effect of stop is compared.
    journal.clear();
    ease->stop();
    EXPECT_THAT(journal, ElementsAre("inner.stop"));
    EXPECT_EQ(inner->getTarget(), nullptr);
    EXPECT_EQ(ease->getTarget(), nullptr);
}

TEST_F(ActionEaseTest, KeepsItsInnerActionAliveUntilItGoes) {
    ActionEase* ease = EaseCubicActionIn::create(record("inner", 1.0f));
    ease->retain();
    // The retain above carries the ease over the drain. The recorder has no such reference from
    // the test, so it survives only if the ease holds one.
    drainPool();
    EXPECT_TRUE(linesOf(journal, "inner.destroyed").empty());
    ease->release();
    EXPECT_THAT(linesOf(journal, "inner.destroyed"), ElementsAre("inner.destroyed"));
}

TEST_F(ActionEaseTest, RunByTheManagerExponentialInStopsShortAndStopsItsInner) {
    auto* inner = record("inner", 2.0f);
    auto* manager = new ActionManager();
    Node* node = Node::create();
    manager->addAction(EaseExponentialIn::create(inner), node, false);
    // A few frames more than 2 s: sums of 1/60 in single precision fall short of 2.
    for (int frame = 0; frame < 125; ++frame) {
        // The first update counts as time 0, so 125 calls cover 124/60, about 2.07 s. Once the
        // ease is done and removed, the calls left over have nothing to step.
        manager->update(1.0f / 60);
    }
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0u);
    ASSERT_FALSE(inner->times.empty());
    // The curve ends at 0.999, so the inner action never receives 1. The ease still finishes,
    // since being done depends on the elapsed time and not on the eased value.
    EXPECT_FLOAT_EQ(inner->times.back(), 0.999f);
    EXPECT_THAT(linesOf(journal, "inner.stop"), ElementsAre("inner.stop"));
    // The manager was made with new, so this gives up the test's own reference.
    manager->release();
}

TEST_F(ActionEaseTest, ElasticKeepsItsPeriodThroughCloneAndReverse) {
    EXPECT_FLOAT_EQ(EaseElasticIn::create(record("a", 1.0f))->getPeriod(), 0.3f);

    // 0.6 differs from the default of 0.3, so a clone or reverse that dropped the period would
    // show here.
    EaseElasticIn* ease = EaseElasticIn::create(record("b", 1.0f), 0.6f);
    EXPECT_FLOAT_EQ(ease->getPeriod(), 0.6f);
    EXPECT_FLOAT_EQ(ease->clone()->getPeriod(), 0.6f);
    EaseElastic* reversed = ease->reverse();
    ASSERT_NE(reversed, nullptr);
    EXPECT_FLOAT_EQ(reversed->getPeriod(), 0.6f);
    EXPECT_FLOAT_EQ(EaseElasticInOut::create(record("c", 1.0f), 0.6f)->reverse()->getPeriod(), 0.6f);
}

// A period of 0 as a divisor would lead to infinity or NaN. The test asks only that each delivered
// time is finite, not which value it has.
TEST_F(ActionEaseTest, ElasticWithPeriodZeroDeliversNumbers) {
    auto* inner = record("inner", 1.0f);
    ActionEase* ease = EaseElasticIn::create(inner, 0.0f);
    ease->startWithTarget(Node::create());
    ease->step(0.0f);
    for (int frame = 0; frame < 10; ++frame) {
        ease->step(0.1f);
    }
    for (float time : inner->times) {
        EXPECT_TRUE(std::isfinite(time)) << time;
    }
}

TEST_F(ActionEaseTest, BezierReverseRunsItsValuesBackwards) {
    auto* inner = record("inner", 1.0f);
    EaseBezierAction* ease = EaseBezierAction::create(inner);
    ease->setBezierParamer(0.1f, 0.2f, 0.9f, 0.7f);
    EaseBezierAction* reversed = ease->reverse();
    ASSERT_NE(reversed, nullptr);
    auto* reversedInner = static_cast<RecordingAction*>(reversed->getInnerAction());

    for (float t : {0.0f, 0.25f, 1.0f}) {
        ease->update(t);
        reversed->update(t);
    }
    // At t = 0.25 the weights of the four values are 0.421875, 0.421875, 0.140625 and 0.015625.
    // Forwards that is 0.0421875 + 0.084375 + 0.1265625 + 0.0109375 = 0.2640625; with the values
    // taken as 0.7, 0.9, 0.2, 0.1 it is 0.7046875. The ends are the first and last value
    // themselves.
    EXPECT_THAT(inner->times, ElementsAre(0.1f, ::testing::FloatEq(0.2640625f), ::testing::FloatEq(0.7f)));
    EXPECT_THAT(reversedInner->times, ElementsAre(0.7f, ::testing::FloatEq(0.7046875f), ::testing::FloatEq(0.1f)));

    // The clone has to carry the four values along, or it would not give the same 0.2640625.
    EaseBezierAction* copy = ease->clone();
    copy->update(0.25f);
    EXPECT_FLOAT_EQ(static_cast<RecordingAction*>(copy->getInnerAction())->times.at(0), 0.2640625f);
}

// The table's bezier row sets its values in makeBezier, so an ease without them is covered only
// here.
TEST_F(ActionEaseTest, BezierWithoutValuesRunsItsInnerActionUnchanged) {
    auto* inner = record("inner", 1.0f);
    ActionEase* ease = EaseBezierAction::create(inner);
    for (float t : {0.0f, 0.3f, 0.75f, 1.0f}) {
        ease->update(t);
    }
    EXPECT_THAT(inner->times, ElementsAre(::testing::FloatNear(0.0f, 1e-6f), ::testing::FloatNear(0.3f, 1e-6f),
                                          ::testing::FloatNear(0.75f, 1e-6f), ::testing::FloatNear(1.0f, 1e-6f)));
}

}  // namespace
}  // namespace kumo::test
