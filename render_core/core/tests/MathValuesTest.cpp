#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <type_traits>

#include "render_core/core/Mat3.h"
#include "render_core/core/Mat4.h"
#include "render_core/core/Math.h"
#include "render_core/core/Quat.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"
#include "render_core/core/Vec4.h"

using namespace VRC;

namespace {

constexpr float kTol = 1e-5f;

void expectVec3Near(const Vec3& a, const Vec3& b, float tol = kTol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

void expectMat4Near(const Mat4& a, const Mat4& b, float tol = kTol) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
}

// Same rotation (q and -q are equal rotations).
void expectSameRotation(const Quat& a, const Quat& b, float tol = 1e-4f) {
    float d = std::fabs(a.dot(b));
    EXPECT_NEAR(d, 1.0f, tol) << "a=(" << a.w << "," << a.x << "," << a.y << "," << a.z << ") b=("
                              << b.w << "," << b.x << "," << b.y << "," << b.z << ")";
}

// Exact spherical interpolation along the shorter arc, in double precision.
Quat referenceSlerp(float t, Quat p, Quat q) {
    double d = p.dot(q);
    if (d < 0) {
        q = -q;
        d = -d;
    }
    d = std::min(d, 1.0);
    double theta = std::acos(d);
    if (theta < 1e-9) return p;
    double sp = std::sin((1 - t) * theta) / std::sin(theta);
    double sq = std::sin(t * theta) / std::sin(theta);
    return Quat(float(sp * p.w + sq * q.w), float(sp * p.x + sq * q.x), float(sp * p.y + sq * q.y),
                float(sp * p.z + sq * q.z));
}

}  // namespace

TEST(MathValues, ValuesArePlainAndPacked) {
    static_assert(std::is_trivially_copyable_v<Vec2> && sizeof(Vec2) == 8);
    static_assert(std::is_trivially_copyable_v<Vec3> && sizeof(Vec3) == 12);
    static_assert(std::is_trivially_copyable_v<Vec4> && sizeof(Vec4) == 16);
    static_assert(std::is_trivially_copyable_v<Quat> && sizeof(Quat) == 16);
    static_assert(std::is_trivially_copyable_v<Mat3> && sizeof(Mat3) == 36);
    static_assert(std::is_trivially_copyable_v<Mat4> && sizeof(Mat4) == 64);
    Quat q(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(reinterpret_cast<const float*>(&q)[0], 0.1f);  // scalar first
}

TEST(MathValues, Constants) {
    EXPECT_EQ(Vec2::NEGATIVE_UNIT_Y, Vec2(0, -1));
    EXPECT_EQ(Vec3::NEGATIVE_UNIT_Z, Vec3(0, 0, -1));
    EXPECT_EQ(Vec3::UNIT_SCALE, Vec3(1, 1, 1));
    EXPECT_EQ(Vec4::BLACK, Vec4(0, 0, 0, 1));
    EXPECT_EQ(Quat::IDENTITY, Quat(1, 0, 0, 0));
    EXPECT_EQ(Math::FLOAT_MAX, 3.4028235e10f);
    EXPECT_EQ(Vec3::POSITIVE_FLOAT_MAX, Vec3(Math::FLOAT_MAX));
    EXPECT_EQ(Vec3::NEGATIVE_FLOAT_MAX, Vec3(-Math::FLOAT_MAX));
    EXPECT_TRUE(Math::isZero(1e-7f));
    EXPECT_TRUE(Math::isZero(-1e-7f));
    EXPECT_FALSE(Math::isZero(1.1e-7f));
    for (int i = 0; i < 1000; ++i) {
        float u = Math::veRandomUnitization();
        ASSERT_GE(u, 0.0f);
        ASSERT_LT(u, 1.0f);
    }
}

TEST(MathValues, VectorOperations) {
    Vec3 z = Vec3::ZERO;
    EXPECT_EQ(z.normalize(), 0.0f);
    EXPECT_EQ(z, Vec3::ZERO);
    Vec3 v(3, 0, 4);
    EXPECT_FLOAT_EQ(v.normalize(), 5.0f);
    expectVec3Near(v, Vec3(0.6f, 0, 0.8f));
    EXPECT_EQ(Vec3::UNIT_X.crossProduct(Vec3::UNIT_Y), Vec3::UNIT_Z);
    EXPECT_TRUE(Vec3(2, 2, 2) > Vec3(1, 1, 1));
    EXPECT_FALSE(Vec3(2, 1, 2) > Vec3(1, 1, 1));
    EXPECT_EQ(Vec3(1, 2, 3) - 1.0f, Vec3(0, 1, 2));
    EXPECT_EQ(2.0f * Vec2(1, 2), Vec2(2, 4));
    EXPECT_EQ(Vec2(1, 2) + 1.0f, Vec2(2, 3));
    EXPECT_EQ(Vec4(1, 2, 3, 4) - 1.0f, Vec4(0, 1, 2, 3));
    EXPECT_FLOAT_EQ(Vec2(0, 0).distance(Vec2(3, 4)), 5.0f);
    EXPECT_FLOAT_EQ(Vec2(0, 0).squaredDistance(Vec2(3, 4)), 25.0f);
    EXPECT_EQ(Vec3(Vec2(1, 2)), Vec3(1, 2, 0));
    EXPECT_EQ(Vec2(Vec3(1, 2, 3)), Vec2(1, 2));
}

TEST(MathValues, PerpendicularAndOrthoNormalize) {
    for (const Vec3& v : {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(1, 2, 3), Vec3(-5, 0, 0.001f)}) {
        Vec3 p = v.perpendicular();
        EXPECT_NEAR(p.length(), 1.0f, kTol);
        EXPECT_NEAR(p.dotProduct(v), 0.0f, 1e-4f);
    }
    struct Case {
        Vec3 a, b;
    };
    // Ordinary, zero inputs, and b parallel (or anti-parallel) to a.
    const Case cases[] = {{{1, 1, 0}, {0, 1, 0}}, {{0, 0, 0}, {0, 0, 0}}, {{0, 0, 2}, {0, 0, 5}},
                          {{1, 2, 3}, {-2, -4, -6}}, {{0, 3, 0}, {0, 0, 0}}};
    for (const Case& c : cases) {
        Vec3 a = c.a, b = c.b;
        Vec3::orthoNormalize(a, b);
        EXPECT_NEAR(a.length(), 1.0f, kTol);
        EXPECT_NEAR(b.length(), 1.0f, kTol);
        EXPECT_NEAR(a.dotProduct(b), 0.0f, kTol);
    }
}

TEST(MathValues, RandomDeviatTurnsByTheAngle) {
    srand48(7);
    Vec3 v(0, 0, 1);
    for (float angle : {0.0f, 0.3f, 1.0f}) {
        Vec3 d = v.randomDeviat(angle);
        EXPECT_NEAR(d.length(), 1.0f, kTol);
        EXPECT_NEAR(std::acos(std::clamp(d.dotProduct(v), -1.0f, 1.0f)), angle, 1e-3f);
    }
}

TEST(MathValues, MatrixStorageIsColumnMajor) {
    Mat4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_EQ(m.m[0], 1);
    EXPECT_EQ(m.m[1], 5);
    EXPECT_EQ(m.m[2], 9);
    EXPECT_EQ(m.m[3], 13);
    EXPECT_EQ(m.at(0, 3), 13);
    EXPECT_EQ(m.at(4, 0), 1);  // out of range reads element 0
    EXPECT_EQ(m.at(0, 4), 1);
    EXPECT_EQ(m.get(0, 3), 4);

    Mat3 a(1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_EQ(a.m[1], 4);
    EXPECT_EQ(a.at(2, 0), 3);
    EXPECT_EQ(a.at(3, 3), 1);
    Mat3 t = a;
    t.transpose();
    EXPECT_EQ(t, Mat3(1, 4, 7, 2, 5, 8, 3, 6, 9));

    Mat4 mt = m;
    mt.transpose();
    EXPECT_EQ(mt.get(3, 0), 4);
    EXPECT_EQ(mt.get(0, 3), 13);
}

TEST(MathValues, ProductsApplyRightOperandFirst) {
    Mat4 t = Mat4::translation(Vec3(1, 2, 3));
    Mat4 s = Mat4::scale(Vec3(2, 2, 2));
    // Scale first, then translate.
    expectVec3Near((t * s) * Vec3(1, 1, 1), Vec3(3, 4, 5));
    expectVec3Near((s * t) * Vec3(1, 1, 1), Vec3(4, 6, 8));
    expectVec3Near(t * Vec3(0, 0, 0), Vec3(1, 2, 3));
    Vec4 h = t * Vec4(1, 1, 1, 0);  // directions are not translated
    EXPECT_EQ(h, Vec4(1, 1, 1, 0));
    // Point transform divides by w.
    Mat4 p = Mat4::IDENTITY;
    p.m[15] = 2;
    expectVec3Near(p * Vec3(2, 4, 6), Vec3(1, 2, 3));

    Mat3 a(1, 2, 0, 0, 1, 0, 0, 0, 1);
    Mat3 b(1, 0, 0, 3, 1, 0, 0, 0, 1);
    Vec3 v(1, 1, 1);
    expectVec3Near((a * b) * v, a * (b * v));
    Mat4 addTest = Mat4::IDENTITY + Mat4::IDENTITY - Mat4::IDENTITY * 0.5f;
    EXPECT_FLOAT_EQ(addTest.m[0], 1.5f);
    EXPECT_FLOAT_EQ(addTest.m[1], 0.0f);
}

TEST(MathValues, InverseAndDeterminant) {
    Mat4 m = Mat4::transform(Vec3(1, -2, 3), Vec3(2, 0.5f, 3), Quat(0.7f, Vec3(1, 2, -1)));
    EXPECT_NEAR(m.determinant(), 3.0f, 1e-4f);
    Mat4 inv = m;
    inv.inverse();
    expectMat4Near(m * inv, Mat4::IDENTITY, 1e-5f);
    expectMat4Near(inv * m, Mat4::IDENTITY, 1e-5f);

    Mat4 gen(2, 1, 0, 3, 0, 1, 4, 1, 1, 0, 2, 0, 0, 3, 1, 1);
    Mat4 ginv = gen;
    ginv.inverse();
    expectMat4Near(gen * ginv, Mat4::IDENTITY, 1e-5f);

    Mat3 a(2, 1, 0, 1, 3, 1, 0, 1, 4);
    EXPECT_NEAR(a.determinant(), 18.0f, 1e-5f);
    Mat3 ai = a;
    ai.inverse();
    Mat3 prod = a * ai;
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(prod.m[i], Mat3::IDENTITY.m[i], 1e-6f);
}

TEST(MathValues, RotationMatrixOfQuaternion) {
    const float h = std::sqrt(0.5f);
    Quat q(h, 0, 0, h);  // 90 degrees about Z
    expectVec3Near(Mat4(q) * Vec3(1, 0, 0), Vec3(0, 1, 0));
    expectVec3Near(Mat3(q) * Vec3(1, 0, 0), Vec3(0, 1, 0));
    expectVec3Near(q * Vec3(1, 0, 0), Vec3(0, 1, 0));
    expectVec3Near(Vec3(1, 0, 0) * q, Vec3(0, 1, 0));
    // Quaternion rotation and its matrix agree for a general rotation.
    Quat g(1.3f, Vec3(1, -2, 0.5f));
    Vec3 v(0.3f, -1.2f, 2.0f);
    expectVec3Near(g * v, Mat3(g) * v);
    // Hamilton product composes: (a * b) rotates by b first.
    Quat a(0.4f, Vec3::UNIT_X), b(0.9f, Vec3::UNIT_Y);
    expectVec3Near((a * b) * v, a * (b * v));
    expectVec3Near(Mat4(a * b) * v, (Mat4(a) * Mat4(b)) * v);
}

TEST(MathValues, MakeTransformIsTranslationRotationScale) {
    Vec3 t(1, 2, 3), s(2, 3, 4);
    Quat r(0.8f, Vec3(0, 1, 1));
    expectMat4Near(Mat4::transform(t, s, r), Mat4::translation(t) * Mat4::rotation(r) * Mat4::scale(s));
    Mat4 m = Mat4::transform(t, s, r);
    EXPECT_EQ(m.m[3], 0.0f);
    EXPECT_EQ(m.m[7], 0.0f);
    EXPECT_EQ(m.m[11], 0.0f);
    EXPECT_EQ(m.m[15], 1.0f);
    Mat4 a = Mat4::translation(t);
    a.addTranslation(Vec3(1, 1, 1));
    EXPECT_EQ(a.m[12], 2);
    EXPECT_EQ(a.m[14], 4);
}

TEST(MathValues, LookAt) {
    Mat4 m = Mat4::lookAt(Vec3(0, 0, 1), Vec3(0, 0, 0), Vec3(0, 1, 0));
    Mat4 expected = Mat4::translation(Vec3(0, 0, -1));
    expectMat4Near(m, expected);

    // A camera at (5, 0, 0) looking at the origin sees the origin on its -Z axis.
    Mat4 side = Mat4::lookAt(Vec3(5, 0, 0), Vec3(0, 0, 0), Vec3(0, 1, 0));
    expectVec3Near(side * Vec3(0, 0, 0), Vec3(0, 0, -5));
    expectVec3Near(side * Vec3(5, 1, 0), Vec3(0, 1, 0));

    // Degenerate: eye == target, or up along the view direction.
    Mat4 keep(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    Mat4 a = keep;
    a.makeLookAt(Vec3(1, 1, 1), Vec3(1, 1, 1), Vec3(0, 1, 0));
    EXPECT_EQ(a, keep);
    a.makeLookAt(Vec3(0, 0, 0), Vec3(0, 5, 0), Vec3(0, 1, 0));
    EXPECT_EQ(a, keep);
    EXPECT_EQ(Mat4::lookAt(Vec3(1, 1, 1), Vec3(1, 1, 1), Vec3::UNIT_Y), Mat4::IDENTITY);
}

TEST(MathValues, Projections) {
    // Ortho maps the box corners to the clip cube corners.
    Mat4 o = Mat4::ortho(-2, 6, -1, 3, 1, 11);
    expectVec3Near(o * Vec3(-2, -1, -1), Vec3(-1, -1, -1));
    expectVec3Near(o * Vec3(6, 3, -11), Vec3(1, 1, 1));
    EXPECT_FLOAT_EQ(o.get(0, 0), 0.25f);
    EXPECT_FLOAT_EQ(o.get(0, 3), -0.5f);
    EXPECT_FLOAT_EQ(o.get(2, 2), -0.2f);
    EXPECT_FLOAT_EQ(o.get(2, 3), -1.2f);

    // 90 degree fov, aspect 2: near-plane corners map to x, y = +-1, depth -1; far to +1.
    Mat4 p = Mat4::perspective(90, 2, 1, 10);
    EXPECT_NEAR(p.get(0, 0), 0.5f, 1e-6f);
    EXPECT_NEAR(p.get(1, 1), 1.0f, 1e-6f);
    EXPECT_NEAR(p.get(2, 2), -11.0f / 9.0f, 1e-6f);
    EXPECT_NEAR(p.get(2, 3), -20.0f / 9.0f, 1e-6f);
    EXPECT_EQ(p.get(3, 2), -1.0f);
    EXPECT_EQ(p.get(3, 3), 0.0f);
    expectVec3Near(p * Vec3(2, 1, -1), Vec3(1, 1, -1));
    expectVec3Near(p * Vec3(-20, -10, -10), Vec3(-1, -1, 1), 1e-5f);

    Mat4 k;
    k.makePerspectiveByCameraIntrinsic(500, 400, 320, 200, 640, 480, 1, 100);
    EXPECT_FLOAT_EQ(k.get(0, 0), 2 * 500 / 640.0f);
    EXPECT_FLOAT_EQ(k.get(1, 1), 2 * 400 / 480.0f);
    EXPECT_FLOAT_EQ(k.get(0, 2), 0.0f);
    EXPECT_FLOAT_EQ(k.get(1, 2), -(1 - 400 / 480.0f));
    EXPECT_EQ(k.get(3, 2), -1.0f);
    EXPECT_EQ(k.get(3, 3), 0.0f);
    EXPECT_EQ(k.get(0, 1), 0.0f);

    Mat4 j = Mat4::project(500, 400, 0, 640, 0, 480, 1, 100);
    EXPECT_FLOAT_EQ(j.get(0, 0), 1000 / 640.0f);
    EXPECT_FLOAT_EQ(j.get(1, 1), 800 / 480.0f);
    EXPECT_FLOAT_EQ(j.get(0, 2), 0.0f);
    EXPECT_FLOAT_EQ(j.get(1, 2), 0.0f);
    EXPECT_FLOAT_EQ(j.get(2, 3), -200.0f / 99.0f);
    EXPECT_EQ(j.get(3, 3), 0.0f);
}

TEST(MathValues, DecompositionRecoversParts) {
    struct Case {
        Vec3 t, s;
        Quat r;
    };
    const Case cases[] = {
        {{1, 2, 3}, {1, 1, 1}, Quat::IDENTITY},
        {{-4, 0, 2}, {2, 3, 4}, Quat(1.1f, Vec3(1, 1, 0))},
        {{0, 0, 0}, {0.5f, 7, 1}, Quat(3.0f, Vec3(0, 0, 1))},
    };
    for (const Case& c : cases) {
        Vec3 t, s;
        Quat r;
        Mat4::transform(c.t, c.s, c.r).decomposition(&t, &s, &r);
        expectVec3Near(t, c.t);
        expectVec3Near(s, c.s, 1e-4f);
        expectSameRotation(r, c.r);
    }
    // A mirror: rotation * scale(2, 3, -1) comes back as negative scale and a
    // proper rotation that rebuilds the same matrix.
    Quat r0(0.6f, Vec3(0, 1, 0));
    Mat4 m = Mat4::rotation(r0) * Mat4::scale(Vec3(2, 3, -1));
    Vec3 s;
    Quat r;
    m.decomposition(nullptr, &s, &r);
    expectVec3Near(s, Vec3(-2, -3, -1), 1e-4f);
    EXPECT_NEAR(Mat3(r).determinant(), 1.0f, 1e-4f);
    expectMat4Near(Mat4::rotation(r) * Mat4::scale(s), m, 1e-4f);
    // Only the translation: nothing else touched.
    Vec3 t;
    Mat4::translation(Vec3(5, 6, 7)).decomposition(&t, nullptr, nullptr);
    EXPECT_EQ(t, Vec3(5, 6, 7));
}

TEST(MathValues, QuaternionFromMatrixRoundTrip) {
    // Covers the trace > 0 branch and each of the three diagonal branches.
    const Quat cases[] = {Quat(0.3f, Vec3(1, 2, 3)), Quat(3.0f, Vec3(1, 0.1f, 0.1f)),
                          Quat(3.0f, Vec3(0.1f, 1, 0.1f)), Quat(3.0f, Vec3(0.1f, 0.1f, 1)),
                          Quat(Math::PI, Vec3(0, 0, 1))};
    for (const Quat& q : cases) {
        Quat back{Mat3(q)};
        expectSameRotation(back, q);
    }
}

TEST(MathValues, QuaternionBasics) {
    Quat z = Quat::ZERO;
    z.inverse();
    EXPECT_EQ(z, Quat::ZERO);
    Quat n = Quat::ZERO;
    n.normalize();
    EXPECT_TRUE(n.isNaN());

    Quat q(2, 0, 0, 0);
    q.inverse();
    EXPECT_EQ(q, Quat(0.5f, 0, 0, 0));
    Quat g(0.9f, Vec3(1, 1, 0));
    Quat gi = g;
    gi.inverse();
    Quat id = g * gi;
    expectSameRotation(id, Quat::IDENTITY);
    Quat u = g;
    u.unitInverse();
    EXPECT_EQ(u, Quat(g.w, -g.x, -g.y, -g.z));
    EXPECT_NEAR(g.normLength(), 1.0f, 1e-6f);
    EXPECT_FALSE(g.isNaN());
}

TEST(MathValues, ToAngleAxis) {
    struct Case {
        Quat q;
        float angle;
        Vec3 axis;
    };
    const float d2r = Math::PI / 180.0f;
    const Case cases[] = {
        {Quat::IDENTITY, 0, Vec3(1, 0, 0)},
        {Quat(90 * d2r, Vec3(0, 0, 1)), 90, Vec3(0, 0, 1)},
        // 270 degrees about +Z is 90 degrees about -Z.
        {Quat(270 * d2r, Vec3(0, 0, 1)), 90, Vec3(0, 0, -1)},
        {Quat(200 * d2r, Vec3(0, 1, 0)), 160, Vec3(0, -1, 0)},
        {Quat(120 * d2r, Vec3(1, 1, 1)), 120, Vec3(1, 1, 1) / std::sqrt(3.0f)},
    };
    for (const Case& c : cases) {
        float angle = -1;
        Vec3 axis;
        c.q.ToAngleAxis(angle, axis);
        EXPECT_NEAR(angle, c.angle, 1e-3f);
        expectVec3Near(axis, c.axis, 1e-4f);
        // The result describes the same rotation.
        expectSameRotation(Quat(angle * d2r, axis), c.q);
    }
    // A w rounded just above 1 does not give NaN.
    float angle;
    Vec3 axis;
    Quat(1.0000001f, 0, 0, 0).ToAngleAxis(angle, axis);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(axis, Vec3::UNIT_X);
}

TEST(MathValues, EulerAngles) {
    Quat y90(Math::HALF_PI, Vec3::UNIT_Y);
    expectVec3Near(Quat::QuaternionToEuler(y90), Vec3(0, 1.5707963f, 0), 1e-6f);
    Quat ym90(-Math::HALF_PI, Vec3::UNIT_Y);
    expectVec3Near(Quat::QuaternionToEuler(ym90), Vec3(0, -1.5707963f, 0), 1e-6f);
    // General case: rebuild Z * Y * X from the angles.
    Quat q = Quat(0.5f, Vec3::UNIT_Z) * Quat(0.3f, Vec3::UNIT_Y) * Quat(-0.7f, Vec3::UNIT_X);
    Vec3 e = Quat::QuaternionToEuler(q);
    expectVec3Near(e, Vec3(-0.7f, 0.3f, 0.5f), 1e-5f);

    Quat r(0.4f, Vec3::UNIT_Z);
    EXPECT_NEAR(r.roll(), 0.4f, 1e-6f);
    EXPECT_NEAR(r.roll(false), 0.4f, 1e-6f);
    Quat p(0.4f, Vec3::UNIT_X);
    EXPECT_NEAR(p.pitch(), 0.4f, 1e-6f);
    EXPECT_NEAR(p.pitch(false), 0.4f, 1e-6f);
    Quat yw(0.4f, Vec3::UNIT_Y);
    EXPECT_NEAR(yw.yaw(), 0.4f, 1e-6f);
    EXPECT_NEAR(yw.yaw(false), 0.4f, 1e-6f);
}

TEST(MathValues, SlerpMatchesExactInterpolation) {
    Quat p(0.3f, Vec3(1, 0, 0));
    Quat q(2.5f, Vec3(0, 1, 1));
    EXPECT_EQ(Quat::slerp(0, p, q), p);
    EXPECT_EQ(Quat::slerp(1, p, q), q);
    EXPECT_EQ(Quat::slerp(0.5f, p, p), p);
    for (Quat b : {q, -q, Quat(0.01f, Vec3(0, 0, 1)), Quat(3.1f, Vec3(1, -1, 0.3f))}) {
        for (float t : {0.001f, 0.1f, 0.25f, 0.5f, 0.6f, 0.9f, 0.999f}) {
            Quat s = Quat::slerp(t, p, b);
            Quat ref = referenceSlerp(t, p, b);
            EXPECT_NEAR(s.normLength(), 1.0f, 1e-4f);
            expectSameRotation(s, ref, 1e-4f);
        }
    }
    // For p.q < 0 a t just above 0 stays near -p (the same rotation as p).
    Quat nq = -q;
    if (p.dot(nq) >= 0) nq = q;
    ASSERT_LT(p.dot(nq), 0.0f);
    Quat s = Quat::slerp(1e-4f, p, nq);
    EXPECT_NEAR(s.w, -p.w, 1e-3f);
    EXPECT_NEAR(s.x, -p.x, 1e-3f);
}

TEST(MathValues, NlerpAndSquad) {
    Quat p(0.2f, Vec3::UNIT_Z);
    Quat q = -Quat(1.0f, Vec3::UNIT_Z);  // same rotation, opposite sign
    ASSERT_LT(p.dot(q), 0.0f);
    // Shortest path: halfway between 0.2 and 1.0 radians.
    expectSameRotation(Quat::nlerp(0.5f, p, q, true), Quat(0.6f, Vec3::UNIT_Z));
    // Long way: halfway round the other side.
    expectSameRotation(Quat::nlerp(0.5f, p, q, false), Quat(0.6f + Math::PI, Vec3::UNIT_Z));
    Quat a(0.4f, Vec3::UNIT_Z);
    EXPECT_EQ(Quat::squad(0, p, a, a, q), p);
    expectSameRotation(Quat::squad(0.5f, p, a, a, Quat(1.0f, Vec3::UNIT_Z)),
                       Quat::slerp(0.5f, Quat::slerp(0.5f, p, Quat(1.0f, Vec3::UNIT_Z)), a));
}

TEST(MathValues, ShortestRotationBetweenDirections) {
    struct Case {
        Vec3 from, to;
    };
    const Case cases[] = {{{1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}, {-3, 0.5f, 2}}, {{0, 0, 5}, {0, 0, 2}}};
    for (const Case& c : cases) {
        Quat r = Quat::rotation(c.from, c.to);
        Vec3 got = r * c.from;
        got.normalize();
        Vec3 want = c.to;
        want.normalize();
        expectVec3Near(got, want, 1e-5f);
    }
    // Opposite directions turn half round the fallback axis, or a perpendicular one.
    Quat f = Quat::rotation(Vec3(1, 0, 0), Vec3(-1, 0, 0), Vec3(0, 0, 1));
    expectSameRotation(f, Quat(Math::PI, Vec3::UNIT_Z));
    for (const Vec3& from : {Vec3(1, 0, 0), Vec3(0, 0, 1), Vec3(0, 2, 0)}) {
        Quat h = Quat::rotation(from, -from);
        expectVec3Near(h * from, -from, 1e-5f);
    }
}

TEST(MathValues, LookRotation) {
    struct Case {
        Vec3 forward, up;
    };
    const Case cases[] = {{{0, 0, 1}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}},
                          {{-1, 0, 0}, {0, 1, 0}}, {{0, -1, 0.001f}, {0, 0, 1}}, {{1, 2, -3}, {0, 1, 0}}};
    for (const Case& c : cases) {
        Quat q = Quat::lookRotation(c.forward, c.up);
        EXPECT_NEAR(q.normLength(), 1.0f, 1e-4f);
        Vec3 f = c.forward;
        f.normalize();
        expectVec3Near(q * Vec3::UNIT_Z, f, 1e-4f);
        // +Y goes to the up direction's part orthogonal to forward.
        Vec3 u = q * Vec3::UNIT_Y;
        EXPECT_NEAR(u.dotProduct(f), 0.0f, 1e-4f);
        EXPECT_GT(u.dotProduct(c.up), 0.0f);
    }
}
