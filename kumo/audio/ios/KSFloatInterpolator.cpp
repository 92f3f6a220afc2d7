/*
 * Turns a progress value into a point between two ends, following the curve selected by the stored
 * type.
 */
#include "kumo/audio/ios/KSFloatInterpolator.h"

#include <cmath>

KSFloatInterpolator::KSFloatInterpolator(int type, float startVal, float endVal)
    : start_(startVal), end_(endVal), interpolationType_(type) {
    (void)lastValue_;
}

float KSFloatInterpolator::interpolate(float t) const {
    // Negated so that a NaN, which fails the comparison, also ends here.
    if (!(t < 1.0f)) {
        return end_;
    }
    switch (interpolationType_) {
        case kKSInterpolationLinear:
            return start_ + t * (end_ - start_);
        case kKSInterpolationSmooth: {
            const double td = t;
            const auto u = static_cast<float>(td * td * (3.0 - 2.0 * td));
            return start_ + u * (end_ - start_);
        }
        case kKSInterpolationExponential:
            if (end_ > start_) {
                // The formula below gives 2^-10 - 0.001 at 0, slightly under zero, so the start is
                // returned exactly.
                if (t == 0.0f) {
                    return start_;
                }
                return start_ + (std::exp2(10.0f * (t - 1.0f)) - 0.001f) * (end_ - start_);
            }
            // A falling curve drops fast first: from 1 to 0, progress 0.5 already gives about
            // 0.031.
            return start_ + (end_ - start_) * (1.0f - std::exp2(-10.0f * t));
        default:
            return 0.0f;
    }
}
