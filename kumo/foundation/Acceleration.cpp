/*
 * Copies and assigns the sample fields one by one; the Ref base starts anew on construction and is
 * left alone on assignment.
 */
#include "kumo/foundation/Acceleration.h"

namespace kumo {

Acceleration::Acceleration() = default;

Acceleration::Acceleration(const Acceleration& other)
    : Ref(), x(other.x), y(other.y), z(other.z), timestamp(other.timestamp) {}

Acceleration& Acceleration::operator=(const Acceleration& other) {
    x = other.x;
    y = other.y;
    z = other.z;
    timestamp = other.timestamp;
    return *this;
}

Acceleration::~Acceleration() = default;

}  // namespace kumo
