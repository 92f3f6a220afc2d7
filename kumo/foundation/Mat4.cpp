#include "kumo/foundation/Mat4.h"

#include <cmath>
#include <cstring>

namespace kumo {

namespace {

// One matrix column in a 128-bit register; the compiler maps the arithmetic onto the
// processor's 4-lane single-precision unit (SSE, NEON).
using Float4 = float __attribute__((vector_size(16)));

inline Float4 loadColumn(const float* p) {
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void storeColumn(float* p, Float4 v) {
    std::memcpy(p, &v, sizeof v);
}

// Column 0 times x plus column 1 times y plus column 2 times z plus column 3 times w,
// summed in that order.
inline Float4 combineColumns(const Mat4& mat, float x, float y, float z, float w) {
    return loadColumn(mat.m) * x + loadColumn(mat.m + 4) * y + loadColumn(mat.m + 8) * z +
           loadColumn(mat.m + 12) * w;
}

}  // namespace

void Mat4::set(const float* array) {
    std::memcpy(m, array, sizeof m);
}

void Mat4::createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst) {
    createLookAt(eye.x, eye.y, eye.z, target.x, target.y, target.z, up.x, up.y, up.z, dst);
}

void Mat4::createLookAt(float eyeX, float eyeY, float eyeZ,
                        float targetX, float targetY, float targetZ,
                        float upX, float upY, float upZ, Mat4* dst) {
    const Vec3 eye(eyeX, eyeY, eyeZ);
    const Vec3 target(targetX, targetY, targetZ);
    Vec3 up(upX, upY, upZ);
    up.normalize();

    Vec3 zaxis;
    Vec3::subtract(eye, target, &zaxis);
    zaxis.normalize();

    Vec3 xaxis;
    Vec3::cross(up, zaxis, &xaxis);
    xaxis.normalize();

    Vec3 yaxis;
    Vec3::cross(zaxis, xaxis, &yaxis);
    yaxis.normalize();

    float* d = dst->m;
    d[0] = xaxis.x;
    d[1] = yaxis.x;
    d[2] = zaxis.x;
    d[3] = 0.0f;
    d[4] = xaxis.y;
    d[5] = yaxis.y;
    d[6] = zaxis.y;
    d[7] = 0.0f;
    d[8] = xaxis.z;
    d[9] = yaxis.z;
    d[10] = zaxis.z;
    d[11] = 0.0f;
    d[12] = -Vec3::dot(xaxis, eye);
    d[13] = -Vec3::dot(yaxis, eye);
    d[14] = -Vec3::dot(zaxis, eye);
    d[15] = 1.0f;
}

void Mat4::createPerspective(float fieldOfView, float aspectRatio, float zNear, float zFar,
                             Mat4* dst) {
    const float halfAngle = fieldOfView * 0.017453292f * 0.5f;
    const double theta = halfAngle;
    // A half angle at a multiple of pi/2 has no finite cotangent (or no width at all).
    if (std::fabs(std::fmod(theta, 1.5707963705062866)) < 9.999999974752427e-7) {
        return;
    }
    const float fn = 1.0f / (zFar - zNear);
    const float factor = 1.0f / static_cast<float>(std::tan(theta));

    std::memset(dst->m, 0, sizeof dst->m);
    dst->m[0] = (1.0f / aspectRatio) * factor;
    dst->m[5] = factor;
    dst->m[10] = -(zNear + zFar) * fn;
    dst->m[11] = -1.0f;
    dst->m[14] = -2.0f * zFar * zNear * fn;
}

void Mat4::createOrthographicOffCenter(float left, float right, float bottom, float top,
                                       float zNear, float zFar, Mat4* dst) {
    std::memset(dst->m, 0, sizeof dst->m);
    dst->m[0] = 2.0f / (right - left);
    dst->m[5] = 2.0f / (top - bottom);
    dst->m[10] = 2.0f / (zNear - zFar);
    dst->m[12] = (left + right) / (left - right);
    dst->m[13] = (top + bottom) / (bottom - top);
    dst->m[14] = (zNear + zFar) / (zNear - zFar);
    dst->m[15] = 1.0f;
}

void Mat4::createRotationX(float angle, Mat4* dst) {
    const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
    const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
    *dst = IDENTITY;
    dst->m[5] = c;
    dst->m[6] = s;
    dst->m[9] = -s;
    dst->m[10] = c;
}

void Mat4::createRotationY(float angle, Mat4* dst) {
    const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
    const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
    *dst = IDENTITY;
    dst->m[0] = c;
    dst->m[2] = -s;
    dst->m[8] = s;
    dst->m[10] = c;
}

bool Mat4::inverse() {
    // Laplace expansion: 2x2 minors of the top two rows (a) and the bottom two rows (b).
    const float a0 = m[0] * m[5] - m[1] * m[4];
    const float a1 = m[0] * m[6] - m[2] * m[4];
    const float a2 = m[0] * m[7] - m[3] * m[4];
    const float a3 = m[1] * m[6] - m[2] * m[5];
    const float a4 = m[1] * m[7] - m[3] * m[5];
    const float a5 = m[2] * m[7] - m[3] * m[6];
    const float b0 = m[8] * m[13] - m[9] * m[12];
    const float b1 = m[8] * m[14] - m[10] * m[12];
    const float b2 = m[8] * m[15] - m[11] * m[12];
    const float b3 = m[9] * m[14] - m[10] * m[13];
    const float b4 = m[9] * m[15] - m[11] * m[13];
    const float b5 = m[10] * m[15] - m[11] * m[14];

    const float det = a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0;
    // A NaN or infinite determinant would "succeed" with a matrix of NaNs.
    if (!std::isfinite(det) || std::fabs(det) <= 2e-37f) {
        return false;
    }

    // The adjugate (transposed cofactors), then scaled by 1/det.
    Mat4 adjugate;
    float* r = adjugate.m;
    r[0] = m[5] * b5 - m[6] * b4 + m[7] * b3;
    r[1] = -m[1] * b5 + m[2] * b4 - m[3] * b3;
    r[2] = m[13] * a5 - m[14] * a4 + m[15] * a3;
    r[3] = -m[9] * a5 + m[10] * a4 - m[11] * a3;
    r[4] = -m[4] * b5 + m[6] * b2 - m[7] * b1;
    r[5] = m[0] * b5 - m[2] * b2 + m[3] * b1;
    r[6] = -m[12] * a5 + m[14] * a2 - m[15] * a1;
    r[7] = m[8] * a5 - m[10] * a2 + m[11] * a1;
    r[8] = m[4] * b4 - m[5] * b2 + m[7] * b0;
    r[9] = -m[0] * b4 + m[1] * b2 - m[3] * b0;
    r[10] = m[12] * a4 - m[13] * a2 + m[15] * a0;
    r[11] = -m[8] * a4 + m[9] * a2 - m[11] * a0;
    r[12] = -m[4] * b3 + m[5] * b1 - m[6] * b0;
    r[13] = m[0] * b3 - m[1] * b1 + m[2] * b0;
    r[14] = -m[12] * a3 + m[13] * a1 - m[14] * a0;
    r[15] = m[8] * a3 - m[9] * a1 + m[10] * a0;

    multiply(adjugate, 1.0f / det, this);
    return true;
}

std::optional<Mat4> Mat4::getInversed() const {
    Mat4 copy(*this);
    if (!copy.inverse()) {
        return std::nullopt;
    }
    return copy;
}

void Mat4::multiply(const Mat4& mat, float scalar, Mat4* dst) {
    for (int column = 0; column < 4; ++column) {
        storeColumn(dst->m + column * 4, loadColumn(mat.m + column * 4) * scalar);
    }
}

void Mat4::multiply(const Mat4& m1, const Mat4& m2, Mat4* dst) {
    // Every column of the product is finished in registers before dst is written, which
    // keeps dst == m1 and dst == m2 safe.
    Float4 product[4];
    for (int j = 0; j < 4; ++j) {
        product[j] = combineColumns(m1, m2.m[4 * j], m2.m[4 * j + 1], m2.m[4 * j + 2],
                                    m2.m[4 * j + 3]);
    }
    for (int j = 0; j < 4; ++j) {
        storeColumn(dst->m + 4 * j, product[j]);
    }
}

void Mat4::multiply(const Mat4& mat) {
    multiply(*this, mat, this);
}

void Mat4::translate(float x, float y, float z) {
    // Only the last column of this * T differs from this; computing just that column keeps
    // the other elements bit-identical (a full product would turn 0 * inf into NaN).
    storeColumn(m + 12, combineColumns(*this, x, y, z, 1.0f));
}

void Mat4::transformPoint(Vec3* point) const {
    transformVector(point->x, point->y, point->z, 1.0f, point);
}

void Mat4::transformPoint(const Vec3& point, Vec3* dst) const {
    transformVector(point.x, point.y, point.z, 1.0f, dst);
}

void Mat4::transformVector(float x, float y, float z, float w, Vec3* dst) const {
    const Float4 r = combineColumns(*this, x, y, z, w);
    dst->x = r[0];
    dst->y = r[1];
    dst->z = r[2];
}

void Mat4::transformVector(Vec4* vector) const {
    transformVector(*vector, vector);
}

void Mat4::transformVector(const Vec4& vector, Vec4* dst) const {
    const Float4 r = combineColumns(*this, vector.x, vector.y, vector.z, vector.w);
    dst->x = r[0];
    dst->y = r[1];
    dst->z = r[2];
    dst->w = r[3];
}

}  // namespace kumo
