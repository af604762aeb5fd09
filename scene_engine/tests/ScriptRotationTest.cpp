// The rotation script classes "Quaternionf" and "Matrix3x3f" on a real interpreter:
// constructors, fields, operators, its method table and the guarded
// degenerate cases, against the foundation rotation functions.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "foundation/Math/Matrix3x3f.h"
#include "foundation/Math/Quaternionf.h"
#include "foundation/Math/Rotation.h"
#include "foundation/Math/Vector3f.h"
#include "scene_engine/tests/ScriptValueFixture.h"

namespace calv_testing {
namespace {

using ScriptRotationTest = ScriptValueTest;

TEST_F(ScriptRotationTest, QuaternionConstructorsFieldsAndOperators) {
    EXPECT_EQ(LuaPrimitive<Quaternionf>::s_methods.size(), 19u);
    expectAll({
        {"return tostring(Quor.Quaternionf())", "Quaternionf(0.00000, 0.00000, 0.00000, 1.00000)"},
        {"return tostring(Quor.Quaternionf.new(1, 2, 3, 4))", "Quaternionf(1.00000, 2.00000, 3.00000, 4.00000)"},
        {"return Quor.Quaternionf(1, 2, 3)", "nil"},
        {"return tostring(Quor.Quaternionf.identity())", "Quaternionf(0.00000, 0.00000, 0.00000, 1.00000)"},
        {"return Quor.Quaternionf():identity()", "nil"},
        {"local q = Quor.Quaternionf() q.w = 2 q.x = 3 return q.x + q.w", "5"},
        {"return tostring(Quor.Quaternionf(1, 2, 3, 4) + Quor.Quaternionf(1, 1, 1, 1))",
         "Quaternionf(2.00000, 3.00000, 4.00000, 5.00000)"},
        {"return tostring(Quor.Quaternionf(1, 2, 3, 4) - Quor.Quaternionf(1, 1, 1, 1))",
         "Quaternionf(0.00000, 1.00000, 2.00000, 3.00000)"},
        {"return tostring(-Quor.Quaternionf(1, 2, 3, 4))", "Quaternionf(-1.00000, -2.00000, -3.00000, -4.00000)"},
        // i * j = k
        {"return tostring(Quor.Quaternionf(1, 0, 0, 0) * Quor.Quaternionf(0, 1, 0, 0))",
         "Quaternionf(0.00000, 0.00000, 1.00000, 0.00000)"},
        {"return Quor.Quaternionf() * 2", "nil"},
        {"return Quor.Quaternionf() * Quor.Vector4f(0, 0, 0, 1)", "nil"},
        {"return Quor.Quaternionf(0, 0, 0, 1) == Quor.Quaternionf(0, 0, 0, 1)", "true"},
        {"return Quor.Quaternionf(0, 0, 0, 1) == Quor.Quaternionf(0, 0, 1e-7, 1)", "false"},
        {"return Quor.Quaternionf(0, 0, 0, 1) == Quor.Quaternionf(-0.0, 0, 0, 1)", "true"},
        {"local q = Quor.Quaternionf(1, 2, 3, 4) q:set(5) return tostring(q)", "Quaternionf(5.00000, 0.00000, 0.00000, 0.00000)"},
        {"local q = Quor.Quaternionf(1, 2, 3, 4) q:inverse() return tostring(q)",
         "Quaternionf(-1.00000, -2.00000, -3.00000, 4.00000)"},
        {"local q = Quor.Quaternionf(1, 2, 3, 4) q:inverse(1) return tostring(q)",
         "Quaternionf(1.00000, 2.00000, 3.00000, 4.00000)"},
        {"local q = Quor.Quaternionf(1, 2, 3, 4) local c = q:copy() c.x = 9 return q.x", "1"},
        {"return tostring(Quor.Quaternionf.AxisAngleToQuaternion(Quor.Vector3f(), 0))",
         "Quaternionf(0.00000, 0.00000, 0.00000, 1.00000)"},
    });
}

TEST_F(ScriptRotationTest, QuaternionEdgeCases) {
    Vector3f v;
    ASSERT_TRUE(result("local q = Quor.Quaternionf.EulerToQuaternion(Quor.Vector3f(0, math.pi / 2, 0)) "
                       "return Quor.Quaternionf.RotateVectorByQuat(q, Quor.Vector3f(0, 0, 1))",
                       &v));
    EXPECT_NEAR(v.x, 1.0f, 1e-6f);
    EXPECT_NEAR(v.y, 0.0f, 1e-6f);
    EXPECT_NEAR(v.z, 0.0f, 1e-6f);
    ASSERT_TRUE(result("return Quor.Quaternionf.quaternionToEuler(Quor.Quaternionf())", &v));
    EXPECT_EQ(v, Vector3f(0, 0, 0));
    ASSERT_TRUE(result("return Quor.Quaternionf.quaternionToEuler(Quor.Quaternionf.eulerToQuaternion("
                       "Quor.Vector3f(-0.1, 0, 0)))",
                       &v));
    EXPECT_NEAR(v.x, 2.0f * static_cast<float>(M_PI) - 0.1f, 1e-5f);
    Quaternionf q;
    ASSERT_TRUE(result("return Quor.Quaternionf.FromToQuaternionSafe(Quor.Vector3f(), Quor.Vector3f(1, 0, 0))", &q));
    EXPECT_EQ(q, Quaternionf::identity());
    ASSERT_TRUE(result("return Quor.Quaternionf.FromToQuaternionSafe(Quor.Vector3f(1, 0, 0), Quor.Vector3f(-1, 0, 0))",
                       &q));
    EXPECT_NEAR(std::fabs(q.w), 0.0f, 1e-6f);  // a half-turn
    ASSERT_TRUE(result("return Quor.Quaternionf.LookRotationToQuaternion(Quor.Vector3f(0, 1, 0), Quor.Vector3f(0, 2, 0))",
                       &q));
    EXPECT_EQ(q, Quaternionf::identity());
    const Quaternionf a = Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f));
    setGlobal("a", a);
    ASSERT_TRUE(result("return Quor.Quaternionf.Slerp(a, -a, 0.5)", &q));
    EXPECT_NEAR(q.x, a.x, 1e-6f);
    EXPECT_NEAR(q.w, a.w, 1e-6f);
    expectAll({
        {"return Quor.Quaternionf.Slerp(a, a)", "nil"},
        {"return Quor.Quaternionf.FromToQuaternionSafe(Quor.Vector3f())", "nil"},
        {"return Quor.Quaternionf.RotateVectorByQuat(a, Quor.Vector2f())", "nil"},
        {"return Quor.Quaternionf.EulerToQuaternion(a)", "nil"},
        {"return Quor.Quaternionf.AxisAngleToQuaternion(Quor.Vector3f(1, 0, 0))", "nil"},
    });
}

TEST_F(ScriptRotationTest, QuaternionFunctionsMatchTheFoundationBitForBit) {
    std::mt19937 rng(1780);
    std::uniform_real_distribution<float> d(-3.0f, 3.0f);
    for (int i = 0; i < 200; ++i) {
        const Quaternionf a = Normalize(Quaternionf(d(rng), d(rng), d(rng), d(rng)));
        const Quaternionf b = Normalize(Quaternionf(d(rng), d(rng), d(rng), d(rng)));
        const Vector3f e(d(rng), d(rng), d(rng)), f(d(rng), d(rng), d(rng));
        const float t = d(rng) / 3.0f;
        setGlobal("a", a);
        setGlobal("b", b);
        setGlobal("e", e);
        setGlobal("f", f);
        lua_pushnumber(L, t);
        lua_setglobal(L, "t");
        Quaternionf q;
        Vector3f v;
        ASSERT_TRUE(result("return a * b", &q));
        EXPECT_TRUE(sameBits(q, (a * b)));
        ASSERT_TRUE(result("return Quor.Quaternionf.Slerp(a, b, t)", &q));
        EXPECT_TRUE(sameBits(q, Slerp(a, b, t))) << i;
        ASSERT_TRUE(result("return Quor.Quaternionf.EulerToQuaternion(e)", &q));
        EXPECT_TRUE(sameBits(q, EulerToQuaternion(e))) << i;
        ASSERT_TRUE(result("return Quor.Quaternionf.FromToQuaternionSafe(e, f)", &q));
        EXPECT_TRUE(sameBits(q, FromToQuaternionSafe(e, f))) << i;
        ASSERT_TRUE(result("return Quor.Quaternionf.AxisAngleToQuaternion(e, t)", &q));
        EXPECT_TRUE(sameBits(q, AxisAngleToQuaternion(e, t))) << i;
        ASSERT_TRUE(result("return Quor.Quaternionf.QuaternionToEuler(a)", &v));
        EXPECT_TRUE(sameBits(v, QuaternionToEuler(a))) << i;
        ASSERT_TRUE(result("return Quor.Quaternionf.RotateVectorByQuat(a, e)", &v));
        EXPECT_TRUE(sameBits(v, RotateVectorByQuat(a, e))) << i;
    }
}

TEST_F(ScriptRotationTest, Matrix3x3ConstructorsOperatorsAndText) {
    EXPECT_EQ(LuaPrimitive<Matrix3x3f>::s_methods.size(), 46u);
    run("m = Quor.Matrix3x3f(1, 2, 3, 4, 5, 6, 7, 8, 9)");
    expectAll({
        {"return tostring(m)",
         "Matrix3x3f(1.00000, 4.00000, 7.00000,\n           2.00000, 5.00000, 8.00000,\n"
         "           3.00000, 6.00000, 9.00000)"},
        {"return m:get(0, 1)", "2"},
        {"return m:get(1, 0)", "4"},
        {"return Quor.Matrix3x3f():isIdentity()", "true"},
        {"return Quor.Matrix3x3f(1, 2, 3)", "nil"},
        {"return Quor.Matrix3x3f(1, 0, 0, 0, 1, 0, 0, 0, 1) == Quor.Matrix3x3f(1.000005, 0, 0, 0, 1, 0, 0, 0, 1)", "true"},
        {"return Quor.Matrix3x3f(1, 0, 0, 0, 1, 0, 0, 0, 1) == Quor.Matrix3x3f(1.00002, 0, 0, 0, 1, 0, 0, 0, 1)", "false"},
        {"return tostring((m * Quor.Matrix3x3f(0, 1, 0, 1, 0, 0, 0, 0, 1)):getColumn(0))", "Vector3f(2.00000, 5.00000, 8.00000)"},
        {"return m * Quor.Vector3f()", "nil"},
        {"return tostring(Quor.Matrix3x3f)", "true"},
        {"return tostring(m:multiplyVector3(Quor.Vector3f(1, 0, 0)))", "Vector3f(1.00000, 4.00000, 7.00000)"},
        {"return tostring(m:multiplyVector3Transpose(Quor.Vector3f(1, 0, 0)))", "Vector3f(1.00000, 2.00000, 3.00000)"},
        {"return tostring(m:multiplyPoint3Transpose(Quor.Vector3f(0, 1, 0)))", "Vector3f(4.00000, 5.00000, 6.00000)"},
        {"return m:getDeterminant()", "0"},
        {"local n = Quor.Matrix3x3f(1, 2, 3, 4, 5, 6, 7, 8, 9) return rawequal(n:transpose(), n) and n:get(0, 1)", "4"},
        {"local n = Quor.Matrix3x3f() n:set(1, 2, 5) return n:get(1, 2)", "5"},
        {"local n = Quor.Matrix3x3f() n:set(1, 2) return tostring(n == Quor.Matrix3x3f())", "true"},
        {"local n = Quor.Matrix3x3f() n:set(1, 'x', 5) return tostring(n == Quor.Matrix3x3f())", "true"},
        {"return tostring(Quor.Matrix3x3f():setScale(Quor.Vector3f(2, 3, 4)):scale(Quor.Vector3f(1, 2, 1)):getColumn(1))",
         "Vector3f(0.00000, 6.00000, 0.00000)"},
        {"return tostring(Quor.Matrix3x3f():setOrthoNormalBasis(Quor.Vector3f(0, 1, 0), Quor.Vector3f(1, 0, 0), "
         "Quor.Vector3f(0, 0, 1)):getColumn(0))",
         "Vector3f(0.00000, 1.00000, 0.00000)"},
        {"return Quor.Matrix3x3f():setZero():isIdentity(2)", "true"},
        {"return Quor.Matrix3x3f():isIdentity(1, 2)", "nil"},
    });
}

TEST_F(ScriptRotationTest, Matrix3x3EdgeCasesAndBadIndices) {
    expectAll({
        {"local z = Quor.Matrix3x3f():setZero() return tostring(z:invert()) .. tostring(z == Quor.Matrix3x3f():setZero())",
         "falsetrue"},
        {"local d = Quor.Matrix3x3f(2, 0, 0, 0, 4, 0, 0, 0, 8) d:invert() return d:get(0, 0) + d:get(1, 1) * 10 + "
         "d:get(2, 2) * 100",
         "15.5"},
        {"local e = Quor.Vector3f(1, 1, 1) local r = Quor.Matrix3x3f(1, 0, 0, 0, 0, -1, 0, 1, 0):matrixToEuler(e) "
         "return tostring(r) .. tostring(e)",
         "falseVector3f(1.57080, 0.00000, 0.00000)"},
        {"local out = Quor.Matrix3x3f():setZero() local r = Quor.Matrix3x3f.LookRotationToMatrix(Quor.Vector3f(0, 1, 0), "
         "Quor.Vector3f(0, 2, 0), out) return tostring(r) .. tostring(out:isIdentity())",
         "falsetrue"},
        {"local out = Quor.Matrix3x3f() Quor.Matrix3x3f.EulerToMatrix(Quor.Vector3f(0, math.pi / 2, 0), out) "
         "local v = out:multiplyVector3(Quor.Vector3f(0, 0, 1)) return math.floor(v.x * 1000 + 0.5)",
         "1000"},
        {"local n = Quor.Matrix3x3f(2, 0, 0, 1, 3, 0, 0, 0, 1) n:orthoNormalize() return n:isIdentity(1e-6)", "false"},
    });
    run("m = Quor.Matrix3x3f(1, 2, 3, 4, 5, 6, 7, 8, 9)");
    const char* refused[] = {
        "return m:get(3, 0)",          "return m:get(-1, 0)",      "return m:get(0, 3)", "return m:getColumn(3)",
        "return m:getColumn(-1)",      "return m:set(3, 0, 1)",    "return m:set(0, -1, 1)",
        "return m:get(0)",             "return m:multiplyVector3(Quor.Vector2f())",
        "return m:setScale(1)",        "return Quor.Matrix3x3f.Invert(Quor.Vector3f())",
        "return Quor.Matrix3x3f.EulerToMatrix(Quor.Vector3f(), Quor.Vector3f())",
        "return Quor.Matrix3x3f.MatrixToEuler(m, Quor.Vector2f())",
    };
    for (const char* code : refused) EXPECT_EQ(run(code), "nil") << code;
    EXPECT_EQ(run("return tostring(m == Quor.Matrix3x3f(1, 2, 3, 4, 5, 6, 7, 8, 9))"), "true");
}

TEST_F(ScriptRotationTest, Matrix3x3FunctionsMatchTheFoundationBitForBit) {
    std::mt19937 rng(17803);
    std::uniform_real_distribution<float> d(-3.0f, 3.0f);
    for (int i = 0; i < 200; ++i) {
        Matrix3x3f m;
        for (int k = 0; k < 9; ++k) m[k] = d(rng);
        const Vector3f e(d(rng), d(rng), d(rng)), f(d(rng), d(rng), d(rng));
        const float t = d(rng);
        setGlobal("m", m);
        setGlobal("e", e);
        setGlobal("f", f);
        lua_pushnumber(L, t);
        lua_setglobal(L, "t");
        Matrix3x3f got, want;
        Vector3f v;
        ASSERT_TRUE(result("return m * m", &got));
        EXPECT_TRUE(sameBits(got, m * m)) << i;
        want = m;
        want.Invert();
        setGlobal("n", m);
        ASSERT_TRUE(result("n:invert() return n", &got));
        EXPECT_TRUE(sameBits(got, want)) << i;
        want.SetAxisAngle(Normalize(e), t);
        ASSERT_TRUE(result("return Quor.Matrix3x3f():setAxisAngle(e:normalize(), t)", &got));
        EXPECT_TRUE(sameBits(got, want)) << i;
        want.SetFromToRotation(Normalize(e), Normalize(f));
        ASSERT_TRUE(result("return Quor.Matrix3x3f():setFromToRotation(e:normalize(), f:normalize())", &got));
        EXPECT_TRUE(sameBits(got, want)) << i;
        ASSERT_TRUE(result("return m:multiplyVector3(e)", &v));
        EXPECT_TRUE(sameBits(v, m.MultiplyVector3(e))) << i;
        EulerToMatrix(e, want);
        ASSERT_TRUE(result("local o = Quor.Matrix3x3f() Quor.Matrix3x3f.EulerToMatrix(e, o) return o", &got));
        EXPECT_TRUE(sameBits(got, want)) << i;
    }
}

}  // namespace
}  // namespace calv_testing
