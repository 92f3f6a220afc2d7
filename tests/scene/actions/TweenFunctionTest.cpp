/*
 * Checks the easing curves as plain functions of time and the tweenTo dispatcher that selects one
 * by type. A table of hand-worked points fixes the curves themselves; the dispatcher is then
 * compared with those same functions, so its tests rely on the table for the actual values. The
 * rest covers what callers can get wrong: types outside the enumeration, missing or short
 * parameter arrays, and elastic periods that can't be divided by. Nothing is shared between tests
 * except the constant table.
 */
#include "kumo/scene/actions/TweenFunction.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace kumo::tweenfunc {
namespace {

// One expected point of one curve. Several rows may share a curve, and the name is kept only to
// identify the row when it fails.
struct CurvePoint {
    const char* curve;
    // A plain function pointer, so curves that take more than the time are wrapped in lambdas
    // without captures, with the period or control points written inside them.
    float (*function)(float);
    float t;
    // Rows of related curves can be checked against each other. For example bounceEaseIn at 0.8 is
    // 1 - bounceTime(0.2) = 1 - 0.3025 = 0.6975, and bounceEaseInOut at 0.1 is half of 1 -
    // bounceTime(0.8), which is 0.03.
    float expected;
};

// Expected values worked out by hand from the curves' definitions (exact fractions, or
// angles reduced to the first turn).
const CurvePoint kCurvePoints[] = {
    {"sineEaseIn", sineEaseIn, 0.0f, 0.0f},
    {"sineEaseIn", sineEaseIn, 0.5f, 0.29289322f},  // 1 - cos 45°
    {"sineEaseIn", sineEaseIn, 1.0f / 3.0f, 0.13397460f},  // 1 - cos 30°
    {"sineEaseIn", sineEaseIn, 1.0f, 1.0f},
    {"sineEaseOut", sineEaseOut, 0.0f, 0.0f},
    {"sineEaseOut", sineEaseOut, 0.5f, 0.70710678f},
    {"sineEaseOut", sineEaseOut, 1.0f / 3.0f, 0.5f},  // sin 30°
    {"sineEaseOut", sineEaseOut, 1.0f, 1.0f},
    {"sineEaseInOut", sineEaseInOut, 0.0f, 0.0f},
    {"sineEaseInOut", sineEaseInOut, 0.25f, 0.14644661f},  // (1 - cos 45°) / 2
    {"sineEaseInOut", sineEaseInOut, 0.5f, 0.5f},
    {"sineEaseInOut", sineEaseInOut, 1.0f, 1.0f},

    {"quadraticIn", quadraticIn, 0.0f, 0.0f},
    {"quadraticIn", quadraticIn, 0.3f, 0.09f},
    {"quadraticIn", quadraticIn, 0.5f, 0.25f},
    {"quadraticIn", quadraticIn, 1.0f, 1.0f},
    {"quadraticOut", quadraticOut, 0.0f, 0.0f},
    {"quadraticOut", quadraticOut, 0.2f, 0.36f},
    {"quadraticOut", quadraticOut, 0.5f, 0.75f},
    {"quadraticOut", quadraticOut, 1.0f, 1.0f},
    {"quadraticInOut", quadraticInOut, 0.0f, 0.0f},
    {"quadraticInOut", quadraticInOut, 0.25f, 0.125f},
    {"quadraticInOut", quadraticInOut, 0.5f, 0.5f},
    {"quadraticInOut", quadraticInOut, 0.75f, 0.875f},
    {"quadraticInOut", quadraticInOut, 1.0f, 1.0f},

    {"cubicEaseIn", cubicEaseIn, 0.0f, 0.0f},
    {"cubicEaseIn", cubicEaseIn, 0.2f, 0.008f},
    {"cubicEaseIn", cubicEaseIn, 0.5f, 0.125f},
    {"cubicEaseIn", cubicEaseIn, 1.0f, 1.0f},
    {"cubicEaseOut", cubicEaseOut, 0.0f, 0.0f},
    {"cubicEaseOut", cubicEaseOut, 0.5f, 0.875f},
    {"cubicEaseOut", cubicEaseOut, 1.0f, 1.0f},
    {"cubicEaseInOut", cubicEaseInOut, 0.0f, 0.0f},
    {"cubicEaseInOut", cubicEaseInOut, 0.25f, 0.0625f},
    {"cubicEaseInOut", cubicEaseInOut, 0.5f, 0.5f},
    {"cubicEaseInOut", cubicEaseInOut, 0.75f, 0.9375f},
    {"cubicEaseInOut", cubicEaseInOut, 1.0f, 1.0f},

    {"quartEaseIn", quartEaseIn, 0.0f, 0.0f},
    {"quartEaseIn", quartEaseIn, 0.5f, 0.0625f},
    {"quartEaseIn", quartEaseIn, 1.0f, 1.0f},
    {"quartic out", [](float t) { return tweenTo(t, Quart_EaseOut); }, 0.0f, 0.0f},
    {"quartic out", [](float t) { return tweenTo(t, Quart_EaseOut); }, 0.5f, 0.9375f},
    {"quartic out", [](float t) { return tweenTo(t, Quart_EaseOut); }, 1.0f, 1.0f},
    {"quartEaseInOut", quartEaseInOut, 0.0f, 0.0f},
    {"quartEaseInOut", quartEaseInOut, 0.25f, 0.03125f},
    {"quartEaseInOut", quartEaseInOut, 0.5f, 0.5f},
    {"quartEaseInOut", quartEaseInOut, 0.75f, 0.96875f},
    {"quartEaseInOut", quartEaseInOut, 1.0f, 1.0f},

    {"quintEaseIn", quintEaseIn, 0.0f, 0.0f},
    {"quintEaseIn", quintEaseIn, 0.5f, 0.03125f},
    {"quintEaseIn", quintEaseIn, 1.0f, 1.0f},
    {"quintEaseOut", quintEaseOut, 0.0f, 0.0f},
    {"quintEaseOut", quintEaseOut, 0.5f, 0.96875f},
    {"quintEaseOut", quintEaseOut, 1.0f, 1.0f},
    {"quintEaseInOut", quintEaseInOut, 0.0f, 0.0f},
    {"quintEaseInOut", quintEaseInOut, 0.25f, 0.015625f},
    {"quintEaseInOut", quintEaseInOut, 0.5f, 0.5f},
    {"quintEaseInOut", quintEaseInOut, 0.75f, 0.984375f},
    {"quintEaseInOut", quintEaseInOut, 1.0f, 1.0f},

    {"expoEaseIn", expoEaseIn, 0.0f, 0.0f},
    {"expoEaseIn", expoEaseIn, 0.5f, 0.03025f},  // 2^-5 - 0.001
    {"expoEaseIn", expoEaseIn, 0.9f, 0.499f},
    {"expoEaseIn", expoEaseIn, 1.0f, 0.999f},  // stops short of 1
    {"expoEaseOut", expoEaseOut, 0.0f, 0.0f},
    {"expoEaseOut", expoEaseOut, 0.1f, 0.5f},
    {"expoEaseOut", expoEaseOut, 0.5f, 0.96875f},
    {"expoEaseOut", expoEaseOut, 1.0f, 1.0f},
    {"expoEaseInOut", expoEaseInOut, 0.0f, 0.00048828125f},  // 2^-11: the ends are not pinned
    {"expoEaseInOut", expoEaseInOut, 0.25f, 0.015625f},
    {"expoEaseInOut", expoEaseInOut, 0.5f, 0.5f},
    {"expoEaseInOut", expoEaseInOut, 1.0f, 0.99951171875f},

    {"circEaseIn", circEaseIn, 0.0f, 0.0f},
    {"circEaseIn", circEaseIn, 0.5f, 0.13397460f},  // 1 - √0.75
    {"circEaseIn", circEaseIn, 0.6f, 0.2f},
    {"circEaseIn", circEaseIn, 1.0f, 1.0f},
    {"circEaseOut", circEaseOut, 0.0f, 0.0f},
    {"circEaseOut", circEaseOut, 0.4f, 0.8f},
    {"circEaseOut", circEaseOut, 0.5f, 0.86602540f},
    {"circEaseOut", circEaseOut, 1.0f, 1.0f},
    {"circEaseInOut", circEaseInOut, 0.0f, 0.0f},
    {"circEaseInOut", circEaseInOut, 0.3f, 0.1f},
    {"circEaseInOut", circEaseInOut, 0.5f, 0.5f},
    {"circEaseInOut", circEaseInOut, 0.7f, 0.9f},
    {"circEaseInOut", circEaseInOut, 1.0f, 1.0f},

    // Period 0.3: one swing is 0.3 of the run, so angles come out as simple fractions of a turn.
    {"elasticEaseIn 0.3", [](float t) { return elasticEaseIn(t, 0.3f); }, 0.0f, 0.0f},
    {"elasticEaseIn 0.3", [](float t) { return elasticEaseIn(t, 0.3f); }, 0.5f, -0.015625f},  // -2^-5 sin 30°
    {"elasticEaseIn 0.3", [](float t) { return elasticEaseIn(t, 0.3f); }, 0.7f, 0.125f},  // -2^-3 sin -450°
    {"elasticEaseIn 0.3", [](float t) { return elasticEaseIn(t, 0.3f); }, 1.0f, 1.0f},
    {"elasticEaseOut 0.3", [](float t) { return elasticEaseOut(t, 0.3f); }, 0.0f, 0.0f},
    {"elasticEaseOut 0.3", [](float t) { return elasticEaseOut(t, 0.3f); }, 0.1f, 1.25f},  // 2^-1 sin 30° + 1
    {"elasticEaseOut 0.3", [](float t) { return elasticEaseOut(t, 0.3f); }, 0.5f, 1.015625f},
    {"elasticEaseOut 0.3", [](float t) { return elasticEaseOut(t, 0.3f); }, 1.0f, 1.0f},
    {"elasticEaseInOut 0.45", [](float t) { return elasticEaseInOut(t, 0.45f); }, 0.0f, 0.0f},
    {"elasticEaseInOut 0.45", [](float t) { return elasticEaseInOut(t, 0.45f); }, 0.25f, 0.011969444f},  // 2^-6 sin 50°
    {"elasticEaseInOut 0.45", [](float t) { return elasticEaseInOut(t, 0.45f); }, 0.5f, 0.5f},  // sin -90° / 2 + 1
    {"elasticEaseInOut 0.45", [](float t) { return elasticEaseInOut(t, 0.45f); }, 0.75f, 0.98803056f},
    {"elasticEaseInOut 0.45", [](float t) { return elasticEaseInOut(t, 0.45f); }, 1.0f, 1.0f},

    {"backEaseIn", backEaseIn, 0.0f, 0.0f},
    {"backEaseIn", backEaseIn, 0.5f, -0.0876975f},  // dips below 0
    {"backEaseIn", backEaseIn, 1.0f, 1.0f},
    {"backEaseOut", backEaseOut, 0.0f, 0.0f},
    {"backEaseOut", backEaseOut, 0.5f, 1.0876975f},  // rises above 1
    {"backEaseOut", backEaseOut, 1.0f, 1.0f},
    {"backEaseInOut", backEaseInOut, 0.0f, 0.0f},
    {"backEaseInOut", backEaseInOut, 0.25f, -0.09968184f},
    {"backEaseInOut", backEaseInOut, 0.5f, 0.5f},
    {"backEaseInOut", backEaseInOut, 1.0f, 1.0f},

    {"bounceTime", bounceTime, 0.0f, 0.0f},
    {"bounceTime", bounceTime, 0.2f, 0.3025f},  // first arc
    {"bounceTime", bounceTime, 0.5f, 0.765625f},  // second arc: 7.5625 (1/22)² + 0.75
    {"bounceTime", bounceTime, 0.8f, 0.94f},  // third arc: 7.5625 (1/55)² + 0.9375
    {"bounceTime", bounceTime, 1.0f, 1.0f},  // last arc: 7.5625 (1/22)² + 0.984375
    {"bounceEaseOut", bounceEaseOut, 0.5f, 0.765625f},
    {"bounceEaseIn", bounceEaseIn, 0.0f, 0.0f},
    {"bounceEaseIn", bounceEaseIn, 0.5f, 0.234375f},
    {"bounceEaseIn", bounceEaseIn, 0.8f, 0.6975f},
    {"bounceEaseIn", bounceEaseIn, 1.0f, 1.0f},
    {"bounceEaseInOut", bounceEaseInOut, 0.0f, 0.0f},
    {"bounceEaseInOut", bounceEaseInOut, 0.1f, 0.03f},
    {"bounceEaseInOut", bounceEaseInOut, 0.25f, 0.1171875f},
    {"bounceEaseInOut", bounceEaseInOut, 0.5f, 0.5f},
    {"bounceEaseInOut", bounceEaseInOut, 1.0f, 1.0f},

    {"bezier 0 0.2 0.9 1", [](float t) { return bezieratFunction(0.0f, 0.2f, 0.9f, 1.0f, t); }, 0.0f, 0.0f},
    {"bezier 0 0.2 0.9 1", [](float t) { return bezieratFunction(0.0f, 0.2f, 0.9f, 1.0f, t); }, 0.5f, 0.5375f},
    {"bezier 0 0.2 0.9 1", [](float t) { return bezieratFunction(0.0f, 0.2f, 0.9f, 1.0f, t); }, 1.0f, 1.0f},
    {"bezier 2 0 0 5", [](float t) { return bezieratFunction(2.0f, 0.0f, 0.0f, 5.0f, t); }, 0.0f, 2.0f},
    {"bezier 2 0 0 5", [](float t) { return bezieratFunction(2.0f, 0.0f, 0.0f, 5.0f, t); }, 0.5f, 0.875f},
    {"bezier 2 0 0 5", [](float t) { return bezieratFunction(2.0f, 0.0f, 0.0f, 5.0f, t); }, 1.0f, 5.0f},
};

TEST(TweenFunctionTest, CurvesMatchTheirHandWorkedValues) {
    for (const CurvePoint& point : kCurvePoints) {
        // The tolerance is absolute because many expected values are 0 or close to it, where a
        // comparison relative to the value would leave no room for rounding in sines and powers.
        // At 2e-6 it still tells the 0.999 at the end of expoEaseIn from 1.
        EXPECT_NEAR(point.function(point.t), point.expected, 2e-6f) << point.curve << " at " << point.t;
    }
}

// Pairs each type with the function it must select and compares the two results, so a swapped case
// in the dispatcher shows up. Quart_EaseOut isn't in this list; the point table checks it through
// tweenTo.
TEST(TweenFunctionTest, TweenToSelectsTheCurveOfEachType) {
    struct Entry {
        TweenType type;
        float (*curve)(float);
    };
    // The elastic rows use a period of 0.3, which is what tweenTo takes when it is called without
    // parameters.
    const Entry entries[] = {
        {Linear, [](float t) { return t; }},
        {Sine_EaseIn, sineEaseIn},
        {Sine_EaseOut, sineEaseOut},
        {Sine_EaseInOut, sineEaseInOut},
        {Quad_EaseIn, quadraticIn},
        {Quad_EaseOut, quadraticOut},
        {Quad_EaseInOut, quadraticInOut},
        {Cubic_EaseIn, cubicEaseIn},
        {Cubic_EaseOut, cubicEaseOut},
        {Cubic_EaseInOut, cubicEaseInOut},
        {Quart_EaseIn, quartEaseIn},
        {Quart_EaseInOut, quartEaseInOut},
        {Quint_EaseIn, quintEaseIn},
        {Quint_EaseOut, quintEaseOut},
        {Quint_EaseInOut, quintEaseInOut},
        {Expo_EaseIn, expoEaseIn},
        {Expo_EaseOut, expoEaseOut},
        {Expo_EaseInOut, expoEaseInOut},
        {Circ_EaseIn, circEaseIn},
        {Circ_EaseOut, circEaseOut},
        {Circ_EaseInOut, circEaseInOut},
        {Elastic_EaseIn, [](float t) { return elasticEaseIn(t, 0.3f); }},
        {Elastic_EaseOut, [](float t) { return elasticEaseOut(t, 0.3f); }},
        {Elastic_EaseInOut, [](float t) { return elasticEaseInOut(t, 0.3f); }},
        {Back_EaseIn, backEaseIn},
        {Back_EaseOut, backEaseOut},
        {Back_EaseInOut, backEaseInOut},
        {Bounce_EaseIn, bounceEaseIn},
        {Bounce_EaseOut, bounceEaseOut},
        {Bounce_EaseInOut, bounceEaseInOut},
    };
    for (const Entry& entry : entries) {
        // The ends and the middle are avoided on purpose: many curves meet at 0 and 1, and the
        // in-out curves tend to meet at 0.5, so equal values there would prove little. The times
        // fall on both sides of the middle to reach both halves of the in-out curves.
        for (float t : {0.15f, 0.4f, 0.85f}) {
            EXPECT_FLOAT_EQ(tweenTo(t, entry.type), entry.curve(t)) << "type " << entry.type << " at " << t;
        }
    }
}

TEST(TweenFunctionTest, TypesOutsideTheTableEaseInAndOutWithASine) {
    // The values lie just outside the table, far outside it and at both limits of int, so a range
    // check that does arithmetic on the type would be exposed to overflow.
    for (int type : {-2, 31, 100, 10000, INT_MIN, INT_MAX}) {
        // The expected value is (1 - cos 45°) / 2, the sine in-out curve at a quarter. A linear
        // fallback would return 0.25 instead.
        EXPECT_FLOAT_EQ(tweenTo(0.25f, static_cast<TweenType>(type)), 0.14644661f) << type;
    }
}

// The last argument is the number of elements in the array. The elastic types read element 0 as
// their period, and only if the array is there and the count covers it.
TEST(TweenFunctionTest, ElasticTypesTakeThePeriodFromParameterZero) {
    const float params[] = {0.6f};
    EXPECT_FLOAT_EQ(tweenTo(0.4f, Elastic_EaseIn, params, 1), elasticEaseIn(0.4f, 0.6f));
    EXPECT_FLOAT_EQ(tweenTo(0.4f, Elastic_EaseOut, params, 1), elasticEaseOut(0.4f, 0.6f));
    EXPECT_FLOAT_EQ(tweenTo(0.4f, Elastic_EaseInOut, params, 1), elasticEaseInOut(0.4f, 0.6f));
    // A null array counts as no parameter even though the count says 1, so the period falls back
    // to 0.3 and nothing is read.
    EXPECT_FLOAT_EQ(tweenTo(0.4f, Elastic_EaseOut, nullptr, 1), elasticEaseOut(0.4f, 0.3f));
}

TEST(TweenFunctionTest, ElasticTypeWithoutAParameterUsesTheDefaultPeriod) {
    // The array holds a value, but the count says it is not a parameter.
    const std::vector<float> params = {5.0f};
    // This is the table's value for elasticEaseOut with a period of 0.3 at 0.5, namely 2^-5 sin
    // 150° + 1. With the period of 5 from the array the result would lie below 1.
    EXPECT_FLOAT_EQ(tweenTo(0.5f, Elastic_EaseOut, params.data(), 0), 1.015625f);
}

TEST(TweenFunctionTest, CustomEasingRunsTheBezierOfTheOddParameters) {
    // The even elements are not part of the curve.
    const float params[] = {99.0f, 0.0f, 99.0f, 0.2f, 99.0f, 0.9f, 99.0f, 1.0f};
    // Elements 1, 3, 5 and 7 are the control values 0, 0.2, 0.9 and 1. At 0.5 their weights are
    // 1/8, 3/8, 3/8 and 1/8, which gives 0.075 + 0.3375 + 0.125 = 0.5375. Any 99 in the sum would
    // push the result far above 1.
    EXPECT_FLOAT_EQ(tweenTo(0.5f, CUSTOM_EASING, params, 8), 0.5375f);
    EXPECT_FLOAT_EQ(customEase(1.0f, params, 8), 1.0f);
    // With no parameters the time comes back unchanged, both from customEase itself and through
    // tweenTo.
    EXPECT_FLOAT_EQ(customEase(0.5f, nullptr, 0), 0.5f);
    EXPECT_FLOAT_EQ(tweenTo(0.3f, CUSTOM_EASING), 0.3f);
}

TEST(TweenFunctionTest, CustomEasingWithTooFewParametersReadsNothingPastThem) {
    // Exactly sized heap arrays: a read past the end is caught by the address sanitizer.
    for (int count : {1, 4, 7}) {
        // The elements start at zero, so a curve built from them would return 0 rather than the
        // 0.3 expected for an unchanged time.
        auto params = std::make_unique<float[]>(static_cast<std::size_t>(count));
        EXPECT_FLOAT_EQ(tweenTo(0.3f, CUSTOM_EASING, params.get(), count), 0.3f) << count;
    }
    const float params[] = {0.0f, 5.0f, 0.0f, 5.0f, 0.0f, 5.0f, 0.0f, 5.0f};
    // A negative count must be treated as too few, not converted to a large unsigned number. The
    // array really has eight elements, and with 5 for every control value the curve would be 5 at
    // any time, so using it couldn't go unnoticed.
    EXPECT_FLOAT_EQ(customEase(0.3f, params, -8), 0.3f);
}

// A period is divided by inside the sine, so a bad one would turn the result into NaN. Each curve
// has to replace such a period by a usable one instead.
TEST(TweenFunctionTest, ElasticCurvesWithADegeneratePeriodStayNumbers) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // Both zeros divide to infinity or NaN. 1e-40 isn't zero, but it is so small that 2π divided
    // by it overflows a float, so a test against zero alone wouldn't catch it. An infinite period
    // gives infinity over infinity, and NaN spreads through any sum.
    for (float period : {0.0f, -0.0f, 1e-40f, nan, infinity}) {
        // Starting at 0.05 keeps the samples between the ends, where the formula isn't replaced by
        // a fixed 0 or 1.
        for (float t = 0.05f; t < 1.0f; t += 0.1f) {
            // In and out fall back to the default period, in-out to its own 0.45000002.
            EXPECT_FLOAT_EQ(elasticEaseIn(t, period), elasticEaseIn(t, 0.3f)) << period << " at " << t;
            // The comparison also proves that the result is a number, since NaN equals nothing,
            // not even another NaN.
            EXPECT_FLOAT_EQ(elasticEaseOut(t, period), elasticEaseOut(t, 0.3f)) << period << " at " << t;
            // The period is written as a product because 0.3f * 1.5f isn't the same float as
            // 0.45f, and the fallback has to match closely.
            EXPECT_FLOAT_EQ(elasticEaseInOut(t, period), elasticEaseInOut(t, 0.3f * 1.5f)) << period << " at " << t;
        }
    }
    const float zero[] = {0.0f};
    // The same must hold when the zero comes in as a parameter: element 0 is present and counted,
    // so tweenTo doesn't fall back for lack of one.
    EXPECT_TRUE(std::isfinite(tweenTo(0.5f, Elastic_EaseIn, zero, 1)));
}

TEST(TweenFunctionTest, ExponentialInStartsSlightlyNegative) {
    // Just after the start the curve is 2^-9.999 - 0.001, about -0.00002, although the table has
    // exactly 0 at time 0. Code that takes the result as a fraction must therefore accept values
    // slightly below 0.
    EXPECT_LT(expoEaseIn(1e-4f), 0.0f);
    // The power of two is positive, so the curve can't fall as far as -0.001, the constant taken
    // from it.
    EXPECT_GT(expoEaseIn(1e-4f), -0.001f);
}

}  // namespace
}  // namespace kumo::tweenfunc
