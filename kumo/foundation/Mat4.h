#pragma once
// The 4x4 matrix: node transforms, projection and model-view stacks, world transforms.

#include "kumo/foundation/Vec3.h"
#include "kumo/foundation/Vec4.h"

#include <optional>

namespace kumo {

/// Sixteen 32-bit floats in column-major order: element (row r, column c) is m[c*4 + r];
/// m[12], m[13], m[14] hold the translation. A product m1 * m2 applies m2 first.
/// A plain value, copied freely; no virtual operations, no heap.
class Mat4 {
public:
    float m[16];

    /// The identity.
    constexpr Mat4() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}

    /// Sixteen elements given row by row (m12 is row 1, column 2), stored column-major.
    constexpr Mat4(float m11, float m12, float m13, float m14,
                   float m21, float m22, float m23, float m24,
                   float m31, float m32, float m33, float m34,
                   float m41, float m42, float m43, float m44)
        : m{m11, m21, m31, m41, m12, m22, m32, m42, m13, m23, m33, m43, m14, m24, m34, m44} {}

    constexpr Mat4(const Mat4& other) = default;
    constexpr Mat4& operator=(const Mat4& other) = default;
    ~Mat4() = default;

    /// Copies 16 floats as stored (already column-major).
    void set(const float* array);

    /// View matrix looking from eye at target with the given up direction.
    static void createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst);
    static void createLookAt(float eyeX, float eyeY, float eyeZ,
                             float targetX, float targetY, float targetZ,
                             float upX, float upY, float upZ, Mat4* dst);

    /// Perspective projection; fieldOfView in degrees. A field of view of 0 or of a
    /// multiple of 180 degrees has no projection: dst is left untouched.
    static void createPerspective(float fieldOfView, float aspectRatio, float zNear, float zFar,
                                  Mat4* dst);

    /// Orthographic projection of the box [left, right] x [bottom, top] x [zNear, zFar].
    /// Equal bounds give infinities; nothing is validated.
    static void createOrthographicOffCenter(float left, float right, float bottom, float top,
                                            float zNear, float zFar, Mat4* dst);

    /// Rotations about the x and y axes by angle radians.
    static void createRotationX(float angle, Mat4* dst);
    static void createRotationY(float angle, Mat4* dst);

    /// Inverts in place and returns true. A singular matrix (|determinant| <= 2e-37, or a
    /// determinant that is not finite) has no inverse: the call returns false and leaves
    /// the matrix unchanged, so the result must be checked.
    [[nodiscard]] bool inverse();

    /// The inverse as a new matrix, or no value when the matrix is singular (see inverse).
    /// Callers choose explicitly what a singular matrix means for them.
    [[nodiscard]] std::optional<Mat4> getInversed() const;

    /// dst = every element of m times scalar.
    static void multiply(const Mat4& m, float scalar, Mat4* dst);
    /// dst = m1 * m2. dst may be m1 or m2: both are read whole before dst is written.
    static void multiply(const Mat4& m1, const Mat4& m2, Mat4* dst);
    /// this = this * mat.
    void multiply(const Mat4& mat);

    /// this = this * T, T being the translation by (x, y, z).
    void translate(float x, float y, float z);

    /// The point (x, y, z, 1) through the matrix, first three rows, in place or into dst.
    void transformPoint(Vec3* point) const;
    void transformPoint(const Vec3& point, Vec3* dst) const;

    /// The first three rows of M * (x, y, z, w).
    void transformVector(float x, float y, float z, float w, Vec3* dst) const;
    /// All four rows of M * vector, in place or into dst.
    void transformVector(Vec4* vector) const;
    void transformVector(const Vec4& vector, Vec4* dst) const;

    /// 1 on the diagonal, 0 elsewhere.
    static const Mat4 IDENTITY;
};

inline constexpr Mat4 Mat4::IDENTITY{};

}  // namespace kumo
