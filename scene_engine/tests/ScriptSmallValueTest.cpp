// The small value script classes "Color", "Rect", "Ray" and "AABB" on a real
// interpreter: constructors, fields, equality and text forms.
#include <gtest/gtest.h>

#include "scene_engine/tests/ScriptHostFixture.h"

namespace calv_testing {
namespace {

struct Case {
    const char* code;
    const char* expected;
};

class ScriptSmallValueTest : public ScriptHostTest {
protected:
    void expectAll(const std::vector<Case>& cases) {
        for (const Case& c : cases) EXPECT_EQ(run(c.code), c.expected) << c.code;
    }
};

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

}  // namespace
}  // namespace calv_testing
