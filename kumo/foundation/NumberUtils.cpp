#include "kumo/foundation/NumberUtils.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace kumo {

int kmNextPOT(int x) {
    // Unsigned arithmetic: 0 - 1 wraps to all ones and back to 0, without overflow.
    unsigned int v = static_cast<unsigned int>(x) - 1u;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return static_cast<int>(v + 1u);
}

namespace utils {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

double atof(const char* text) {
    if (text == nullptr) {
        return 0.0;
    }
    // The copy: at most 255 characters, always terminated.
    char buffer[kAtofBufferSize];
    const size_t length = ::strnlen(text, kAtofBufferSize - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';

    // Keep at most seven digits after the first point, when the point leaves room for
    // them in the copy (point + 8 <= 255). Only the surplus digits of that run are
    // dropped: cutting the whole text there would lose an exponent ("1.0000000e-05").
    char* point = std::strchr(buffer, '.');
    if (point != nullptr && (point - buffer) + 8 <= kAtofBufferSize - 1) {
        char* keptEnd = point + 1;
        int digits = 0;
        while (digits < 7 && isDigit(*keptEnd)) {
            ++keptEnd;
            ++digits;
        }
        if (digits == 7) {
            char* rest = keptEnd;
            while (isDigit(*rest)) {
                ++rest;
            }
            if (rest != keptEnd) {
                std::memmove(keptEnd, rest, std::strlen(rest) + 1);
            }
        }
    }
    return std::strtod(buffer, nullptr);
}

int wholeNonNegativeInt(float value) {
    if (!(value > 0.0f)) {
        return 0;
    }
    if (value >= static_cast<float>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    return static_cast<int>(value);
}

unsigned int wholeNonNegativeUnsigned(float value) {
    if (!(value > 0.0f)) {
        return 0;
    }
    if (value >= static_cast<float>(std::numeric_limits<unsigned int>::max())) {
        return std::numeric_limits<unsigned int>::max();
    }
    return static_cast<unsigned int>(value);
}

}  // namespace utils
}  // namespace kumo
