#pragma once

#include "kumo/audio/ios/KSFloatInterpolator.h"

#include <typeinfo>

/// Moves one audio property from a start value to an end value, one step per `modify`
/// with a progress from 0 to 1; at the end it can stop its target. Subclasses name the
/// property and the target.
class KSPropertyModifier {
public:
    KSPropertyModifier(int interpolationType, float startVal, float endVal);
    virtual ~KSPropertyModifier() = default;
    KSPropertyModifier(const KSPropertyModifier&) = delete;
    KSPropertyModifier& operator=(const KSPropertyModifier&) = delete;

    /// Below 1 the property takes the curve's value; at 1 or more it takes the end value
    /// and, when asked, the target stops.
    void modify(float t);

    float startValue() const { return startValue_; }
    void setStartValue(float startValue);
    float endValue() const { return endValue_; }
    void setEndValue(float endValue);
    int interpolationType() const { return interpolator_.interpolationType(); }
    void setInterpolationType(int type) { interpolator_.setInterpolationType(type); }
    bool stopTargetWhenComplete() const { return stopTargetWhenComplete_; }
    void setStopTargetWhenComplete(bool stop) { stopTargetWhenComplete_ = stop; }

    virtual void _setTargetProperty(float value) { (void)value; }
    virtual float _getTargetProperty() { return 0.0f; }
    virtual void _stopTarget() {}
    /// The kind of target the modifier is made for; nothing checks it.
    virtual const std::type_info& _allowableType() const { return typeid(void); }

private:
    KSFloatInterpolator interpolator_;
    float startValue_;
    float endValue_;
    bool stopTargetWhenComplete_ = false;
};
