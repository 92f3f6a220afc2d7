/*
 * Writes interpolated values to a subclass's property while progress is below 1, then the exact
 * end value, optionally stopping the target.
 */
#include "kumo/audio/ios/KSPropertyModifier.h"

KSPropertyModifier::KSPropertyModifier(int interpolationType, float startVal, float endVal)
    : interpolator_(interpolationType, startVal, endVal), startValue_(startVal), endValue_(endVal) {}

void KSPropertyModifier::modify(float t) {
    if (t < 1.0f) {
        _setTargetProperty(interpolator_.interpolate(t));
        return;
    }
    _setTargetProperty(endValue_);
    if (stopTargetWhenComplete_) {
        _stopTarget();
    }
}

void KSPropertyModifier::setStartValue(float startValue) {
    startValue_ = startValue;
    interpolator_.setStart(startValue);
}

void KSPropertyModifier::setEndValue(float endValue) {
    endValue_ = endValue;
    // Progress below 1 reads the interpolator's copy, so both must change together.
    interpolator_.setEnd(endValue);
}
