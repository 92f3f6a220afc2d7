/*
 * Turns a linear time from 0 to 1 into eased progress. tweenTo picks the curve for a tween type,
 * and the curves are pure functions that share no state and can also be called directly. The
 * in-out curves double the time and join two halves at 0.5. The elastic and back curves leave the
 * range from 0 to 1 on the way, so callers must accept values outside it.
 */
#include "kumo/scene/actions/TweenFunction.h"

#include <cfloat>
#include <cmath>

namespace kumo::tweenfunc {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kTwoPi = kPi * 2.0f;

constexpr float kBackOvershoot = 1.70158f;
// Has to stay exactly one more than the overshoot, since their difference is the value of the back
// curve at its end.
constexpr float kBackOvershootPlusOne = 2.70158f;
constexpr float kBackInOutOvershoot = 2.5949094f;  // 1.70158 * 1.525
constexpr float kBackInOutOvershootPlusOne = 3.5949094f;

constexpr float kDefaultElasticPeriod = 0.3f;
constexpr float kInOutElasticPeriod = 0.3f * 1.5f;  // 0.45000002, one step above 0.45

constexpr float kBounceFactor = 7.5625f;

// Parameters of the custom curve: elements 1, 3, 5 and 7.
constexpr int kCustomParamCount = 8;

// A period of 0 divides by zero; one too short (or not finite) makes the phase infinite,
// and the sine of that is not a number. Either gives the curve's own fallback.
float usablePeriod(float period, float fallback) {
    // Only the size is tested, so a negative period is kept.
    return std::isfinite(period) && std::fabs(period) >= FLT_EPSILON ? period : fallback;
}

float quartEaseOut(float t) {
    t -= 1.0f;
    // The even power is positive, hence the sign change: time 0.5 gives -(0.0625 - 1) = 0.9375.
    return -(t * t * t * t - 1.0f);
}

}  // namespace

float tweenTo(float time, TweenType type, const float* easingParam, int easingParamCount) {
    // With the count forced to 0, the elastic cases need to test only the count before they read
    // element 0.
    if (easingParam == nullptr) {
        easingParamCount = 0;
    }
    switch (type) {
        case CUSTOM_EASING: return customEase(time, easingParam, easingParamCount);
        case Linear: return time;
        case Sine_EaseIn: return sineEaseIn(time);
        case Sine_EaseOut: return sineEaseOut(time);
        case Sine_EaseInOut: return sineEaseInOut(time);
        case Quad_EaseIn: return quadraticIn(time);
        case Quad_EaseOut: return quadraticOut(time);
        case Quad_EaseInOut: return quadraticInOut(time);
        case Cubic_EaseIn: return cubicEaseIn(time);
        case Cubic_EaseOut: return cubicEaseOut(time);
        case Cubic_EaseInOut: return cubicEaseInOut(time);
        case Quart_EaseIn: return quartEaseIn(time);
        case Quart_EaseOut: return quartEaseOut(time);
        case Quart_EaseInOut: return quartEaseInOut(time);
        case Quint_EaseIn: return quintEaseIn(time);
        case Quint_EaseOut: return quintEaseOut(time);
        case Quint_EaseInOut: return quintEaseInOut(time);
        case Expo_EaseIn: return expoEaseIn(time);
        case Expo_EaseOut: return expoEaseOut(time);
        case Expo_EaseInOut: return expoEaseInOut(time);
        case Circ_EaseIn: return circEaseIn(time);
        case Circ_EaseOut: return circEaseOut(time);
        case Circ_EaseInOut: return circEaseInOut(time);
        case Elastic_EaseIn:
        case Elastic_EaseOut:
        case Elastic_EaseInOut: {
            // Without a parameter all three curves get 0.3; the longer in-out period applies only
            // when the period passed in is unusable.
            const float period = easingParamCount >= 1 ? easingParam[0] : kDefaultElasticPeriod;
            if (type == Elastic_EaseIn) {
                return elasticEaseIn(time, period);
            }
            if (type == Elastic_EaseOut) {
                return elasticEaseOut(time, period);
            }
            return elasticEaseInOut(time, period);
        }
        case Back_EaseIn: return backEaseIn(time);
        case Back_EaseOut: return backEaseOut(time);
        case Back_EaseInOut: return backEaseInOut(time);
        case Bounce_EaseIn: return bounceEaseIn(time);
        case Bounce_EaseOut: return bounceEaseOut(time);
        case Bounce_EaseInOut: return bounceEaseInOut(time);
    }
    // Numbers outside the table.
    return sineEaseInOut(time);
}

float tweenTo(float time, TweenType type) { return tweenTo(time, type, nullptr, 0); }

float customEase(float time, const float* easingParam, int easingParamCount) {
    // Element 7 is read below, so a shorter array falls back to linear time.
    if (easingParam == nullptr || easingParamCount < kCustomParamCount) {
        return time;
    }
    return bezieratFunction(easingParam[1], easingParam[3], easingParam[5], easingParam[7], time);
}

float sineEaseIn(float t) { return 1.0f - std::cos(t * kHalfPi); }

float sineEaseOut(float t) { return std::sin(t * kHalfPi); }

// The cosine runs from 1 down to -1, which this maps to 0 up to 1.
float sineEaseInOut(float t) { return -0.5f * (std::cos(kPi * t) - 1.0f); }

float quadraticIn(float t) { return t * t; }

float quadraticOut(float t) { return -t * (t - 2.0f); }

float quadraticInOut(float t) {
    float u = t * 2.0f;
    if (u < 1.0f) {
        return 0.5f * u * u;
    }
    // The second half restarts u at 0, where the result is 0.5 and meets the first half. Time 0.75
    // gives u = 0.5 and 0.875.
    u -= 1.0f;
    return -0.5f * (u * (u - 2.0f) - 1.0f);
}

float cubicEaseIn(float t) { return t * t * t; }

float cubicEaseOut(float t) {
    // Shifting to the range -1 to 0 makes the cube end flat at 1: time 0.5 gives -0.125 + 1 =
    // 0.875.
    t -= 1.0f;
    return t * t * t + 1.0f;
}

float cubicEaseInOut(float t) {
    float u = t * 2.0f;
    if (u < 1.0f) {
        return 0.5f * u * u * u;
    }
    // u now runs from -1 to 0, so time 0.75 gives 0.5 * (-0.125 + 2) = 0.9375, the mirror of
    // 0.0625 at time 0.25.
    u -= 2.0f;
    return 0.5f * (u * u * u + 2.0f);
}

float quartEaseIn(float t) { return t * t * t * t; }

float quartEaseInOut(float t) {
    float u = t * 2.0f;
    if (u < 1.0f) {
        return 0.5f * u * u * u * u;
    }
    u -= 2.0f;
    // Unlike the cubic, the fourth power loses the sign of u, so it is subtracted: time 0.75 gives
    // 0.96875.
    return -0.5f * (u * u * u * u - 2.0f);
}

float quintEaseIn(float t) { return t * t * t * t * t; }

float quintEaseOut(float t) {
    t -= 1.0f;
    return t * t * t * t * t + 1.0f;
}

float quintEaseInOut(float t) {
    float u = t * 2.0f;
    if (u < 1.0f) {
        return 0.5f * u * u * u * u * u;
    }
    u -= 2.0f;
    return 0.5f * (u * u * u * u * u + 2.0f);
}

// The test makes the start exactly 0, where the formula would give about -0.00002.
float expoEaseIn(float t) { return t == 0.0f ? 0.0f : std::exp2(10.0f * (t - 1.0f)) - 0.001f; }

// The test makes the end exactly 1, where the formula would stop at about 0.999.
float expoEaseOut(float t) { return t == 1.0f ? 1.0f : 1.0f - std::exp2(-10.0f * t); }

float expoEaseInOut(float t) {
    const float u = t * 2.0f;
    if (u < 1.0f) {
        return 0.5f * std::exp2(10.0f * (u - 1.0f));
    }
    // At u = 1 this is 0.5, where the first half ends.
    return 0.5f * (2.0f - std::exp2(-10.0f * (u - 1.0f)));
}

float circEaseIn(float t) {
    // Time 0.6 leaves 0.64, whose root 0.8 gives 0.2. Beyond 1 this turns negative and the root is
    // not a number, so time must not overshoot.
    const float inside = 1.0f - t * t;
    return static_cast<float>(-(std::sqrt(static_cast<double>(inside)) - 1.0));
}

float circEaseOut(float t) {
    t -= 1.0f;
    return std::sqrt(1.0f - t * t);
}

float circEaseInOut(float t) {
    float u = t * 2.0f;
    if (u < 1.0f) {
        const float inside = 1.0f - u * u;
        return static_cast<float>(-0.5 * (std::sqrt(static_cast<double>(inside)) - 1.0));
    }
    // Time 0.7 gives u = -0.6 and 0.5 * (0.8 + 1) = 0.9, matching 0.1 at time 0.3.
    u -= 2.0f;
    const float inside = 1.0f - u * u;
    return static_cast<float>(0.5 * (std::sqrt(static_cast<double>(inside)) + 1.0));
}

float elasticEaseIn(float t, float period) {
    if (t == 0.0f || t == 1.0f) {
        return t;
    }
    period = usablePeriod(period, kDefaultElasticPeriod);
    const float v = t - 1.0f;
    // The quarter-period shift makes the sine -1 at v = 0, so the swing grows towards 1 whatever
    // the period.
    return -std::exp2(10.0f * v) * std::sin((v - period / 4.0f) * kTwoPi / period);
}

float elasticEaseOut(float t, float period) {
    if (t == 0.0f || t == 1.0f) {
        return t;
    }
    period = usablePeriod(period, kDefaultElasticPeriod);
    // The same shift gives -1 + 1 = 0 at the start, after which the swing dies away around 1.
    return std::exp2(-10.0f * t) * std::sin((t - period / 4.0f) * kTwoPi / period) + 1.0f;
}

float elasticEaseInOut(float t, float period) {
    if (t == 0.0f || t == 1.0f) {
        return t;
    }
    period = usablePeriod(period, kInOutElasticPeriod);
    const float v = t * 2.0f - 1.0f;
    const float wave = std::sin((v - period / 4.0f) * kTwoPi / period);
    // At v = 0 the wave is -1, so both branches give 0.5 there and the halves join.
    if (v < 0.0f) {
        return -0.5f * std::exp2(10.0f * v) * wave;
    }
    return std::exp2(-10.0f * v) * wave * 0.5f + 1.0f;
}

// Negative until t passes about 0.63: time 0.5 gives 0.25 * (1.35079 - 1.70158), about -0.088.
float backEaseIn(float t) { return t * t * (kBackOvershootPlusOne * t - kBackOvershoot); }

float backEaseOut(float t) {
    const float v = t - 1.0f;
    // Mirrors backEaseIn, so time 0.5 gives about 1.088.
    return v * v * (kBackOvershootPlusOne * v + kBackOvershoot) + 1.0f;
}

float backEaseInOut(float t) {
    const float u = t * 2.0f;
    if (u < 1.0f) {
        return 0.5f * u * u * (kBackInOutOvershootPlusOne * u - kBackInOutOvershoot);
    }
    const float v = u - 2.0f;
    return 0.5f * v * v * (kBackInOutOvershootPlusOne * v + kBackInOutOvershoot) + 1.0f;
}

float bounceTime(float t) {
    // The thresholds are compared in double precision, the offsets are single.
    const double d = t;
    float v = 0.0f;
    float base = 0.0f;
    // Each of the four arcs is a parabola that reaches 1 at its joints. The factor is 2.75
    // squared, so this one hits 1 at 1 / 2.75.
    if (d < 1.0 / 2.75) {
        return kBounceFactor * t * t;
    }
    if (d < 2.0 / 2.75) {
        // The arc is centred on 1.5 / 2.75 and dips to 0.75 there; time 0.5 gives about 0.7656.
        v = t - 1.5f / 2.75f;
        base = 0.75f;
    } else if (d < 2.5 / 2.75) {
        v = t - 2.25f / 2.75f;
        base = 0.9375f;
    } else {
        v = t - 2.625f / 2.75f;
        base = 0.984375f;
    }
    return kBounceFactor * v * v + base;
}

// The bounce played backwards and upside down: time 0.5 gives 1 - 0.7656, about 0.2344.
float bounceEaseIn(float t) { return 1.0f - bounceTime(1.0f - t); }

float bounceEaseOut(float t) { return bounceTime(t); }

float bounceEaseInOut(float t) {
    if (t < 0.5f) {
        return (1.0f - bounceTime(1.0f - t * 2.0f)) * 0.5f;
    }
    return bounceTime(t * 2.0f - 1.0f) * 0.5f + 0.5f;
}

float bezieratFunction(float a, float b, float c, float d, float t) {
    const float rest = 1.0f - t;
    // A cubic Bezier in one dimension that starts at a and ends at d, with t used directly as the
    // curve parameter. Values 0, 0, 1, 1 at time 0.25 give 0.140625 + 0.015625 = 0.15625.
    return a * std::pow(rest, 3.0f) + 3.0f * b * t * rest * rest + 3.0f * c * t * t * rest + d * std::pow(t, 3.0f);
}

}  // namespace kumo::tweenfunc
