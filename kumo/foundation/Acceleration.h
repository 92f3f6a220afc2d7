#pragma once

#include "kumo/foundation/Ref.h"

namespace kumo {

/// One accelerometer sample, in g along the axes of the current interface orientation.
class Acceleration : public Ref {
public:
    Acceleration();
    /// Copies the sample only; the copy is an object of its own with a fresh reference count.
    Acceleration(const Acceleration& other);
    Acceleration& operator=(const Acceleration& other);
    ~Acceleration() override;

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double timestamp = 0.0;
};

}  // namespace kumo
