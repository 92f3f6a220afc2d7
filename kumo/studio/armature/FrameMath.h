#pragma once

#include <cmath>
#include <limits>

namespace studio {

/// A frame count or index from a float, truncated toward zero and held within int, so that
/// an absurd value from a damaged file cannot overflow; NaN gives 0.
inline int truncateToInt(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    constexpr double kMax = std::numeric_limits<int>::max();
    constexpr double kMin = std::numeric_limits<int>::min();
    if (value >= kMax) {
        return std::numeric_limits<int>::max();
    }
    if (value <= kMin) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);
}

}  // namespace studio
