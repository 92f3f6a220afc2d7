/*
 * Checks the 4x4 matrix against values worked out by hand: storage order, products, transforms,
 * inverses, rotations, and view and projection matrices. Expected values are written row by row
 * while the matrix stores columns, and two helpers convert between these layouts. Most values are
 * exact in binary floating point and are compared exactly; a tolerance is used where sines,
 * cosines or divisions round. Operations that fail must leave their target unchanged.
 */
#include "kumo/foundation/Mat4.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace {

using kumo::Mat4;
using kumo::Vec3;
using kumo::Vec4;

constexpr float kHalfPi = std::numbers::pi_v<float> / 2;

// Expected values are written row by row, as on paper.
using Rows = std::array<float, 16>;

// A tolerance of 0 asks for equality, under which 0 and -0 count as the same; sameBits is
// stricter.
void expectRows(const Mat4& actual, const Rows& rows, float tolerance = 0.0f) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            const float expected = rows[r * 4 + c];
            // Element (r, c) lies at c * 4 + r because columns are stored one after another: row
            // 0, column 3 is m[12], whereas the expected table has it at index 3.
            const float got = actual.m[c * 4 + r];
            if (tolerance == 0.0f) {
                EXPECT_EQ(got, expected) << "row " << r << " column " << c;
            } else {
                EXPECT_NEAR(got, expected, tolerance) << "row " << r << " column " << c;
            }
        }
    }
}

// The constructor takes its arguments in reading order, so the table can be passed straight
// through.
Mat4 fromRows(const Rows& r) {
    return Mat4(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9], r[10], r[11], r[12],
                r[13], r[14], r[15]);
}

// Compares bytes, so a NaN equals itself when its bits are the same, which == would deny. This
// matters where a matrix must be shown to be untouched.
bool sameBits(const Mat4& a, const Mat4& b) {
    return std::memcmp(a.m, b.m, sizeof a.m) == 0;
}

// The sixteen values all differ, so an element read from the wrong place changes the result.
const Rows kCountingA = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const Rows kCountingB = {17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
// kCountingA * kCountingB, worked out by hand: entry (r, c) = sum over k of A(r,k) * B(k,c).
const Rows kCountingAB = {250, 260, 270, 280, 618, 644, 670, 696,
                          986, 1028, 1070, 1112, 1354, 1412, 1470, 1528};
// kCountingA squared.
const Rows kCountingAA = {90, 100, 110, 120, 202, 228, 254, 280,
                          314, 356, 398, 440, 426, 484, 542, 600};

TEST(Mat4, DefaultIsIdentity) {
    const Mat4 m;
    expectRows(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    EXPECT_TRUE(sameBits(m, Mat4::IDENTITY));
}

TEST(Mat4, RowByRowConstructorStoresColumnMajor) {
    const Mat4 m = fromRows(kCountingA);
    EXPECT_EQ(m.m[0], 1.0f);   // m11
    EXPECT_EQ(m.m[1], 5.0f);   // m21
    EXPECT_EQ(m.m[4], 2.0f);   // m12
    EXPECT_EQ(m.m[12], 4.0f);  // m14, the x translation
    EXPECT_EQ(m.m[15], 16.0f);

    // set() takes the array in storage order and does not transpose it, unlike the constructor
    // above.
    const float stored[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    Mat4 copy;
    copy.set(stored);
    EXPECT_EQ(std::memcmp(copy.m, stored, sizeof stored), 0);
}

TEST(Mat4, ProductMatchesHandWorkedValues) {
    Mat4 dst;
    Mat4::multiply(fromRows(kCountingA), fromRows(kCountingB), &dst);
    expectRows(dst, kCountingAB);

    // The product does not commute: B * A has a different first entry,
    // 17*1 + 18*5 + 19*9 + 20*13 = 538.
    Mat4::multiply(fromRows(kCountingB), fromRows(kCountingA), &dst);
    EXPECT_EQ(dst.m[0], 538.0f);

    // The member form multiplies on the right, giving self * B, the same order as the static form.
    Mat4 self = fromRows(kCountingA);
    self.multiply(fromRows(kCountingB));
    expectRows(self, kCountingAB);
}

TEST(Mat4, ProductIsSafeWhenTheDestinationIsAnOperand) {
    Mat4 a = fromRows(kCountingA);
    // The first entry is 1*17 + 2*21 + 3*25 + 4*29 = 250. Written straight into a, it would
    // replace the 1 that the rest of row 0 still needs, so the product has to be complete before
    // it is stored.
    Mat4::multiply(a, fromRows(kCountingB), &a);
    expectRows(a, kCountingAB);

    Mat4 b = fromRows(kCountingB);
    Mat4::multiply(fromRows(kCountingA), b, &b);
    expectRows(b, kCountingAB);

    Mat4 square = fromRows(kCountingA);
    // The hardest case: both operands and the destination are the same matrix.
    Mat4::multiply(square, square, &square);
    expectRows(square, kCountingAA);

    Mat4 member = fromRows(kCountingA);
    // The argument refers to the object being changed, so it must not be read after the first
    // store.
    member.multiply(member);
    expectRows(member, kCountingAA);
}

TEST(Mat4, ProductAppliesTheRightOperandFirst) {
    Mat4 translate;
    translate.translate(5, 0, 0);
    // The last diagonal element stays 1, so this scales x, y and z but leaves the translation part
    // of a point alone.
    const Mat4 scale(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1);

    Mat4 product;
    Mat4::multiply(translate, scale, &product);
    Vec3 p(1, 1, 0);
    product.transformPoint(&p);  // scaled to (2, 2), then moved to (7, 2)
    EXPECT_EQ(p.x, 7.0f);
    EXPECT_EQ(p.y, 2.0f);

    Mat4::multiply(scale, translate, &product);
    // This overload takes the point by value or reference and writes elsewhere, so p is only the
    // destination here. With the operands swapped, the move is scaled as well: (1 + 5) * 2 = 12.
    product.transformPoint(Vec3(1, 1, 0), &p);  // moved to (6, 1), then scaled
    EXPECT_EQ(p.x, 12.0f);
    EXPECT_EQ(p.y, 2.0f);
}

TEST(Mat4, ScalarProductScalesEveryElementAndMayWorkInPlace) {
    Mat4 m = fromRows(kCountingA);
    Mat4::multiply(m, 0.5f, &m);
    expectRows(m, {0.5f, 1, 1.5f, 2, 2.5f, 3, 3.5f, 4, 4.5f, 5, 5.5f, 6, 6.5f, 7, 7.5f, 8});
}

TEST(Mat4, TranslateMultipliesOnTheRight) {
    Mat4 m;
    m.translate(5, 0, 0);
    Mat4 expected;
    // On an identity matrix, the x translation ends up in row 0 of the last column and the other
    // elements keep their bits.
    expected.m[12] = 5;
    EXPECT_TRUE(sameBits(m, expected));

    // Scale by 2 then translate by (1, 2, 3): the translation is scaled too.
    Mat4 scaled(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1);
    scaled.translate(1, 2, 3);
    expectRows(scaled, {2, 0, 0, 2, 0, 2, 0, 4, 0, 0, 2, 6, 0, 0, 0, 1});
}

TEST(Mat4, TransformsPointsAndVectorsByHand) {
    const Mat4 m = fromRows(kCountingA);

    Vec3 point(1, 2, 3);
    m.transformPoint(&point);  // rows of A times (1, 2, 3, 1)
    EXPECT_EQ(point.x, 18.0f);
    EXPECT_EQ(point.y, 46.0f);
    EXPECT_EQ(point.z, 74.0f);

    Vec3 direction;
    // With w = 0 the last column drops out, so a direction is not moved: x is 1 + 4 + 9 = 14,
    // where the point above gave 18.
    m.transformVector(1, 2, 3, 0, &direction);
    EXPECT_EQ(direction.x, 14.0f);
    EXPECT_EQ(direction.y, 38.0f);
    EXPECT_EQ(direction.z, 62.0f);

    Vec4 v(1, 0, 0, 1);
    m.transformVector(&v);  // column 0 plus column 3
    EXPECT_EQ(v.x, 5.0f);
    EXPECT_EQ(v.y, 13.0f);
    EXPECT_EQ(v.z, 21.0f);
    EXPECT_EQ(v.w, 29.0f);

    Vec4 out;
    // Selects column 1, which is 2, 6, 10, 14; w is computed too, not just copied.
    m.transformVector(Vec4(0, 1, 0, 0), &out);
    EXPECT_EQ(out.x, 2.0f);
    EXPECT_EQ(out.w, 14.0f);
}

// The name is put in the trace so that a failure tells which matrix it came from.
struct InverseCase {
    const char* name;
    Rows matrix;
    Rows inverse;
};

// Each inverse was worked out by hand; all are exact in binary floating point.
const InverseCase kInverseCases[] = {
    {"identity",
     {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
     {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    {"scale and translation",
     {2, 0, 0, 3, 0, 4, 0, 5, 0, 0, 8, 6, 0, 0, 0, 1},
     {0.5f, 0, 0, -1.5f, 0, 0.25f, 0, -1.25f, 0, 0, 0.125f, -0.75f, 0, 0, 0, 1}},
    {"2x2 block with determinant -2",
     {1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
     {-2, 1, 0, 0, 1.5f, -0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    {"unit upper triangle",
     {1, 2, 0, 0, 0, 1, 3, 0, 0, 0, 1, 4, 0, 0, 0, 1},
     {1, -2, 6, -24, 0, 1, -3, 12, 0, 0, 1, -4, 0, 0, 0, 1}},
    // Upper times lower unit triangles: banded, determinant 1.
    {"banded, determinant 1",
     {3, 2, 0, 0, 1, 4, 3, 0, 0, 1, 5, 4, 0, 0, 1, 1},
     {1, -2, 6, -24, -1, 3, -9, 36, 1, -3, 10, -40, -1, 3, -10, 41}},
    // Lower times upper unit triangles: no zero element and no zero 2x2 minor, so every
    // term of the cofactor expansion counts. Determinant 1.
    {"dense, determinant 1",
     {1, 1, -1, 2, 2, 3, 0, 3, -1, 2, 8, -2, 1, -1, -3, 11},
     {252, -106, 27, -12, -149, 63, -16, 7, 64, -27, 7, -3, -19, 8, -2, 1}},
    // Twice the previous matrix: determinant 16, inverse halved.
    {"dense, determinant 16",
     {2, 2, -2, 4, 4, 6, 0, 6, -2, 4, 16, -4, 2, -2, -6, 22},
     {126, -53, 13.5f, -6, -74.5f, 31.5f, -8, 3.5f, 32, -13.5f, 3.5f, -1.5f, -9.5f, 4, -1, 0.5f}},
    // A projective row.
    {"projective",
     {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 2, 1},
     {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -2, 1}},
};

TEST(Mat4, InverseMatchesHandWorkedValues) {
    for (const auto& c : kInverseCases) {
        SCOPED_TRACE(c.name);
        Mat4 m = fromRows(c.matrix);
        // inverse() works in place and reports success, while getInversed() returns a new matrix
        // in an optional; both must agree with the table.
        ASSERT_TRUE(m.inverse());
        expectRows(m, c.inverse);

        const std::optional<Mat4> copy = fromRows(c.matrix).getInversed();
        ASSERT_TRUE(copy.has_value());
        expectRows(*copy, c.inverse);

        // And back again.
        ASSERT_TRUE(m.inverse());
        // The comparison is still exact, since the tabled values and their inverses have exact
        // float representations.
        expectRows(m, c.matrix);
    }
}

TEST(Mat4, InverseOfARotationIsItsTranspose) {
    Mat4 r;
    Mat4::createRotationX(0.7f, &r);
    Mat4 inv = r;
    ASSERT_TRUE(inv.inverse());
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            // The indices are crossed on purpose: element (row, col) of the inverse is set against
            // element (col, row) of the rotation. The tolerance allows for the rounding in the
            // sine and cosine.
            EXPECT_NEAR(inv.m[col * 4 + row], r.m[row * 4 + col], 1e-6f);
        }
    }
}

struct SingularCase {
    const char* name;
    Rows matrix;
};

// Covers zero and dependent rows and columns, a determinant too small to divide by, and elements
// that are not finite. An inverse computed from these would be infinite, NaN or meaningless.
const SingularCase kSingularCases[] = {
    {"zero row", {1, 2, 3, 4, 0, 0, 0, 0, 9, 10, 11, 12, 13, 14, 15, 16}},
    {"zero matrix", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"two equal rows", {1, 2, 3, 4, 1, 2, 3, 4, 0, 0, 1, 0, 0, 0, 0, 1}},
    {"dependent columns", {1, 2, 0, 0, 2, 4, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    {"zero scale on z", {1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 0, 7, 0, 0, 0, 1}},
    // Determinant 1e-40, under the 2e-37 floor.
    {"vanishing scale", {1e-10f, 0, 0, 0, 0, 1e-10f, 0, 0, 0, 0, 1e-10f, 0, 0, 0, 0, 1e-10f}},
    {"NaN element", {std::numeric_limits<float>::quiet_NaN(), 0, 0, 0, 0, 1, 0, 0,
                     0, 0, 1, 0, 0, 0, 0, 1}},
    {"infinite element", {std::numeric_limits<float>::infinity(), 0, 0, 0, 0, 1, 0, 0,
                          0, 0, 1, 0, 0, 0, 0, 1}},
};

TEST(Mat4, SingularMatrixReportsFailureAndStaysUnchanged) {
    for (const auto& c : kSingularCases) {
        SCOPED_TRACE(c.name);
        const Mat4 original = fromRows(c.matrix);
        Mat4 m = original;
        EXPECT_FALSE(m.inverse());
        // The bits are compared because the NaN case could not pass an ordinary equality check. A
        // caller that ignores the false result still has its old matrix.
        EXPECT_TRUE(sameBits(m, original));

        // The copying form reports the same failure through an empty optional.
        EXPECT_FALSE(original.getInversed().has_value());
    }
}

TEST(Mat4, RotationsTurnAxesByHand) {
    Mat4 rx;
    // The float nearest to pi / 2 is slightly off, so its cosine is about -4e-8 instead of 0;
    // hence the 1e-7 tolerance below.
    Mat4::createRotationX(kHalfPi, &rx);
    Vec3 y(0, 1, 0);
    rx.transformPoint(&y);  // y turns into z about x
    EXPECT_NEAR(y.x, 0.0f, 1e-7f);
    EXPECT_NEAR(y.y, 0.0f, 1e-7f);
    EXPECT_NEAR(y.z, 1.0f, 1e-7f);
    // These elements do not depend on the angle, so they must be exactly 1.
    EXPECT_EQ(rx.m[0], 1.0f);
    EXPECT_EQ(rx.m[15], 1.0f);

    Mat4 ry;
    Mat4::createRotationY(kHalfPi, &ry);
    Vec3 z(0, 0, 1);
    ry.transformPoint(&z);  // z turns into x about y
    EXPECT_NEAR(z.x, 1.0f, 1e-7f);
    EXPECT_NEAR(z.y, 0.0f, 1e-7f);
    EXPECT_NEAR(z.z, 0.0f, 1e-7f);
    EXPECT_EQ(ry.m[5], 1.0f);

    // A third of a turn: cos = 0.5, sin = sqrt(3)/2, at the documented slots.
    Mat4 r60;
    Mat4::createRotationX(std::numbers::pi_v<float> / 3, &r60);
    // The signs fix the direction of the turn: the negative sine is in row 1, column 2, and the
    // positive one in row 2, column 1. A transposed matrix would turn the other way.
    expectRows(r60, {1, 0, 0, 0, 0, 0.5f, -0.8660254f, 0, 0, 0.8660254f, 0.5f, 0, 0, 0, 0, 1},
               1e-7f);
}

TEST(Mat4, LookAtBuildsTheViewMatrix) {
    Mat4 view;
    // The camera sits 5 along z and looks toward the origin, so its axes match the world's and
    // only the move by -5 remains.
    Mat4::createLookAt(Vec3(0, 0, 5), Vec3(0, 0, 0), Vec3(0, 1, 0), &view);
    expectRows(view, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -5, 0, 0, 0, 1});

    // The up vector need not be unit length.
    Mat4::createLookAt(1, 2, 3, 1, 2, 0, 0, 2, 0, &view);
    expectRows(view, {1, 0, 0, -1, 0, 1, 0, -2, 0, 0, 1, -3, 0, 0, 0, 1});

    // Looking down -x from (5, 0, 0): the view's x axis is world -z, its z axis world +x.
    Mat4::createLookAt(Vec3(5, 0, 0), Vec3(0, 0, 0), Vec3(0, 1, 0), &view);
    expectRows(view, {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, -5, 0, 0, 0, 1});
    Vec3 target(0, 0, 0);
    view.transformPoint(&target);
    // The camera looks down its own negative z axis, so a target 5 units ahead is at -5.
    EXPECT_EQ(target.z, -5.0f);  // in front of the camera
}

TEST(Mat4, PerspectiveMapsNearAndFarToTheClipRange) {
    Mat4 p;
    // The arguments are a 90 degree field of view, a width to height ratio of 2, and near and far
    // distances of 1 and 3. The ratio divides only the x scale: 1 / 2 = 0.5.
    Mat4::createPerspective(90, 2, 1, 3, &p);
    // cot(45 deg) = 1; m10 = -(f + n)/(f - n) = -2; m14 = -2fn/(f - n) = -3.
    expectRows(p, {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -3, 0, 0, -1, 0}, 1e-6f);

    // The near plane is at z = -1: z becomes -2 * -1 - 3 = -1 and w becomes 1, so the quotient is
    // -1.
    Vec4 nearPoint(0, 0, -1, 1);
    p.transformVector(&nearPoint);
    EXPECT_FLOAT_EQ(nearPoint.z / nearPoint.w, -1.0f);
    // At the far plane z becomes -2 * -3 - 3 = 3 and w becomes 3, so the quotient is 1. The
    // division by w is left to the caller.
    Vec4 farPoint(0, 0, -3, 1);
    p.transformVector(&farPoint);
    EXPECT_FLOAT_EQ(farPoint.z / farPoint.w, 1.0f);
}

TEST(Mat4, PerspectiveWithoutAFiniteCotangentLeavesTheDestinationAlone) {
    // Halved, these angles are 0 and plus or minus 90 degrees, where the cotangent or the tangent
    // has no finite value.
    for (const float fov : {0.0f, 180.0f, -180.0f}) {
        SCOPED_TRACE(fov);
        // The destination starts with recognisable values, so a partly written result would show.
        const Mat4 sentinel = fromRows(kCountingA);
        Mat4 dst = sentinel;
        Mat4::createPerspective(fov, 1.5f, 1, 100, &dst);
        EXPECT_TRUE(sameBits(dst, sentinel));
    }
}

TEST(Mat4, OrthographicMapsTheBoxToTheClipCube) {
    Mat4 o;
    // The depth range runs from -1024 to 1024, so the z scale is -2 / 2048 = -1 / 1024 and the z
    // offset is 0.
    Mat4::createOrthographicOffCenter(0, 640, 0, 1136, -1024, 1024, &o);
    expectRows(o, {2.0f / 640, 0, 0, -1, 0, 2.0f / 1136, 0, -1, 0, 0, -1.0f / 1024, 0, 0, 0, 0, 1});

    Vec3 corner(640, 1136, 1024);
    o.transformPoint(&corner);
    EXPECT_FLOAT_EQ(corner.x, 1.0f);
    EXPECT_FLOAT_EQ(corner.y, 1.0f);
    // The z axis is flipped: a point at z = 1024, toward the viewer, lands on the near side at -1.
    EXPECT_FLOAT_EQ(corner.z, -1.0f);

    // A box that is off centre gives offsets as well: for y from -1 to 3 the offset is -(3 - 1) /
    // 4 = -0.5, and for depth from 1 to 5 it is -(5 + 1) / 4 = -1.5.
    Mat4::createOrthographicOffCenter(-2, 2, -1, 3, 1, 5, &o);
    expectRows(o, {0.5f, 0, 0, 0, 0, 0.5f, 0, -0.5f, 0, 0, -0.5f, -1.5f, 0, 0, 0, 1});
}

}  // namespace
