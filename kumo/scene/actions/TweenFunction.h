#pragma once

#include <cstdint>

/// Easing curves: pure functions from a time fraction t (normally 0..1) to an eased
/// fraction. All of them are single precision; their constants and rounding are fixed,
/// since stored animation data and the feel of the game depend on them.
namespace kumo::tweenfunc {

/// An easing type number as stored in animation data. Any value outside
/// CUSTOM_EASING..Bounce_EaseInOut is valid and selects the sine in-out curve.
enum TweenType : std::int32_t {
    CUSTOM_EASING = -1,
    Linear = 0,
    Sine_EaseIn = 1,
    Sine_EaseOut = 2,
    Sine_EaseInOut = 3,
    Quad_EaseIn = 4,
    Quad_EaseOut = 5,
    Quad_EaseInOut = 6,
    Cubic_EaseIn = 7,
    Cubic_EaseOut = 8,
    Cubic_EaseInOut = 9,
    Quart_EaseIn = 10,
    Quart_EaseOut = 11,
    Quart_EaseInOut = 12,
    Quint_EaseIn = 13,
    Quint_EaseOut = 14,
    Quint_EaseInOut = 15,
    Expo_EaseIn = 16,
    Expo_EaseOut = 17,
    Expo_EaseInOut = 18,
    Circ_EaseIn = 19,
    Circ_EaseOut = 20,
    Circ_EaseInOut = 21,
    Elastic_EaseIn = 22,
    Elastic_EaseOut = 23,
    Elastic_EaseInOut = 24,
    Back_EaseIn = 25,
    Back_EaseOut = 26,
    Back_EaseInOut = 27,
    Bounce_EaseIn = 28,
    Bounce_EaseOut = 29,
    Bounce_EaseInOut = 30,
};

/// The eased value of `time` for `type`. `easingParam` holds `easingParamCount` floats
/// owned by the caller (it may be null): element 0 is the elastic period, elements 1, 3, 5
/// and 7 are the custom Bezier's four values. Parameters the array does not hold are never
/// read: an elastic curve without element 0 uses the period 0.3, a custom curve without
/// all eight elements returns `time` unchanged.
float tweenTo(float time, TweenType type, const float* easingParam, int easingParamCount);
/// `tweenTo` without parameters.
float tweenTo(float time, TweenType type);

/// The cubic Bezier over elements 1, 3, 5 and 7 of the parameters; `time` unchanged when
/// the array is null or holds fewer than eight floats.
float customEase(float time, const float* easingParam, int easingParamCount);

float sineEaseIn(float t);
float sineEaseOut(float t);
float sineEaseInOut(float t);

float quadraticIn(float t);
float quadraticOut(float t);
float quadraticInOut(float t);

float cubicEaseIn(float t);
float cubicEaseOut(float t);
float cubicEaseInOut(float t);

// The quartic out curve exists only as tween type Quart_EaseOut.
float quartEaseIn(float t);
float quartEaseInOut(float t);

float quintEaseIn(float t);
float quintEaseOut(float t);
float quintEaseInOut(float t);

/// 0 at 0, then 2^(10(t - 1)) - 0.001: it ends at 0.999, not 1.
float expoEaseIn(float t);
float expoEaseOut(float t);
/// The ends are not pinned: 0.00048828125 at 0 and 0.99951171875 at 1.
float expoEaseInOut(float t);

float circEaseIn(float t);
float circEaseOut(float t);
float circEaseInOut(float t);

/// The elastic curves overshoot both ways. A period of 0 (or one too short, or not finite,
/// to divide by) is replaced by 0.3 for the in and out curves and by 0.45000002 for the
/// in-out curve.
float elasticEaseIn(float t, float period);
float elasticEaseOut(float t, float period);
float elasticEaseInOut(float t, float period);

/// The back curves overshoot: in dips below 0, out rises above 1.
float backEaseIn(float t);
float backEaseOut(float t);
float backEaseInOut(float t);

/// The bounce shape shared by the three bounce curves.
float bounceTime(float t);
float bounceEaseIn(float t);
float bounceEaseOut(float t);
float bounceEaseInOut(float t);

/// Cubic Bezier of the four values a, b, c, d at t: a at 0, d at 1.
float bezieratFunction(float a, float b, float c, float d, float t);

}  // namespace kumo::tweenfunc
