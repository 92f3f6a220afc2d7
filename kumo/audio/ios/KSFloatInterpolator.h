#pragma once

enum {
    kKSInterpolationLinear = 0,
    kKSInterpolationSmooth = 1,
    kKSInterpolationExponential = 2,
};

/// A value from `start` to `end` along a curve, for a progress from 0 to 1.
class KSFloatInterpolator {
public:
    KSFloatInterpolator(int type, float startVal, float endVal);

    /// `end` for a progress of 1 or more (and for a NaN); 0 for an unknown curve.
    float interpolate(float t) const;

    float start() const { return start_; }
    void setStart(float start) { start_ = start; }
    float end() const { return end_; }
    void setEnd(float end) { end_ = end; }
    int interpolationType() const { return interpolationType_; }
    void setInterpolationType(int type) { interpolationType_ = type; }

private:
    float start_;
    float end_;
    float lastValue_ = 0.0f;
    int interpolationType_;
};
