#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>

#include "foundation/Math/Matrix3x3f.h"
#include "foundation/Math/Matrix4x4f.h"
#include "foundation/Math/PerlinNoise.h"
#include "foundation/Math/Quaternionf.h"
#include "foundation/Math/Rotation.h"
#include "foundation/Math/Vector2f.h"
#include "foundation/Math/Vector3f.h"
#include "foundation/Math/Vector4f.h"

using namespace LustrinEngine;

namespace {

constexpr float kPi = static_cast<float>(M_PI);

::testing::AssertionResult Near(const Vector3f& a, const Vector3f& b, float tol = 1e-5f) {
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}

// Same rotation: q and -q are equal.
::testing::AssertionResult SameRotation(const Quaternionf& a, const Quaternionf& b, float tol = 1e-4f) {
    if (std::fabs(std::fabs(Dot(a, b)) - 1.0f) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs ("
                                         << b.x << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}

class RandomMath {
public:
    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(m_rng); }
    Vector3f vector(float lo = -10.0f, float hi = 10.0f) { return {uniform(lo, hi), uniform(lo, hi), uniform(lo, hi)}; }
    Vector3f unit() {
        Vector3f v;
        do v = vector(-1.0f, 1.0f);
        while (Magnitude(v) < 0.1f);
        return Normalize(v);
    }
    Quaternionf rotation() { return AxisAngleToQuaternion(unit(), uniform(-kPi, kPi)); }

private:
    std::mt19937 m_rng{20240607u};
};

Matrix3x3f Rx(float a) { Matrix3x3f m; return m.SetAxisAngle(Vector3f::xAxis, a); }
Matrix3x3f Ry(float a) { Matrix3x3f m; return m.SetAxisAngle(Vector3f::yAxis, a); }
Matrix3x3f Rz(float a) { Matrix3x3f m; return m.SetAxisAngle(Vector3f::zAxis, a); }

}  // namespace

TEST(MathMatrixTest, StorageIsColumnMajorAndProductAppliesRightFirst) {
    Matrix4x4f t;
    t.SetTranslate({1, 2, 3});
    EXPECT_EQ(t[12], 1.0f);
    EXPECT_EQ(t.Get(1, 3), 2.0f);
    Matrix4x4f s;
    s.SetScale({2, 2, 2});
    Matrix4x4f ts = t;
    ts *= s;  // scale first, then translate
    EXPECT_TRUE(Near(ts.MultiplyPoint3({1, 1, 1}), {3, 4, 5}));
    EXPECT_TRUE(Near(ts.MultiplyVector3({1, 1, 1}), {2, 2, 2}));
    // Right-hand rule: a quarter turn about z takes x to y.
    EXPECT_TRUE(Near(Rz(kPi / 2).MultiplyVector3(Vector3f::xAxis), Vector3f::yAxis));
    EXPECT_TRUE(Near(Rx(kPi / 2).MultiplyVector3(Vector3f::yAxis), Vector3f::zAxis));
    EXPECT_TRUE(Near(Ry(kPi / 2).MultiplyVector3(Vector3f::zAxis), Vector3f::xAxis));
}

TEST(MathMatrixTest, ProjectionMatrices) {
    Matrix4x4f p;
    p.SetPerspective(90.0f, 1.0f, 1.0f, 100.0f);
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -101.0f / 99.0f, -1, 0, 0, -200.0f / 99.0f, 0};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(p[i], expected[i], 1e-6f) << i;
    p.SetPerspective(60.0f, 2.0f, 0.5f, 10.0f);
    EXPECT_NEAR(p[5], 1.0f / std::tan(kPi / 6), 1e-5f);
    EXPECT_NEAR(p[0], p[5] / 2.0f, 1e-6f);

    auto project = [](const Matrix4x4f& m, const Vector3f& v) {
        const float w = m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15];
        return m.MultiplyPoint3(v) / w;
    };
    Matrix4x4f o;
    o.SetOrtho(-2, 6, -1, 3, 1, 11);
    EXPECT_TRUE(Near(project(o, {-2, -1, -1}), {-1, -1, -1}));
    EXPECT_TRUE(Near(project(o, {6, 3, -11}), {1, 1, 1}));
    Matrix4x4f f;
    f.SetFrustum(-1, 3, -2, 2, 2, 20);
    EXPECT_TRUE(Near(project(f, {-1, -2, -2}), {-1, -1, -1}));
    EXPECT_TRUE(Near(project(f, {30, 20, -20}), {1, 1, 1}, 1e-4f));
    Matrix4x4f fromCotan;
    fromCotan.SetPerspectiveCotan(1.0f, 1.0f, 100.0f);
    p.SetPerspective(90.0f, 1.0f, 1.0f, 100.0f);
    EXPECT_TRUE(CompareApproximately(p, fromCotan, 1e-6f));
}

TEST(MathMatrixTest, SingularMatricesFailWithZeros) {
    Matrix4x4f singular(1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 5, 1, 2, 0);
    Matrix4x4f out;
    EXPECT_FALSE(InvertMatrix4x4_Full(singular, out));
    for (float v : out.m_Data) EXPECT_EQ(v, 0.0f);
    Matrix4x4f flat;
    flat.SetScale({1, 0, 1});
    Matrix4x4f out2;
    EXPECT_FALSE(InvertMatrix4x4_General3D(flat, out2));
    for (float v : out2.m_Data) EXPECT_EQ(v, 0.0f);
    Matrix3x3f m3(1, 2, 3, 2, 4, 6, 0, 1, 1);
    EXPECT_FALSE(m3.Invert());
    EXPECT_TRUE(CompareApproximately(m3, Matrix3x3f::zero));
}

TEST(MathMatrixTest, RandomInversesAndDeterminants) {
    RandomMath rnd;
    for (int i = 0; i < 200; ++i) {
        Matrix4x4f m;
        for (float& v : m.m_Data) v = rnd.uniform(-5, 5);
        if (std::fabs(m.GetDeterminant()) < 0.5) continue;
        Matrix4x4f inv;
        ASSERT_TRUE(InvertMatrix4x4_Full(m, inv));
        EXPECT_TRUE(CompareApproximately(m * inv, Matrix4x4f::identity, 1e-3f)) << i;
        EXPECT_NEAR(m.GetDeterminant() * inv.GetDeterminant(), 1.0, 1e-3);
        Matrix4x4f t = m;
        t.Transpose();
        EXPECT_NEAR(t.GetDeterminant(), m.GetDeterminant(), 1e-3 * std::fabs(m.GetDeterminant()));

        // Affine: the 3D inverse agrees with the full one.
        Matrix4x4f affine;
        affine.SetTRS(rnd.vector(), rnd.rotation(), rnd.vector(0.2f, 3.0f));
        Matrix4x4f a1, a2;
        ASSERT_TRUE(InvertMatrix4x4_General3D(affine, a1));
        ASSERT_TRUE(InvertMatrix4x4_Full(affine, a2));
        EXPECT_TRUE(CompareApproximately(a1, a2, 1e-3f));
        EXPECT_TRUE(CompareApproximately(affine * a1, Matrix4x4f::identity, 1e-4f));
        // The affine product equals the full one on affine matrices.
        Matrix4x4f p3x4;
        MultiplyMatrices3x4(affine, a1, p3x4);
        EXPECT_TRUE(CompareApproximately(p3x4, affine * a1, 1e-4f));

        Matrix3x3f m3(m);
        Matrix3x3f inv3 = m3;
        if (std::fabs(m3.GetDeterminant()) < 0.5f) continue;
        ASSERT_TRUE(inv3.Invert());
        EXPECT_TRUE((m3 * inv3).IsIdentity(1e-3f));
        Matrix3x3f it = m3;
        it.InvertTranspose();
        EXPECT_TRUE(CompareApproximately(it, Matrix3x3f(inv3).Transpose(), 1e-5f));
    }
}

TEST(MathMatrixTest, TranslateScaleTRAndDecompose) {
    RandomMath rnd;
    for (int i = 0; i < 100; ++i) {
        const Vector3f t = rnd.vector(), s = rnd.vector(0.5f, 4.0f);
        const Quaternionf q = rnd.rotation();
        Matrix4x4f tr, trInv;
        tr.SetTR(t, q);
        trInv.SetTRInverse(t, q);
        EXPECT_TRUE(CompareApproximately(tr * trInv, Matrix4x4f::identity, 1e-4f));
        const Vector3f p = rnd.vector();
        EXPECT_TRUE(Near(tr.MultiplyPoint3(p), q * p + t, 1e-4f));

        Matrix4x4f trs;
        trs.SetTRS(t, q, s);
        Vector3f dt, ds;
        Quaternionf dq;
        trs.getDecompose(&dt, &ds, &dq);
        EXPECT_TRUE(Near(dt, t));
        EXPECT_TRUE(Near(ds, s, 1e-4f));
        EXPECT_TRUE(SameRotation(dq, q));
        trs.getDecompose(nullptr, nullptr, nullptr);

        // Translate post-multiplies: the offset is applied in local space.
        Matrix4x4f moved = trs;
        moved.Translate({1, 0, 0});
        EXPECT_TRUE(Near(moved.MultiplyPoint3(Vector3f::zero), trs.MultiplyPoint3({1, 0, 0}), 1e-4f));
        Matrix4x4f added = trs;
        added.AddTranslate({1, 2, 3});
        EXPECT_TRUE(Near(added.GetPosition(), t + Vector3f(1, 2, 3)));
        // Scale multiplies columns.
        Matrix4x4f scaled = tr;
        scaled.Scale(s);
        EXPECT_TRUE(CompareApproximately(scaled, trs, 1e-5f));
    }
}

TEST(MathMatrixTest, TransformTypeTable) {
    struct Case { Vector3f scale; TransformType type; float uniform; };
    const Case cases[] = {
        {{1, 1, 1}, kNoScaleTransform, 1},
        {{1.000001f, 0.999999f, 1}, kNoScaleTransform, 1},
        {{2, 2, 2}, kUniformScaleTransform, 2},
        {{2, 3, 2}, kNonUniformScaleTransform, 1},
        {{0, 0, 0}, kNonUniformScaleTransform, 1},
    };
    for (const Case& c : cases) {
        Matrix4x4f m;
        m.SetTRS({5, 6, 7}, AxisAngleToQuaternion(Vector3f::yAxis, 0.7f), c.scale);
        float uniform = -1;
        EXPECT_EQ(ComputeTransformType(m, uniform), c.type);
        EXPECT_NEAR(uniform, c.uniform, 1e-5f);
    }
}

TEST(MathMatrixTest, ArraysStridesAndAlignAxis) {
    RandomMath rnd;
    Matrix4x4f base, a[3], b[3], out[3], outBase[3];
    base.SetTR(rnd.vector(), rnd.rotation());
    for (int i = 0; i < 3; ++i) {
        a[i].SetTRS(rnd.vector(), rnd.rotation(), rnd.vector(1, 2));
        b[i].SetTR(rnd.vector(), rnd.rotation());
    }
    MultiplyMatrixArray4x4REF(a, b, out, 3);
    MultiplyMatrixArrayWithBase4x4REF(base, a, b, outBase, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(CompareApproximately(out[i], a[i] * b[i], 1e-5f));
        EXPECT_TRUE(CompareApproximately(outBase[i], base * (a[i] * b[i]), 1e-4f));
    }
    Matrix4x4f copy, tr;
    CopyMatrixREF(a[0].m_Data, copy.m_Data);
    EXPECT_TRUE(CompareApproximately(copy, a[0], 0.0f + 1e-9f));
    TransposeMatrix4x4REF(a[0], tr);
    EXPECT_EQ(tr.Get(1, 2), a[0].Get(2, 1));

    // Points interleaved with a colour: byte strides skip it.
    struct Vertex { Vector3f p; float rgba[4]; };
    Vertex in[4], outV[4];
    for (auto& v : in) v.p = rnd.vector();
    TransformPoints3x4(a[0], &in[0].p, sizeof(Vertex), &outV[0].p, sizeof(Vertex), 4);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Near(outV[i].p, a[0].MultiplyPoint3(in[i].p)));
    Vector3f plain[2] = {{1, 0, 0}, {0, 1, 0}}, res[2] = {{9, 9, 9}, {9, 9, 9}};
    TransformPoints3x3(a[0], plain, res, -1);  // negative count: nothing
    EXPECT_EQ(res[0], Vector3f(9, 9, 9));
    TransformPoints3x3(a[0], plain, res, 2);
    EXPECT_TRUE(Near(res[1], a[0].MultiplyVector3(plain[1])));

    Matrix4x4f m;
    m.SetScale({2, 3, 4});
    m.alignAxisWith(2, {1, 1, 0});
    EXPECT_TRUE(Near(Normalize(m.GetAxis(2)), Normalize(Vector3f(1, 1, 0))));
    EXPECT_NEAR(Magnitude(m.GetAxis(0)), 2.0f, 1e-5f);
    EXPECT_NEAR(Magnitude(m.GetAxis(2)), 4.0f, 1e-5f);
}

TEST(MathRotationTest, EulerExactCases) {
    Matrix3x3f m;
    EulerToMatrix({0, kPi / 2, 0}, m);
    EXPECT_TRUE(Near(m.MultiplyVector3({0, 0, 1}), {1, 0, 0}));
    Vector3f angles;
    EXPECT_TRUE(MatrixToEuler(m, angles));
    EXPECT_TRUE(Near(angles, {0, kPi / 2, 0}));

    // Pole: element (1, 2) = -1 means x = +pi/2.
    Matrix3x3f pole;
    EulerToMatrix({kPi / 2, 0.3f, 0.2f}, pole);
    EXPECT_NEAR(pole.Get(1, 2), -1.0f, 1e-6f);
    EXPECT_FALSE(MatrixToEuler(pole, angles));
    EXPECT_EQ(angles.z, 0.0f);
    EXPECT_NEAR(angles.x, kPi / 2, 1e-5f);
    // y absorbs z at the pole: the matrix is still reproduced.
    Matrix3x3f back;
    EulerToMatrix(angles, back);
    EXPECT_TRUE(CompareApproximately(back, pole, 1e-4f));
    EulerToMatrix({-kPi / 2, 0.3f, 0.2f}, pole);
    EXPECT_FALSE(MatrixToEuler(pole, angles));
    EulerToMatrix(angles, back);
    EXPECT_TRUE(CompareApproximately(back, pole, 1e-4f));

    Vector3f v(-0.5f, 7.0f, -0.00001f);
    MakePositive(v);
    EXPECT_NEAR(v.x, 2 * kPi - 0.5f, 1e-5f);
    EXPECT_NEAR(v.y, 7.0f - 2 * kPi, 1e-5f);
    EXPECT_EQ(v.z, -0.00001f);
}

TEST(MathRotationTest, RandomEulerAndQuaternionRoundTripsAwayFromPoles) {
    RandomMath rnd;
    for (int i = 0; i < 500; ++i) {
        const Vector3f e(rnd.uniform(-1.4f, 1.4f), rnd.uniform(-3.1f, 3.1f), rnd.uniform(-3.1f, 3.1f));
        Matrix3x3f m;
        EulerToMatrix(e, m);
        EXPECT_NEAR(m.GetDeterminant(), 1.0f, 1e-5f);
        // The matrix is Ry * Rx * Rz.
        EXPECT_TRUE(CompareApproximately(m, Ry(e.y) * Rx(e.x) * Rz(e.z), 1e-5f));
        Vector3f back;
        ASSERT_TRUE(MatrixToEuler(m, back));
        for (int k = 0; k < 3; ++k) {
            EXPECT_GE(back[k], -1e-4f);
            EXPECT_LT(back[k], 2 * kPi - 1e-4f + 1e-6f);
            const float d = std::remainder(back[k] - e[k], 2 * kPi);
            EXPECT_NEAR(d, 0.0f, 1e-3f) << i << " component " << k;
        }
        const Quaternionf q = EulerToQuaternion(e);
        EXPECT_NEAR(Magnitude(q), 1.0f, 1e-5f);
        Matrix3x3f fromQ;
        QuaternionToMatrix(q, fromQ);
        EXPECT_TRUE(CompareApproximately(fromQ, m, 1e-5f));
        Quaternionf q2;
        MatrixToQuaternion(m, q2);
        EXPECT_TRUE(SameRotation(q, q2));
        EXPECT_TRUE(SameRotation(EulerToQuaternion(QuaternionToEuler(q)), q));
        const Vector3f v = rnd.vector();
        EXPECT_TRUE(Near(q * v, m.MultiplyVector3(v), 1e-4f));
    }
    // The trace method also copes with half turns (trace -1).
    for (const Vector3f& axis : {Vector3f::xAxis, Vector3f::yAxis, Vector3f::zAxis, Normalize(Vector3f(1, 1, 0))}) {
        const Quaternionf q = AxisAngleToQuaternion(axis, kPi);
        Matrix3x3f m;
        QuaternionToMatrix(q, m);
        Quaternionf back;
        MatrixToQuaternion(m, back);
        EXPECT_TRUE(SameRotation(back, q));
    }
}

TEST(MathRotationTest, RotateVectorByQuatUsesTheUnnormalisedMatrix) {
    const Quaternionf quarterY = AxisAngleToQuaternion(Vector3f::yAxis, static_cast<float>(M_PI) / 2.0f);
    const Vector3f turned = RotateVectorByQuat(quarterY, Vector3f::zAxis);
    EXPECT_NEAR(turned.x, 1.0f, 1e-6f);
    EXPECT_NEAR(turned.y, 0.0f, 1e-6f);
    EXPECT_NEAR(turned.z, 0.0f, 1e-6f);
    // Agrees with the quaternion product on unit quaternions.
    const Quaternionf q = Normalize(Quaternionf(0.3f, -0.2f, 0.5f, 0.7f));
    const Vector3f v(1.0f, 2.0f, 3.0f);
    const Vector3f a = RotateVectorByQuat(q, v), b = q * v;
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
    // (1, 0, 0, 0) is the half-turn diag(1, -1, -1); (2, 0, 0, 0) is not
    // normalised and its matrix diag(1, -7, -7) stretches as well.
    const Vector3f flipped = RotateVectorByQuat(Quaternionf(1, 0, 0, 0), v);
    EXPECT_EQ(flipped, Vector3f(1, -2, -3));
    const Vector3f doubled = RotateVectorByQuat(Quaternionf(2, 0, 0, 0), v);
    EXPECT_EQ(doubled, Vector3f(1, -14, -21));
}

TEST(MathRotationTest, FromToAndLookRotation) {
    RandomMath rnd;
    for (int i = 0; i < 200; ++i) {
        const Vector3f from = rnd.unit();
        const Vector3f to = i % 10 == 0 ? -from : (i % 10 == 1 ? from : rnd.unit());
        Matrix3x3f m;
        m.SetFromToRotation(from, to);
        EXPECT_TRUE(Near(m.MultiplyVector3(from), to, 1e-4f)) << i;
        EXPECT_NEAR(m.GetDeterminant(), 1.0f, 1e-4f);
        EXPECT_TRUE(Near(FromToQuaternion(from, to) * from, to, 1e-4f));
        EXPECT_TRUE(Near(FromToQuaternionSafe(from * 3.0f, to * 0.5f) * from, to, 1e-4f));

        const Vector3f forward = rnd.vector();
        const Vector3f up = rnd.unit();
        if (Magnitude(Cross(up, Normalize(forward))) < 0.05f) continue;
        Matrix3x3f look;
        ASSERT_TRUE(LookRotationToMatrix(forward, up, &look));
        EXPECT_TRUE(Near(look.MultiplyVector3(Vector3f::zAxis), Normalize(forward), 1e-5f));
        EXPECT_NEAR(look.GetDeterminant(), 1.0f, 1e-5f);
        EXPECT_GT(Dot(look.MultiplyVector3(Vector3f::yAxis), up), 0.0f);
        Quaternionf q;
        ASSERT_TRUE(LookRotationToQuaternion(forward, up, &q));
        EXPECT_TRUE(Near(q * Vector3f::zAxis, Normalize(forward), 1e-4f));
    }
    EXPECT_TRUE(FromToQuaternionSafe(Vector3f::zero, Vector3f::xAxis) == Quaternionf::identity());
    Matrix3x3f m;
    EXPECT_FALSE(LookRotationToMatrix(Vector3f::zero, Vector3f::yAxis, &m));
    EXPECT_TRUE(m.IsIdentity());
    EXPECT_FALSE(LookRotationToMatrix(Vector3f::yAxis, Vector3f::yAxis, &m));
    Quaternionf untouched(1, 2, 3, 4);
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f::yAxis, Vector3f::yAxis, &untouched));
    EXPECT_EQ(untouched.x, 1.0f);
}

TEST(MathQuaternionTest, SlerpEndpointsAndShortestPath) {
    RandomMath rnd;
    for (int i = 0; i < 300; ++i) {
        const Quaternionf a = rnd.rotation(), b = rnd.rotation();
        EXPECT_TRUE(SameRotation(Slerp(a, b, 0.0f), a));
        EXPECT_TRUE(SameRotation(Slerp(a, b, 1.0f), b));
        const float total = AngularDistance(a, b);
        EXPECT_LE(total, kPi + 1e-4f);
        const float t = rnd.uniform(0, 1);
        const Quaternionf mid = Slerp(a, b, t);
        EXPECT_NEAR(Magnitude(mid), 1.0f, 1e-4f);
        // Constant speed along the short arc (Lerp near the ends is close enough).
        EXPECT_NEAR(AngularDistance(a, mid), t * total, 2e-2f) << i;
        EXPECT_NEAR(AngularDistance(mid, b), (1 - t) * total, 2e-2f) << i;
    }
    // dot(a, b) = -0.99: the short way goes through -b.
    const Quaternionf a = Quaternionf::identity();
    const float w = -0.99f;
    const Quaternionf b(std::sqrt(1 - w * w), 0, 0, w);
    EXPECT_NEAR(Dot(a, b), -0.99f, 1e-6f);
    const Quaternionf half = Slerp(a, b, 0.5f);
    EXPECT_NEAR(AngularDistance(a, half), AngularDistance(a, b) / 2, 1e-4f);
    EXPECT_LT(AngularDistance(a, b), 0.3f);
    EXPECT_GT(half.w, 0.99f);
    const Quaternionf l = Lerp(a, b, 0.5f);
    EXPECT_GT(l.w, 0.99f);
    EXPECT_NEAR(Magnitude(l), 1.0f, 1e-5f);
}

TEST(MathVectorTest, ExactCases) {
    EXPECT_TRUE(Near(NormalizeRobust({0, 0, 0}), {0, 1, 0}));
    EXPECT_TRUE(Near(NormalizeRobust({1e-6f, 3, 4}), {0, 0.6f, 0.8f}));
    float inv = 0;
    EXPECT_TRUE(Near(NormalizeRobust({3e30f, 4e30f, 0}, inv), {0.6f, 0.8f, 0}));  // no overflow
    EXPECT_NEAR(inv * 5e30f, 1.0f, 1e-5f);
    EXPECT_TRUE(Near(NormalizeRobust({3e-4f, 0, 4e-4f}), {0.6f, 0, 0.8f}));
    EXPECT_TRUE(Near(OrthoNormalVectorFast({0, 0, 1}), {0, -1, 0}));
    EXPECT_TRUE(Near(OrthoNormalVectorFast({1, 0, 0}), {0, 1, 0}));
    EXPECT_EQ(Vector3f::epsilon, 1e-5f);
    EXPECT_TRUE(std::isinf(Vector3f::infinityVec.y));
    EXPECT_EQ(Cross(Vector3f::xAxis, Vector3f::yAxis), Vector3f::zAxis);

    Vector3f a(0, 0, 0), b(1, 1, 0), c(2, 2, 0);
    OrthoNormalize(&a, &b, &c);
    EXPECT_TRUE(Near(a, {1, 0, 0}));
    EXPECT_NEAR(Dot(a, b), 0, 1e-6f);
    EXPECT_NEAR(Magnitude(b), 1, 1e-6f);
    EXPECT_TRUE(Near(c, Cross(a, b)));
    Vector3f p(0, 0, 5), q(0, 0, 2);  // parallel
    OrthoNormalize(&p, &q);
    EXPECT_TRUE(Near(q, OrthoNormalVectorFast(p)));

    EXPECT_EQ(MoveTowards({0, 0, 0}, {3, 4, 0}, 10), Vector3f(3, 4, 0));
    EXPECT_TRUE(Near(MoveTowards({0, 0, 0}, {3, 4, 0}, 1), {0.6f, 0.8f, 0}));
    EXPECT_EQ(MoveTowards({1, 1, 1}, {1, 1, 1.000001f}, -1), Vector3f(1, 1, 1));
    const Vector3f r = RotateTowards({2, 0, 0}, {0, 4, 0}, kPi / 4, 1);
    EXPECT_NEAR(Magnitude(r), 3, 1e-5f);
    EXPECT_TRUE(Near(Normalize(r), Normalize(Vector3f(1, 1, 0))));
    EXPECT_TRUE(Near(RotateTowards({2, 0, 0}, {0, 4, 0}, 10, 10), {0, 4, 0}, 1e-5f));
}

TEST(MathVectorTest, SlerpInterpolatesDirectionAndLength) {
    RandomMath rnd;
    for (int i = 0; i < 200; ++i) {
        const Vector3f a = rnd.vector(), b = rnd.vector();
        EXPECT_TRUE(Near(Slerp(a, b, 0), a, 1e-4f));
        EXPECT_TRUE(Near(Slerp(a, b, 1), b, 1e-3f)) << i;
        const float t = rnd.uniform(0, 1);
        const Vector3f s = Slerp(a, b, t);
        EXPECT_NEAR(Magnitude(s), Magnitude(a) + (Magnitude(b) - Magnitude(a)) * t, 1e-3f);
        // Stays in the plane of a and b.
        EXPECT_NEAR(Dot(Normalize(s), Normalize(Cross(a, b))), 0.0f, 1e-3f);
    }
    const Vector3f opposite = Slerp({1, 0, 0}, {-2, 0, 0}, 0.5f);
    EXPECT_NEAR(Magnitude(opposite), 1.5f, 1e-5f);
    EXPECT_NEAR(Dot(opposite, Vector3f(1, 0, 0)), 0.0f, 1e-5f);
    EXPECT_TRUE(Near(Slerp(Vector3f::zero, {2, 0, 0}, 0.5f), {1, 0, 0}));
}

TEST(MathPerlinTest, PermutationZeroAtLatticeAndBounded) {
    const unsigned char start[] = {151, 160, 137, 91, 90, 15};
    EXPECT_TRUE(std::equal(std::begin(start), std::end(start), PerlinNoise::kPermutation));
    // The value the reference implementation gives at (3.14, 42, 7).
    EXPECT_NEAR(PerlinNoise::Perlin3D(Vector3f(3.14f, 42.0f, 7.0f), 0.0f), 0.136920, 1e-4);
    std::set<int> values(std::begin(PerlinNoise::kPermutation), std::end(PerlinNoise::kPermutation));
    EXPECT_EQ(values.size(), 256u);

    for (int x = -3; x <= 3; ++x)
        for (int y = -3; y <= 3; ++y)
            for (int z = -3; z <= 300; z += 37) {
                EXPECT_EQ(PerlinNoise::Perlin3D(Vector3f(x, y, z), 0.0f), 0.0f);
                EXPECT_EQ(PerlinNoise::Perlin3D(Vector3f(x, y, z), 2.0f), 0.0f);
                EXPECT_EQ(PerlinNoise::Perlin2D(Vector2f(x, z), 0.0f), 0.0f);
            }
    RandomMath rnd;
    bool sawNonZero = false;
    for (int i = 0; i < 2000; ++i) {
        const Vector3f p = rnd.vector(-50, 50);
        const float n = PerlinNoise::Perlin3D(p, 0.0f);
        EXPECT_LE(std::fabs(n), 1.1f);
        sawNonZero |= std::fabs(n) > 0.1f;
        // Continuous: a tiny step changes the value a little.
        EXPECT_NEAR(PerlinNoise::Perlin3D(p + Vector3f(1e-3f, 0, 0), 0.0f), n, 1e-2f);
        // The offset moves along x.
        EXPECT_NEAR(PerlinNoise::Perlin3D(p, 5.0f), PerlinNoise::Perlin3D(p + Vector3f(5.0f, 0, 0), 0.0f), 1e-4f);
        // The table repeats every 256 cells.
        EXPECT_NEAR(PerlinNoise::Perlin3D(p + Vector3f(256, 0, 0), 0.0f), n, 1e-3f);
        EXPECT_LE(std::fabs(PerlinNoise::Perlin2D(Vector2f(p.x, p.y), 0.0f)), 1.1f);
    }
    EXPECT_TRUE(sawNonZero);
    const Vector3f p(0.3f, 1.7f, -2.2f);
    const Vector3f offsets(0.0f, 10.5f, 21.25f);
    const Vector3f vec = PerlinNoise::Perlin3DVector(p, offsets);
    EXPECT_EQ(vec.y, PerlinNoise::Perlin3D(p, 10.5f));
    EXPECT_NEAR(vec.z, PerlinNoise::Perlin3D(Vector3f(p.x + 21.25f, p.y, p.z), 0.0f), 1e-5f);
    const Vector2f v2 = PerlinNoise::Perlin2DVector(Vector2f(p.x, p.y), Vector2f(1.5f, 2.5f));
    EXPECT_EQ(v2.x, PerlinNoise::Perlin2D(Vector2f(p.x, p.y), 1.5f));
    const float fractal = PerlinNoise::FractalPerlin3D(p, 255.0f, 0.0f);
    const float expected = PerlinNoise::Perlin3D(p, 0) + 0.5f * PerlinNoise::Perlin3D(p * 2.0f, 0) +
                           0.25f * PerlinNoise::Perlin3D(p * 4.0f, 0) + 0.125f * PerlinNoise::Perlin3D(p * 8.0f, 0);
    EXPECT_NEAR(fractal, expected, 1e-6f);
    EXPECT_NEAR(PerlinNoise::FractalPerlin3DVector(p, 51.0f, offsets).x, expected / 5.0f, 1e-6f);
}

namespace {

TEST(MathMatrixTest, InvertFullPerspectivePointAndPointerProduct) {
    using namespace LustrinEngine;
    Matrix4x4f proj;
    proj.SetPerspective(60.0f, 1.5f, 0.1f, 100.0f);
    Matrix4x4f view;
    view.SetTRS(Vector3f(1, 2, 3), Quaternionf(0.1f, 0.2f, 0.3f, 0.927f), Vector3f(1, 1, 1));
    Matrix4x4f vp;
    MultiplyMatrices4x4REF(&proj, &view, &vp);
    EXPECT_TRUE(CompareApproximately(vp, proj * view));
    Matrix4x4f aliased = proj;
    MultiplyMatrices4x4REF(&aliased, &view, &aliased);
    EXPECT_TRUE(CompareApproximately(aliased, vp));

    Matrix4x4f inv = vp;
    inv.Invert_Full();
    const Vector3f world(0.5f, -0.25f, -4.0f);
    Vector3f clip, back;
    ASSERT_TRUE(vp.PerspectiveMultiplyPoint3(world, clip));
    ASSERT_TRUE(inv.PerspectiveMultiplyPoint3(clip, back));
    EXPECT_NEAR(back.x, world.x, 1e-4f);
    EXPECT_NEAR(back.y, world.y, 1e-4f);
    EXPECT_NEAR(back.z, world.z, 1e-4f);

    // A point on the eye plane has w = 0.
    Vector3f out(7, 7, 7);
    EXPECT_FALSE(proj.PerspectiveMultiplyPoint3(Vector3f(1, 1, 0), out));
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.z, 0.0f);

    Matrix4x4f singular;
    singular.SetZero();
    singular.Invert_Full();
    for (float v : singular.m_Data) EXPECT_EQ(v, 0.0f);
}

}  // namespace

TEST(MathHelperTest, AxisAngleOfQuaternions) {
    using namespace LustrinEngine;
    const struct {
        Quaternionf q;
        Vector3f axis;
        float angle;
    } cases[] = {
        {AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.0f), Vector3f(0, 1, 0), 1.0f},
        // w < 0: the same rotation, the axis flipped back.
        {-AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.5f), Vector3f(0, 0, 1), 0.5f},
        {Quaternionf(0, 0, 0, 1), Vector3f(1, 0, 0), 0.0f},
        // |w| above 1 from rounding is clamped, not a NaN.
        {Quaternionf(0, 0, 0, 1.0000001f), Vector3f(1, 0, 0), 0.0f},
    };
    for (const auto& c : cases) {
        Vector3f axis;
        float angle = -1;
        QuaternionToAxisAngle(c.q, &axis, &angle);
        EXPECT_NEAR(angle, c.angle, 1e-4f);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(axis[i], c.axis[i], 1e-4f) << i;
    }
}

TEST(MathHelperTest, AnglesDistancesLerpsAndProducts) {
    using namespace LustrinEngine;
    EXPECT_NEAR(Angle(Vector2f(1, 0), Vector2f(0, 2)), 1.5707963f, 1e-6f);
    EXPECT_NEAR(Angle(Vector2f(1, 0), Vector2f(-1, 0)), 3.1415927f, 1e-6f);
    EXPECT_NEAR(Angle(Vector2f(0, 0), Vector2f(1, 0)), 3.1415927f, 1e-6f) << "undefined ratio gives pi";
    EXPECT_TRUE(IsFinite(Vector3f(1, 2, 3)));
    EXPECT_FALSE(IsFinite(Vector3f(1, std::nanf(""), 3)));
    EXPECT_FALSE(IsFinite(Vector3f::infinityVec));
    EXPECT_FLOAT_EQ(Distance(Vector3f(1, 2, 3), Vector3f(4, 6, 3)), 5.0f);
    EXPECT_FLOAT_EQ(Lerp(2.0f, 4.0f, 0.25f), 2.5f);
    EXPECT_EQ(Lerp(Vector4f(0, 0, 0, 0), Vector4f(4, 8, 12, 16), 0.5f), Vector4f(2, 4, 6, 8));
    EXPECT_EQ(Vector3f(1, 2, 3) * Vector3f(4, 5, 6), Vector3f(4, 10, 18));
    EXPECT_EQ(Vector4f(1, 2, 3, 4) * Vector4f(2, 2, 2, 0.5f), Vector4f(2, 4, 6, 2));
    EXPECT_EQ(NormalizeFast(Vector3f::zero), Vector3f::zero);
    EXPECT_EQ(NormalizeFast(Vector3f(0, 3, 4)), Vector3f(0, 0.6f, 0.8f));
}
