/*
 * Computes products, differences and unit lengths of 3D vectors, writing results through dst or in
 * place.
 */
#include "kumo/foundation/Vec3.h"

#include <cmath>

namespace kumo {

float Vec3::dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

void Vec3::cross(const Vec3& a, const Vec3& b, Vec3* dst) {
    const float x = a.y * b.z - a.z * b.y;
    const float y = a.z * b.x - a.x * b.z;
    const float z = a.x * b.y - a.y * b.x;
    dst->x = x;
    dst->y = y;
    dst->z = z;
}

// Each component reads only its own inputs before it is written, so dst may be a or b.
void Vec3::subtract(const Vec3& a, const Vec3& b, Vec3* dst) {
    dst->x = a.x - b.x;
    dst->y = a.y - b.y;
    dst->z = a.z - b.z;
}

void Vec3::normalize() {
    float n = x * x + y * y + z * z;
    if (n == 1.0f) {
        return;
    }
    n = std::sqrt(n);
    // Dividing by a zero length would give NaN components.
    if (n < 2e-37f) {
        return;
    }
    n = 1.0f / n;
    x *= n;
    y *= n;
    z *= n;
}

}  // namespace kumo
