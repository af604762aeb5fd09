// The vector script classes "Vector2f", "Vector3f" and "Vector4f" on a real
// interpreter: constructors, text forms, operators, the method tables against
// the foundation math, proxies with live and dead owners, and arguments of
// the wrong kind.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "foundation/Math/Vector2f.h"
#include "foundation/Math/Vector3f.h"
#include "foundation/Math/Vector4f.h"
#include "foundation/tests/EngineLogCapture.h"
#include "scene_engine/tests/ScriptValueFixture.h"

namespace calv_testing {
namespace {

using ScriptVectorTest = ScriptValueTest;

TEST_F(ScriptVectorTest, ConstructorsTakeExactlyTheListedArgumentCounts) {
    expectAll({
        {"return tostring(Quor.Vector2f(1, 2))", "Vector2f(1.00000, 2.00000)"},
        {"return tostring(Quor.Vector2f.new())", "Vector2f(0.00000, 0.00000)"},
        {"return Quor.Vector2f(1)", "nil"},
        {"return Quor.Vector2f.new(1, 2, 3)", "nil"},
        {"return tostring(Quor.Vector3f.new(1, 2, 3))", "Vector3f(1.00000, 2.00000, 3.00000)"},
        {"return tostring(Quor.Vector3f())", "Vector3f(0.00000, 0.00000, 0.00000)"},
        {"return Quor.Vector3f.new(1, 2)", "nil"},
        {"return Quor.Vector3f(1, 2)", "nil"},
        {"return Quor.Vector3f(1, 2, 3, 4)", "nil"},
        {"return tostring(Quor.Vector4f(1, 2, 3, 4))", "Vector4f(1.00000, 2.00000, 3.00000, 4.00000)"},
        {"return tostring(Quor.Vector4f.new())", "Vector4f(0.00000, 0.00000, 0.00000, 0.00000)"},
        {"return Quor.Vector4f(1, 2, 3)", "nil"},
        // Numbers are read with the host's conversion: a non-number is 0.
        {"return tostring(Quor.Vector2f('2.5', {}))", "Vector2f(2.50000, 0.00000)"},
    });
}

TEST_F(ScriptVectorTest, TextFormsHaveFiveDecimalsAndTheClassTableIsTrue) {
    expectAll({
        {"return tostring(Quor.Vector2f(1, 2.5))", "Vector2f(1.00000, 2.50000)"},
        {"return tostring(Quor.Vector3f(1, -2.5, 0))", "Vector3f(1.00000, -2.50000, 0.00000)"},
        {"return tostring(Quor.Vector4f(0.1, 0, 0, -1e-6))", "Vector4f(0.10000, 0.00000, 0.00000, -0.00000)"},
        {"return tostring(Quor.Vector3f)", "true"},
        {"return tostring(Quor.Vector2f)", "true"},
    });
}

TEST_F(ScriptVectorTest, OperatorsWorkComponentwise) {
    expectAll({
        {"return tostring(Quor.Vector3f(1, 2, 3) + Quor.Vector3f(4, 5, 6))", "Vector3f(5.00000, 7.00000, 9.00000)"},
        {"return tostring(Quor.Vector2f(1, 2) - Quor.Vector2f(4, 6))", "Vector2f(-3.00000, -4.00000)"},
        {"return tostring(-Quor.Vector4f(1, -2, 0, 4))", "Vector4f(-1.00000, 2.00000, -0.00000, -4.00000)"},
        {"return tostring(Quor.Vector3f(1, 2, 3) * 2)", "Vector3f(2.00000, 4.00000, 6.00000)"},
        // A vector on the right of a product is read as the number 0.
        {"return tostring(Quor.Vector3f(1, 2, 3) * Quor.Vector3f(1, 1, 1))", "Vector3f(0.00000, 0.00000, 0.00000)"},
        {"return tostring(Quor.Vector4f(1, 2, 3, 4) * Quor.Vector4f(2, 3, 4, 5))",
         "Vector4f(2.00000, 6.00000, 12.00000, 20.00000)"},
        {"return tostring(Quor.Vector4f(1, 2, 3, 4) * 0.5)", "Vector4f(0.50000, 1.00000, 1.50000, 2.00000)"},
        {"return Quor.Vector4f(1, 2, 3, 4) * 'x'", "nil"},
        {"return tostring(Quor.Vector2f(1, -1) / 0)", "Vector2f(inf, -inf)"},
        {"return Quor.Vector3f(1, 2, 3) == Quor.Vector3f(1, 2, 3)", "true"},
        {"return Quor.Vector3f(0, 0, 0) == -Quor.Vector3f(0, 0, 0)", "true"},
        {"return Quor.Vector2f(0/0, 0) == Quor.Vector2f(0/0, 0)", "false"},
        {"return Quor.Vector3f(1, 2, 3) == 1", "false"},
        // Left operands that are not values, and vectors of another class.
        {"return 2 * Quor.Vector3f(1, 2, 3)", "nil"},
        {"return Quor.Vector3f(1, 2, 3) + Quor.Vector2f(1, 2)", "nil"},
        {"return Quor.Vector4f(1, 2, 3, 4) * Quor.Vector3f(1, 2, 3)", "nil"},
    });
}

TEST_F(ScriptVectorTest, MethodTablesHaveEveryEntryUnderBothSpellings) {
    EXPECT_EQ(LuaPrimitive<Vector2f>::s_methods.size(), 35u);
    EXPECT_EQ(LuaPrimitive<Vector3f>::s_methods.size(), 55u);
    EXPECT_EQ(LuaPrimitive<Vector4f>::s_methods.size(), 7u);
    for (const char* name : {"Set", "set", "Dot", "dot", "Lerp", "lerp", "copy"})
        for (const char* cls : {"Vector2f", "Vector3f", "Vector4f"})
            EXPECT_EQ(run(std::string("return type(Quor.") + cls + "()." + name + ")"), "function") << cls << name;
    // Reached on the class table too, with the value as argument 1.
    EXPECT_EQ(run("return Quor.Vector3f.Dot(Quor.Vector3f(1, 2, 3), Quor.Vector3f(4, 5, 6))"), "32");
    EXPECT_EQ(run("return Quor.Vector2f().angle"), run("return Quor.Vector2f().Angle"));
}

TEST_F(ScriptVectorTest, MethodsGiveTheStatedResults) {
    expectAll({
        {"return Quor.Vector4f(1, 2, 3, 4):dot(Quor.Vector4f(1, 1, 1, 1))", "10"},
        {"return Quor.Vector2f(3, 4):sqrMagnitude()", "25"},
        {"return Quor.Vector3f(2, 3, 6):magnitude()", "7"},
        {"return tostring(Quor.Vector2f(2, -4):inverse())", "Vector2f(0.50000, -0.25000)"},
        {"return tostring(Quor.Vector3f(0, 3, 4):normalize())", "Vector3f(0.00000, 0.60000, 0.80000)"},
        {"return tostring(Quor.Vector2f(0, 2):lerp(Quor.Vector2f(4, 4), 1.5))", "Vector2f(6.00000, 5.00000)"},
        {"return tostring(Quor.Vector3f(1, 5, 0/0):min(Quor.Vector3f(2, 3, 1)))", "Vector3f(1.00000, 3.00000, -nan)"},
        {"return tostring(Quor.Vector2f(1, 5):max(Quor.Vector2f(2, 3)))", "Vector2f(2.00000, 5.00000)"},
        {"return Quor.Vector3f(0, 0, 0):compareApproximately(Quor.Vector3f(0.5, 0, 0), 1)", "true"},
        {"return Quor.Vector3f(0, 0, 0):compareApproximately(Quor.Vector3f(0.5, 0, 0))", "false"},
        {"return Quor.Vector3f(0, 1, 0):isNormalized()", "true"},
        {"return Quor.Vector2f(0, 1.1):isNormalized(0.5)", "true"},
        {"return Quor.Vector2f(0, 1.1):isNormalized(0.1, 2)", "nil"},
        {"return tostring(Quor.Vector3f(-1, 0, 2):abs())", "Vector3f(1.00000, 0.00000, 2.00000)"},
        {"return Quor.Vector3f(1, 1/0, 0):isFinite()", "false"},
        {"return Quor.Vector2f(1, 2):isFinite()", "true"},
        {"return Quor.Vector2f(1, 1):distance(Quor.Vector2f(4, 5))", "5"},
        {"return tostring(Quor.Vector3f(1, 0, 0):cross(Quor.Vector3f(0, 1, 0)))", "Vector3f(0.00000, 0.00000, 1.00000)"},
        {"return tostring(Quor.Vector3f(1, -1, 0):reflectVector(Quor.Vector3f(0, 1, 0)))",
         "Vector3f(1.00000, 1.00000, 0.00000)"},
        {"return tostring(Quor.Vector3f(3, 4, 0):project(Quor.Vector3f(2, 0, 0)))", "Vector3f(3.00000, 0.00000, 0.00000)"},
        {"return tostring(Quor.Vector3f(0, 0, 0):moveTowards(Quor.Vector3f(10, 0, 0), 2))",
         "Vector3f(2.00000, 0.00000, 0.00000)"},
        {"return tostring(Quor.Vector3f(0, 0, 5):orthoNormalVectorFast())", "Vector3f(0.00000, -1.00000, 0.00000)"},
        {"return Quor.Vector3f(3, 4, 0):normalizeFastest():magnitude() > 0.998", "true"},
        {"return Quor.Vector3f(0, 0, 0):normalizeRobust(1, 2)", "nil"},
        // copy is independent; scale changes self in place and returns it.
        {"local v = Quor.Vector3f(1, 2, 3) local c = v:copy() c.x = 9 return v.x", "1"},
        {"local v = Quor.Vector3f(1, 2, 3) local r = v:scale(Quor.Vector3f(2, 2, 2)) return rawequal(r, v) and v.z",
         "6"},
        {"local v = Quor.Vector2f(1, 2) return rawequal(v:scale(Quor.Vector2f(3, 3)), v) and v.y", "6"},
        {"local v = Quor.Vector3f(1, 2, 3) return v:scale(Quor.Vector3f(), 1)", "nil"},
        {"local v = Quor.Vector2f() v:set(7) return tostring(v)", "Vector2f(7.00000, 0.00000)"},
        {"local v = Quor.Vector4f() v:set(1, 2, 3, 4) return tostring(v)", "Vector4f(1.00000, 2.00000, 3.00000, 4.00000)"},
        {"local v = Quor.Vector3f(1, 1, 1) v:set(7, 8) return tostring(v)", "Vector3f(1.00000, 1.00000, 1.00000)"},
        {"local v = Quor.Vector3f() v:set(7, 8, 9) return tostring(v)", "Vector3f(7.00000, 8.00000, 9.00000)"},
        {"local v = Quor.Vector4f() v.w = 3 return v.w", "3"},
        {"local u, v, w = Quor.Vector3f(2, 0, 0), Quor.Vector3f(1, 3, 0), Quor.Vector3f(1, 1, 4) "
         "Quor.Vector3f.OrthoNormalize(u, v, w) return tostring(u) .. tostring(v) .. tostring(w)",
         "Vector3f(1.00000, 0.00000, 0.00000)Vector3f(0.00000, 1.00000, 0.00000)Vector3f(0.00000, 0.00000, 1.00000)"},
        {"local u, v, w = Quor.Vector3f(2, 0, 0), Quor.Vector3f(1, 3, 0), Quor.Vector3f(1, 1, 4) "
         "u:orthoNormalizeFast(v, w) return tostring(w)",
         "Vector3f(0.00000, 0.00000, 1.00000)"},
    });
}

TEST_F(ScriptVectorTest, NumericEdgeCasesAreGuardedWhereStated) {
    EXPECT_FLOAT_EQ(number("return Quor.Vector2f(0, 0):angle(Quor.Vector2f(1, 0))"), static_cast<float>(M_PI));
    expectAll({
        {"return tostring(Quor.Vector3f():normalizeSafe())", "Vector3f(0.00000, 0.00000, 0.00000)"},
        {"return tostring(Quor.Vector3f():normalizeSafe(Quor.Vector3f(0, 0, 1)))", "Vector3f(0.00000, 0.00000, 1.00000)"},
        {"return tostring(Quor.Vector2f():normalizeSafe(Quor.Vector2f(1, 0)))", "Vector2f(1.00000, 0.00000)"},
        {"return Quor.Vector3f():normalizeSafe(Quor.Vector3f(), 1)", "nil"},
        {"return tostring(Quor.Vector3f():normalize())", "Vector3f(-nan, -nan, -nan)"},
        {"return tostring(Quor.Vector3f():normalizeFast())", "Vector3f(0.00000, 0.00000, 0.00000)"},
        {"return tostring(Quor.Vector2f():normalizeFast())", "Vector2f(0.00000, 0.00000)"},
        {"return tostring(Quor.Vector3f():normalizeRobust())", "Vector3f(0.00000, 1.00000, 0.00000)"},
        // Exactly epsilon apart is not approximately equal (strict test of squares).
        {"return Quor.Vector3f(0, 0, 0):compareApproximately(Quor.Vector3f(0.00001, 0, 0))", "false"},
        {"local u, v = Quor.Vector3f(), Quor.Vector3f(0, 0, 3) Quor.Vector3f.OrthoNormalize(u, v) "
         "return tostring(u) .. tostring(v)",
         "Vector3f(1.00000, 0.00000, 0.00000)Vector3f(0.00000, 0.00000, 1.00000)"},
        {"local u, v = Quor.Vector3f(0, 0, 2), Quor.Vector3f(0, 0, 5) Quor.Vector3f.OrthoNormalize(u, v) "
         "return tostring(v)",
         "Vector3f(0.00000, -1.00000, 0.00000)"},
    });
    Vector3f r;
    ASSERT_TRUE(result("return Quor.Vector3f(3, 3, 0):normalizeRobust()", &r));
    EXPECT_NEAR(r.x, 0.70710677f, 1e-6f);
    EXPECT_NEAR(r.y, 0.70710677f, 1e-6f);
    EXPECT_EQ(r.z, 0.0f);
    ASSERT_TRUE(result("return Quor.Vector3f(1, 0, 0):rotateTowards(Quor.Vector3f(0, 1, 0), 0.1, 0)", &r));
    EXPECT_NEAR(r.x, std::cos(0.1f), 1e-6f);
    EXPECT_NEAR(r.y, std::sin(0.1f), 1e-6f);
    EXPECT_NEAR(r.z, 0.0f, 1e-6f);
}

// Every bound function equals the foundation function on the same floats.
TEST_F(ScriptVectorTest, BoundFunctionsMatchTheFoundationBitForBit) {
    std::mt19937 rng(178);
    std::uniform_real_distribution<float> d(-10.0f, 10.0f);
    for (int i = 0; i < 200; ++i) {
        const Vector3f a(d(rng), d(rng), d(rng)), b(d(rng), d(rng), d(rng));
        const float t = d(rng) / 10.0f;
        setGlobal("a", a);
        setGlobal("b", b);
        lua_pushnumber(L, t);
        lua_setglobal(L, "t");
        struct Oracle {
            const char* code;
            Vector3f expected;
        };
        const Oracle oracles[] = {
            {"return a:cross(b)", Cross(a, b)},
            {"return a:normalize()", Normalize(a)},
            {"return a:normalizeSafe()", NormalizeSafe(a)},
            {"return a:lerp(b, t)", Lerp(a, b, t)},
            {"return a:slerp(b, t)", Slerp(a, b, t)},
            {"return a:moveTowards(b, t)", MoveTowards(a, b, t)},
            {"return a:rotateTowards(b, t, t)", RotateTowards(a, b, t, t)},
            {"return a:orthoNormalVectorFast()", OrthoNormalVectorFast(a)},
            {"return a:normalizeRobust()", NormalizeRobust(a)},
            {"return a:normalizeFast()", NormalizeFast(a)},
            {"return a + b", a + b},
            {"return a * t", a * t},
        };
        for (const Oracle& o : oracles) {
            Vector3f got;
            ASSERT_TRUE(result(o.code, &got)) << o.code;
            EXPECT_TRUE(sameBits(got, o.expected)) << o.code << " case " << i;
        }
        Vector3f u = a, v = b, w = Cross(a, b) + a;
        OrthoNormalize(&u, &v, &w);
        setGlobal("w", Cross(a, b) + a);
        Vector3f gu, gv, gw;
        run("u, v, w2 = a:copy(), b:copy(), w:copy() u:orthoNormalize(v, w2)");
        ASSERT_TRUE(result("return u", &gu) && result("return v", &gv) && result("return w2", &gw));
        EXPECT_TRUE(sameBits(gu, u) && sameBits(gv, v) && sameBits(gw, w)) << "orthoNormalize case " << i;
        EXPECT_TRUE(sameBits(static_cast<float>(number("return a:dot(b)")), Dot(a, b)));
        EXPECT_TRUE(sameBits(static_cast<float>(number("return a:magnitude()")), Magnitude(a)));
        const Vector2f p(a.x, a.y), q(b.x, b.y);
        setGlobal("p", p);
        setGlobal("q", q);
        EXPECT_TRUE(sameBits(static_cast<float>(number("return p:angle(q)")), Angle(p, q)));
        EXPECT_TRUE(sameBits(static_cast<float>(number("return p:magnitude()")), Magnitude(p)));
    }
}

TEST_F(ScriptVectorTest, Vector3fProxyWritesRunTheSetterAndVector2fWritesDoNot) {
    ScriptProbe* probe = makeProbe("probe");
    probe->m_position = Vector3f(1, 2, 3);
    run("p = probe.positionProxy");
    EXPECT_EQ(run("p.x = 4 return p.x"), "4");
    EXPECT_EQ(probe->m_positionSets, 1);
    EXPECT_EQ(run("p:set(7, 8, 9) return p.z"), "9");
    EXPECT_EQ(probe->m_positionSets, 2);
    EXPECT_EQ(run("return rawequal(p:scale(Quor.Vector3f(2, 2, 2)), p) and p.y"), "16");
    EXPECT_EQ(probe->m_positionSets, 3);
    EXPECT_EQ(probe->m_position, Vector3f(14, 16, 18));
    // Operators read the proxy as its current value.
    EXPECT_EQ(run("return tostring(p + Quor.Vector3f(1, 1, 1))"), "Vector3f(15.00000, 17.00000, 19.00000)");
    // Other functions that change an argument write the storage directly.
    run("Quor.Vector3f.OrthoNormalize(p, Quor.Vector3f(0, 1, 0))");
    EXPECT_EQ(probe->m_positionSets, 3);
    EXPECT_NEAR(Magnitude(probe->m_position), 1.0f, 1e-6f);

    probe->m_size = Vector2f(1, 2);
    run("s = probe.sizeProxy");
    EXPECT_EQ(run("s.x = 5 return s.x"), "5");
    EXPECT_EQ(run("s:set(6, 7) return s.y"), "7");
    EXPECT_EQ(probe->m_sizeSets, 0);
    EXPECT_EQ(probe->m_size, Vector2f(6, 7));
}

TEST_F(ScriptVectorTest, ProxiesOfADeadOwnerTouchOnlyTheirOwnValue) {
    makeProbe("probe");
    run("p = probe.positionProxy s = probe.sizeProxy");
    lua_pushnil(L);
    lua_setglobal(L, "probe");
    lua_gc(L, LUA_GCCOLLECT, 0);
    expectAll({
        {"return tostring(p)", "Vector3f(0.00000, 0.00000, 0.00000)"},
        {"p.x = 1 return p.x", "0"},
        {"p:set(1, 2, 3) return p.y", "0"},
        {"p:scale(Quor.Vector3f(2, 2, 2)) return p.y", "0"},
        {"Quor.Vector3f.OrthoNormalize(p, Quor.Vector3f(0, 1, 0)) return tostring(p)", "Vector3f(1.00000, 0.00000, 0.00000)"},
        {"s.x = 3 return s.x", "3"},
        {"s:set(4, 5) return tostring(s)", "Vector2f(4.00000, 5.00000)"},
    });
}

TEST_F(ScriptVectorTest, ArgumentsOfTheWrongKindGiveNoResultAndChangeNothing) {
    run("v = Quor.Vector3f(1, 2, 3) w = Quor.Vector2f(1, 2) x = Quor.Vector4f(1, 2, 3, 4)");
    const char* calls[] = {
        "return v:dot(w)",          "return v:cross(nil)",          "return v:lerp(5, 0.5)",
        "return v:scale(w)",        "return w:scale(v)",            "return v:slerp({}, 1)",
        "return v:rotateTowards(x, 1, 1)", "return v:moveTowards(w, 1)", "return v:distance(1)",
        "return x:dot(v)",          "return x:lerp(w, 1)",          "return w:angle(v)",
        "return Quor.Vector3f.Dot(1, v)", "return Quor.Vector3f.normalize(w)",
        "return Quor.Vector3f.OrthoNormalize(v, w)", "return Quor.Vector3f.OrthoNormalizeFast(v, v, w)",
        "return Quor.Vector3f.Set(w, 1, 2, 3)", "return Quor.Vector2f.Set(v, 1, 2)",
        "return v:normalizeSafe(w)", "return v:compareApproximately(w)",
    };
    for (const char* code : calls) EXPECT_EQ(run(code), "nil") << code;
    EXPECT_EQ(run("return tostring(v) .. tostring(w) .. tostring(x)"),
              "Vector3f(1.00000, 2.00000, 3.00000)Vector2f(1.00000, 2.00000)Vector4f(1.00000, 2.00000, 3.00000, 4.00000)");
    // Reading a field of the class table has no value behind it.
    EXPECT_EQ(run("return Quor.Vector3f.x"), "nil");
    EXPECT_EQ(run("Quor.Vector3f.x = 1 return Quor.Vector3f.x"), "nil");
}

}  // namespace
}  // namespace calv_testing
