#pragma once
// Extents: widths and heights of nodes, textures and the screen.

#include "kumo/foundation/Vec2.h"

namespace kumo {

/// Two 32-bit floats, width then height. Nothing keeps them non-negative.
class Size {
public:
    float width = 0.0f;
    float height = 0.0f;

    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    constexpr Size(const Size& other) = default;
    /// width = point.x, height = point.y.
    constexpr explicit Size(const Vec2& point) : width(point.x), height(point.y) {}
    constexpr Size& operator=(const Size& other) = default;
    ~Size() = default;

    void setSize(float w, float h) {
        width = w;
        height = h;
    }

    Size operator+(const Size& right) const { return Size(width + right.width, height + right.height); }
    Size operator-(const Size& right) const { return Size(width - right.width, height - right.height); }
    Size operator*(float a) const { return Size(width * a, height * a); }

    /// True when both components differ by strictly less than FLT_EPSILON.
    bool equals(const Size& target) const;

    /// (0, 0).
    static const Size ZERO;
};

inline constexpr Size Size::ZERO{0.0f, 0.0f};

}  // namespace kumo
