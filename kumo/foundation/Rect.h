#pragma once
// Axis-aligned rectangles: an origin and a size.

#include "kumo/foundation/Size.h"
#include "kumo/foundation/Vec2.h"

namespace kumo {

/// Four floats x, y, width, height (origin then size). A negative width or height is kept
/// as given; the max accessors simply add.
class Rect {
public:
    Vec2 origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float width, float height)
        : origin(x, y), size(width, height) {}
    constexpr Rect(const Rect& other) = default;
    constexpr Rect& operator=(const Rect& other) = default;
    ~Rect() = default;

    void setRect(float x, float y, float width, float height);

    /// Origins equal by Vec2::equals and both size components within FLT_EPSILON.
    bool equals(const Rect& rect) const;

    float getMinX() const { return origin.x; }
    float getMinY() const { return origin.y; }
    float getMaxX() const { return origin.x + size.width; }
    float getMaxY() const { return origin.y + size.height; }

    /// True when the point lies inside or on any of the four edges.
    bool containsPoint(const Vec2& point) const;

    /// (0, 0, 0, 0).
    static const Rect ZERO;
};

inline constexpr Rect Rect::ZERO{0.0f, 0.0f, 0.0f, 0.0f};

}  // namespace kumo
