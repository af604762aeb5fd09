// The small value script classes "Color", "Rect", "Ray", "AABB", "Guid" and
// "DynamicBitset" on a real interpreter: constructors, fields, equality, text
// forms and the bit-set methods.
#include <gtest/gtest.h>

#include "foundation/tests/EngineLogCapture.h"
#include "scene_engine/tests/ScriptValueFixture.h"

namespace calv_testing {
namespace {

using ScriptSmallValueTest = ScriptValueTest;

const char* const kFloatMax = "340282346638528859811704183484516925440.00000";

TEST_F(ScriptSmallValueTest, ConstructorsTakeOnlyTheListedForms) {
    expectAll({
        {"return tostring(Quor.Color(1, 0.5, 0))", "Color(R: 1.000, G: 0.500, B: 0.000, A: 1.000)"},
        {"return tostring(Quor.Color.new(0.25, 0.5, 0.75, 0.125))", "Color(R: 0.250, G: 0.500, B: 0.750, A: 0.125)"},
        {"return tostring(Quor.Color())", "Color(R: 0.000, G: 0.000, B: 0.000, A: 0.000)"},
        {"return Quor.Color(1, 2)", "nil"},
        {"return Quor.Color(1, 2, 3, 4, 5)", "nil"},
        {"return tostring(Quor.Rect(1, 2, 3, 4))", "Rect(1.00000, 2.00000, 3.00000, 4.00000)"},
        {"return tostring(Quor.Rect.new())", "Rect(0.00000, 0.00000, 0.00000, 0.00000)"},
        {"return Quor.Rect(1, 2, 3)", "nil"},
        {"return tostring(Quor.Ray(Quor.Vector3f(1, 2, 3), Quor.Vector3f(0, 0, 2)))",
         "Ray(origin: 1.00000, 2.00000, 3.00000,\n     dir: 0.00000, 0.00000, 2.00000)"},
        {"return tostring(Quor.Ray())", "Ray(origin: 0.00000, 0.00000, 0.00000,\n     dir: 0.00000, 0.00000, 0.00000)"},
        {"return Quor.Ray(Quor.Vector3f())", "nil"},
        {"return Quor.Ray(Quor.Vector3f(), Quor.Vector2f())", "nil"},
        {"return tostring(Quor.AABB(Quor.Vector3f(3, 2, 1), Quor.Vector3f(0, 0, 0)))",
         "AABB(min: 3.00000, 2.00000, 1.00000,\n     max: 0.00000, 0.00000, 0.00000)"},
        {"return Quor.AABB(Quor.Vector3f(), 1)", "nil"},
        {"return tostring(Quor.Color)", "true"},
        {"return tostring(Quor.AABB)", "true"},
    });
    const std::string max(kFloatMax);
    EXPECT_EQ(run("return tostring(Quor.AABB())"), "AABB(min: " + max + ", " + max + ", " + max + ",\n     max: -" + max +
                                                       ", -" + max + ", -" + max + ")");
}

TEST_F(ScriptSmallValueTest, FieldsReadAndWriteInPlace) {
    expectAll({
        {"local c = Quor.Color(1, 2, 3) c.g = 5 return c.r + c.g + c.b + c.a", "10"},
        {"local r = Quor.Rect(1, 2, 3, 4) r.width = 10 return r.x + r.y + r.width + r.height", "17"},
        {"local b = Quor.AABB() b.min_x = 1 b.max_z = 2 return b.min_x + b.max_z", "3"},
        {"local c = Quor.Color(1, 2, 3) local d = c:copy() d.r = 9 return c.r", "1"},
        // Vector fields read as new objects holding a copy.
        {"local r = Quor.Ray(Quor.Vector3f(1, 2, 3), Quor.Vector3f()) local a, b = r.origin, r.origin "
         "a.x = 7 return rawequal(a, b) or a == b or r.origin.x",
         "1"},
        {"local r = Quor.Ray() r.direction = Quor.Vector3f(0, 0, 2) return tostring(r.direction)",
         "Vector3f(0.00000, 0.00000, 1.00000)"},
        {"local r = Quor.Ray(Quor.Vector3f(), Quor.Vector3f(1, 0, 0)) r.direction = Quor.Vector3f() "
         "return tostring(r.direction)",
         "Vector3f(0.00000, 0.00000, 0.00000)"},
        {"local r = Quor.Ray() r.origin = Quor.Vector3f(4, 5, 6) return r.origin.z", "6"},
        {"local r = Quor.Ray() r.origin = 5 return r.origin.z", "0"},
    });
}

TEST_F(ScriptSmallValueTest, EqualityComparesEveryComponent) {
    expectAll({
        {"return Quor.Color(1, 2, 3) == Quor.Color(1, 2, 3, 1)", "true"},
        {"return Quor.Color(1, 2, 3) == Quor.Color(1, 2, 3, 0)", "false"},
        {"return Quor.Rect(1, 2, 3, 4) == Quor.Rect(1, 2, 3, 4)", "true"},
        {"return Quor.Rect(1, 2, 3, 4) == Quor.Rect(1, 2, 3, 5)", "false"},
        {"return Quor.AABB() == Quor.AABB()", "true"},
        {"return Quor.AABB(Quor.Vector3f(), Quor.Vector3f()) == Quor.AABB()", "false"},
        {"return Quor.Ray(Quor.Vector3f(1, 0, 0), Quor.Vector3f()) == Quor.Ray(Quor.Vector3f(1, 0, 0), Quor.Vector3f())",
         "true"},
        {"return Quor.Ray() == Quor.Ray(Quor.Vector3f(), Quor.Vector3f(0, 0, -0.0))", "true"},
        {"return Quor.Color() == 0", "false"},
    });
}

TEST_F(ScriptSmallValueTest, GuidsTakeTwoDecimalPartsThatFit64Bits) {
    expectAll({
        {"return tostring(Quor.Guid('12', '34'))", "Guid(12, 34)"},
        {"return tostring(Quor.Guid.new(12, 0))", "Guid(12, 0)"},
        {"return tostring(Quor.Guid('-1', '0'))", "Guid(18446744073709551615, 0)"},
        {"return tostring(Quor.Guid('18446744073709551615', '-18446744073709551615'))",
         "Guid(18446744073709551615, 1)"},
        {"return Quor.Guid('18446744073709551616', '0')", "nil"},
        {"return Quor.Guid('12')", "nil"},
        {"return Quor.Guid()", "nil"},
        {"return Quor.Guid('1a', '0')", "nil"},
        {"return Quor.Guid('-', '0')", "nil"},
        {"return Quor.Guid('', '0')", "nil"},
        {"return Quor.Guid(1.5, 0)", "nil"},
        {"return Quor.Guid('0', '0'):isEmpty()", "true"},
        {"return Quor.Guid('0', '1'):isEmpty()", "false"},
        {"return Quor.Guid('5', '6') == Quor.Guid(5, 6)", "true"},
        {"return Quor.Guid('5', '6') == Quor.Guid(6, 5)", "false"},
        {"return tostring(Quor.Guid)", "true"},
    });
}

TEST_F(ScriptSmallValueTest, BitsetsBuildFromNumbersAndTexts) {
    expectAll({
        {"return tostring(Quor.DynamicBitset('1011'))", "numbits:4; numblock:1; hexadecimal:0xB "},
        {"return tostring(Quor.DynamicBitset(40, '0xFFFFFFFFFF'))", "numbits:40; numblock:2; hexadecimal:0xFF FFFFFFFF "},
        {"return tostring(Quor.DynamicBitset(8, '0x1FF'))", "numbits:8; numblock:1; hexadecimal:0xFF "},
        {"return tostring(Quor.DynamicBitset(8, '010'))", "numbits:8; numblock:1; hexadecimal:0x8 "},
        {"return tostring(Quor.DynamicBitset(8, 'abc'))", "numbits:8; numblock:1; hexadecimal:0x0 "},
        {"return tostring(Quor.DynamicBitset(70, '-1'))", "numbits:70; numblock:3; hexadecimal:0x0 FFFFFFFF FFFFFFFF "},
        {"return tostring(Quor.DynamicBitset())", "numbits:0; numblock:0; hexadecimal:0x"},
        {"return Quor.DynamicBitset(-1, '1')", "nil"},
        {"return Quor.DynamicBitset(1, 2, 3)", "nil"},
        {"return Quor.DynamicBitset('101') == Quor.DynamicBitset(3, '5')", "true"},
        {"return Quor.DynamicBitset('101') == Quor.DynamicBitset(4, '5')", "false"},
        {"return Quor.DynamicBitset('101') == Quor.Guid(1, 2)", "false"},
        {"return tostring(Quor.DynamicBitset)", "true"},
    });
    EngineLogCapture log;
    EXPECT_EQ(run("return tostring(Quor.DynamicBitset('10x1'))"), "numbits:4; numblock:1; hexadecimal:0x1 ");
    EXPECT_EQ(log.count("Invald Char x for Input!"), 1);
}

TEST_F(ScriptSmallValueTest, BitPositionsOutsideTheSetAreLoggedAndChangeNothing) {
    run("b = Quor.DynamicBitset('0101')");
    expectAll({
        {"return b:test(0)", "true"},
        {"return b:test(1)", "false"},
        {"return b:any()", "true"},
        {"return Quor.DynamicBitset(4, '0'):none()", "true"},
        {"return Quor.DynamicBitset():none()", "true"},
        {"local c = b:set(1, 0) return tostring(c) .. tostring(rawequal(c, b))",
         "numbits:4; numblock:1; hexadecimal:0x7 false"},
        {"return tostring(b:reset(0))", "numbits:4; numblock:1; hexadecimal:0x6 "},
        {"return tostring(b:set(3, false))", "numbits:4; numblock:1; hexadecimal:0x6 "},
        {"return Quor.DynamicBitset.test(Quor.Guid(1, 2), 0)", "nil"},
    });
    EngineLogCapture log;
    expectAll({
        {"return tostring(b:set(-1, true))", "numbits:4; numblock:1; hexadecimal:0x6 "},
        {"return tostring(b:set(99, true))", "numbits:4; numblock:1; hexadecimal:0x6 "},
        {"return tostring(b:set(4294967297, true))", "numbits:4; numblock:1; hexadecimal:0x6 "},
        {"return tostring(b:reset(-1))", "numbits:4; numblock:1; hexadecimal:0x6 "},
        {"return tostring(b:reset(99))", "numbits:4; numblock:1; hexadecimal:0x6 "},
        {"return b:test(-1)", "false"},
        {"return b:test(99)", "false"},
    });
    EXPECT_EQ(log.count("Input pos is Larger than current total bit num!  -1, 1"), 2);
    EXPECT_EQ(log.count("Input pos is Larger than current total bit num!  99, 1"), 1);
    // Counted as a part of each line: three sets and two resets.
    EXPECT_EQ(log.count("Input pos is Larger than current total bit num!"), 5);
}

}  // namespace
}  // namespace calv_testing
