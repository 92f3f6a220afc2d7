#pragma once

namespace kumo::ui {

/// Space kept around a widget by the linear and relative layouts, in points.
struct Margin {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    Margin() = default;
    Margin(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
    Margin(const Margin&) = default;
    Margin& operator=(const Margin&) = default;

    bool equals(const Margin& other) const {
        return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
    }

    static const Margin ZERO;
};

inline const Margin Margin::ZERO{};

}  // namespace kumo::ui
