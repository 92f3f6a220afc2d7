/*
 * Converts stored texts to int, float and bool, clamping numbers that the target type cannot hold.
 */
#include "kumo/studio/KsbValue.h"

#include "kumo/foundation/NumberUtils.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace studio {

int ksbInt(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    // strtoll saturates where atoi's overflow would be undefined.
    const long long value = std::strtoll(text, nullptr, 10);
    // "3000000000" becomes 2147483647.
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

float ksbFloat(const char* text) {
    const double value = kumo::utils::atof(text);
    // Comes before the clamps, which would turn infinity into FLT_MAX.
    if (!std::isfinite(value)) {
        return 0.0f;
    }
    if (value > FLT_MAX) {
        return FLT_MAX;
    }
    if (value < -FLT_MAX) {
        return -FLT_MAX;
    }
    return static_cast<float>(value);
}

// "1" is true; "2" and "true" are false.
bool ksbBool(const char* text) { return ksbInt(text) == 1; }

}  // namespace studio
