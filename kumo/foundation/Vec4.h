#pragma once
// The 4D vector: homogeneous points.

namespace kumo {

/// A plain 4D value: four 32-bit floats x, y, z, w. Copied freely; no virtual operations.
class Vec4 {
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Vec4() = default;
    constexpr Vec4(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}
    constexpr Vec4(const Vec4& other) = default;
    constexpr Vec4& operator=(const Vec4& other) = default;
    ~Vec4() = default;

    void set(float xx, float yy, float zz, float ww);
};

}  // namespace kumo
