#pragma once
// The 2D vector: positions, offsets, anchor points, touch locations.

#include <cfloat>
#include <cmath>

namespace kumo {

/// A plain 2D value: two 32-bit floats, x then y. Copied freely; no virtual operations.
class Vec2 {
public:
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float xx, float yy) : x(xx), y(yy) {}
    constexpr Vec2(const Vec2& other) = default;
    constexpr Vec2& operator=(const Vec2& other) = default;
    ~Vec2() = default;

    /// Component-wise in place.
    Vec2& operator+=(const Vec2& v) {
        x += v.x;
        y += v.y;
        return *this;
    }
    Vec2& operator-=(const Vec2& v) {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    /// Scales both components in place.
    Vec2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }

    /// sqrt(x*x + y*y) in single precision.
    float length() const;

    /// A copy scaled to length 1. A vector whose squared length is exactly 1, or whose
    /// length is below 2e-37 (the zero vector), comes back unchanged.
    Vec2 getNormalized() const;

    void setPoint(float xx, float yy) {
        x = xx;
        y = yy;
    }

    /// True when both components differ by strictly less than FLT_EPSILON.
    bool equals(const Vec2& v) const {
        // Inline: every position change of every node asks it.
        return std::fabs(x - v.x) < FLT_EPSILON && std::fabs(y - v.y) < FLT_EPSILON;
    }

    /// This point rotated by `angle` radians (counter-clockwise when positive) about `pivot`.
    Vec2 rotateByAngle(const Vec2& pivot, float angle) const;

    /// Tests the infinite lines AB and CD. False when A == B or C == D (exact compare) or
    /// the lines are parallel; S and T are then untouched. Otherwise writes, to whichever
    /// of S and T is not null, the parameter of the crossing along AB (S) and along CD (T),
    /// and returns true. The segments meet when both lie in [0, 1].
    static bool isLineIntersect(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D,
                                float* S = nullptr, float* T = nullptr);

    /// (0, 0).
    static const Vec2 ZERO;
    /// (0.5, 0.5).
    static const Vec2 ANCHOR_MIDDLE;
    /// (0, 1).
    static const Vec2 ANCHOR_TOP_LEFT;
};

inline constexpr Vec2 Vec2::ZERO{0.0f, 0.0f};
inline constexpr Vec2 Vec2::ANCHOR_MIDDLE{0.5f, 0.5f};
inline constexpr Vec2 Vec2::ANCHOR_TOP_LEFT{0.0f, 1.0f};

}  // namespace kumo
