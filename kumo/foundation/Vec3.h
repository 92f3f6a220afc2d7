#pragma once
// The 3D vector: vertex positions and camera vectors.

namespace kumo {

/// A plain 3D value: three 32-bit floats x, y, z. Copied freely; no virtual operations.
class Vec3 {
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float xx, float yy, float zz) : x(xx), y(yy), z(zz) {}
    constexpr Vec3(const Vec3& other) = default;
    constexpr Vec3& operator=(const Vec3& other) = default;
    ~Vec3() = default;

    /// a.x*b.x + a.y*b.y + a.z*b.z.
    static float dot(const Vec3& a, const Vec3& b);

    /// dst = a x b. Reads every input before writing, so dst may alias a or b.
    static void cross(const Vec3& a, const Vec3& b, Vec3* dst);

    /// dst = a - b.
    static void subtract(const Vec3& a, const Vec3& b, Vec3* dst);

    /// Scales to length 1 in place. A vector whose squared length is exactly 1, or whose
    /// length is below 2e-37 (the zero vector), is left unchanged.
    void normalize();
};

}  // namespace kumo
