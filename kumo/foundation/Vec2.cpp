/*
 * Does the float arithmetic of 2D vectors, each result computed only from its inputs.
 */
#include "kumo/foundation/Vec2.h"

#include <cfloat>
#include <cmath>

namespace kumo {

float Vec2::length() const {
    return std::sqrt(x * x + y * y);
}

Vec2 Vec2::getNormalized() const {
    Vec2 v(*this);
    float n = x * x + y * y;
    if (n == 1.0f) {
        return v;
    }
    // n holds the squared length until here: (3, 4) goes 25, 5, 0.2 and ends as (0.6, 0.8).
    n = std::sqrt(n);
    // Without this the zero vector would become NaN, as 0 times infinity.
    if (n < 2e-37f) {
        return v;
    }
    n = 1.0f / n;
    v.x *= n;
    v.y *= n;
    return v;
}

Vec2 Vec2::rotateByAngle(const Vec2& pivot, float angle) const {
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    const float dx = x - pivot.x;
    const float dy = y - pivot.y;
    return Vec2(pivot.x + c * dx - s * dy, pivot.y + s * dx + c * dy);
}

bool Vec2::isLineIntersect(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D,
                           float* S, float* T) {
    if ((A.x == B.x && A.y == B.y) || (C.x == D.x && C.y == D.y)) {
        return false;
    }
    const float denom = (B.x - A.x) * (D.y - C.y) - (D.x - C.x) * (B.y - A.y);
    if (denom == 0.0f) {
        return false;
    }
    // With A(0,0), B(2,0), C(1,-1), D(1,1), denom is 4 and S = 2 / 4 = 0.5, the middle of AB.
    if (S != nullptr) {
        *S = ((D.x - C.x) * (A.y - C.y) - (D.y - C.y) * (A.x - C.x)) / denom;
    }
    if (T != nullptr) {
        *T = ((B.x - A.x) * (A.y - C.y) - (B.y - A.y) * (A.x - C.x)) / denom;
    }
    return true;
}

}  // namespace kumo
