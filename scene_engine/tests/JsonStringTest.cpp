#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <cstdio>
#include <fstream>

#include "foundation/tests/EngineLogCapture.h"
#include "scene_engine/Runtime/Engine/Foundation/JSONUtil.h"
#include "scene_engine/Runtime/Engine/Foundation/Map.h"
#include "scene_engine/Runtime/Engine/Foundation/StringUtil.h"
#include "scene_engine/Runtime/Engine/Foundation/Value.h"
#include "scene_engine/Runtime/Engine/Foundation/Vector.h"
#include "scene_engine/tests/EngineFixture.h"

namespace calv_testing {
namespace {

using namespace LustrinEngine;

TEST(JsonTest, DocumentKinds) {
    JSONTable t = JSONUtil::readJSONFromString(R"({"a": 1, "b": "1", "c": true, "d": null, "e": [1, "x"], "f": {"g": 2.5}})");
    ASSERT_EQ(t.size(), 6u);
    EXPECT_EQ(t["a"].getType(), VT_DOUBLE);
    EXPECT_EQ(double(t["a"]), 1.0);
    EXPECT_EQ(t["b"].getType(), VT_STRING);
    EXPECT_EQ(std::string(t["b"]), "1");
    EXPECT_EQ(t["c"].getType(), VT_BOOL);
    EXPECT_TRUE(bool(t["c"]));
    EXPECT_EQ(t["d"].getType(), VT_NIL);
    ASSERT_EQ(t["e"].getType(), VT_VECTOR);
    Vector e(t["e"]);
    ASSERT_EQ(e.size(), 2);
    EXPECT_EQ(e[0].getType(), VT_DOUBLE);
    EXPECT_EQ(e[1].getType(), VT_STRING);
    ASSERT_EQ(t["f"].getType(), VT_MAP);
    Map f(t["f"]);
    EXPECT_EQ(f.get(Variant("g")).getType(), VT_DOUBLE);
    EXPECT_EQ(double(f.get(Variant("g"))), 2.5);
}

TEST(JsonTest, MissingInvalidAndDeepInputGiveEmptyTables) {
    EXPECT_TRUE(JSONUtil::readJSON("/nonexistent/dir/file.json").empty());
    const std::string path = ::testing::TempDir() + "/calv_invalid.json";
    {
        std::ofstream out(path);
        out << "{\"a\": [1, 2";
    }
    EXPECT_TRUE(JSONUtil::readJSON(path).empty());
    std::remove(path.c_str());

    EngineLogCapture log;
    EXPECT_TRUE(JSONUtil::readJSONFromString(std::string(100000, '[')).empty());
    std::string deepObject = "{\"k\": " + std::string(150, '[') + std::string(150, ']') + "}";
    EXPECT_TRUE(JSONUtil::readJSONFromString(deepObject).empty());
    EXPECT_EQ(log.count("nested deeper than 100"), 2);
    // At the limit the text is read.
    std::string atLimit = "{\"k\": " + std::string(99, '[') + std::string(99, ']') + "}";
    EXPECT_EQ(JSONUtil::readJSONFromString(atLimit).size(), 1u);
}

TEST(JsonTest, MemberGettersNeverThrow) {
    YAML::Node doc = YAML::Load(R"({"width": 12, "v2": [1, 2], "ints": [1, "x"], "flag": "maybe", "names": ["a", [1], "b"]})");
    int width = 0;
    EXPECT_TRUE(JSONUtil::getIntObject(doc, "Width", width));
    EXPECT_EQ(width, 12);
    EXPECT_FALSE(JSONUtil::getIntObject(doc, nullptr, width));
    EXPECT_FALSE(JSONUtil::getIntObject(doc, "missing", width));

    Vector3f v3(7, 8, 9);
    EXPECT_FALSE(JSONUtil::getVec3Object(doc, "v2", v3));
    EXPECT_EQ(v3, Vector3f(7, 8, 9));
    Vector2f v2;
    EXPECT_TRUE(JSONUtil::getVec2Object(doc, "V2", v2));
    EXPECT_EQ(v2, Vector2f(1, 2));

    std::vector<int> ints{42};
    EXPECT_NO_THROW(EXPECT_FALSE(JSONUtil::getIntArray(doc, "ints", ints)));
    EXPECT_EQ(ints, std::vector<int>{42});
    bool flag = true;
    EXPECT_NO_THROW(EXPECT_FALSE(JSONUtil::getBoolObject(doc, "flag", flag)));
    EXPECT_TRUE(flag);
    std::vector<std::string> names;
    EXPECT_TRUE(JSONUtil::getStringArray(doc, "names", names));  // the nested array is skipped
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));

    // A node looked up under a missing key is not a map: no exception either.
    const YAML::Node& constDoc = doc;
    EXPECT_NO_THROW(EXPECT_FALSE(JSONUtil::getIntObject(constDoc["nothing"], "x", width)));
    int n = 0;
    EXPECT_NO_THROW(EXPECT_FALSE(JSONUtil::toInt(constDoc["nothing"], n)));

    int visited = 0;
    EXPECT_FALSE(JSONUtil::bypassJsonArrayWithResCheck(doc["v2"], [&](const YAML::Node&, int i) {
        ++visited;
        return i < 0;
    }));
    EXPECT_EQ(visited, 1);
}

class JsonValueTest : public EngineTest {};

TEST_F(JsonValueTest, ValuesFromJson) {
    YAML::Node doc = YAML::Load(R"({
        "curve": {"type": "CURVED", "interpolationType": "spline", "controlPoints": [[0, 1], [2, 3]]},
        "fixed": {"type": "FIXED", "value": 4.5},
        "random": {"type": "RANDOM", "min": 1},
        "other": {"type": "fixed", "value": 1}})");
    SharePtr<Value> curve = JSONUtil::getValueObject(doc, "curve");
    ASSERT_TRUE(curve);
    auto* curved = static_cast<ValueCurved*>(curve.get());
    ASSERT_EQ(curved->getControlPoints().size(), 2u);
    EXPECT_EQ(curved->getControlPoints()[0], Vector2f(0, 1));
    EXPECT_EQ(curved->getControlPoints()[1], Vector2f(2, 3));
    EXPECT_EQ(curved->getInterpolationType(), LTGValueCurvedInterpolationType::SPLINE);

    SharePtr<Value> fixed = JSONUtil::getValueObject(doc, "fixed");
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->getValue(0), 4.5f);
    EXPECT_FALSE(JSONUtil::getValueObject(doc, "random"));  // "max" missing
    EXPECT_FALSE(JSONUtil::getValueObject(doc, "other"));   // the type is case-sensitive
}

TEST(StringUtilTest, NumbersCaseAndComparison) {
    EXPECT_EQ(StringUtil::toString(0.1), "0.1");
    EXPECT_EQ(StringUtil::toString(1234567.0), "1.23457e+06");
    EXPECT_EQ(StringUtil::toString(-42LL), "-42");
    EXPECT_EQ(StringUtil::toUpper("aBc1"), "ABC1");
    EXPECT_TRUE(StringUtil::isEqual("Width", "width", false));
    EXPECT_FALSE(StringUtil::isEqual("Width", "width", true));
    struct Case {
        const char* text;
        bool number;
    };
    for (const Case& c : {Case{"007", true}, Case{"-12", true}, Case{"-", false}, Case{"", false},
                          Case{"+1", false}, Case{"1.5", false}, Case{" 1", false}}) {
        EXPECT_EQ(StringUtil::isNumber(c.text), c.number) << c.text;
    }
    EXPECT_TRUE(StringUtil::RoughCompare("a/b/", "a/b"));
    EXPECT_FALSE(StringUtil::RoughCompare("a/b//", "a/b"));

    EXPECT_EQ(StringUtil::format("%d-%s", 3, "x"), "3-x");
    EXPECT_EQ(StringUtil::format("%s", std::string(300000, 'z').c_str()).size(), 204799u);

    EXPECT_EQ(StringUtil::split("a,,b,", ','), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_TRUE(StringUtil::split("", ',').empty());
    std::pair<std::string, int> kv;
    EXPECT_TRUE(StringUtil::string_split("name word:42 rest", ":", kv));
    EXPECT_EQ(kv.first, "name");
    EXPECT_EQ(kv.second, 42);
    EXPECT_FALSE(StringUtil::string_split("none", ":", kv));
}

TEST(StringUtilTest, Utf8AndUtf32) {
    const std::string euro = "\xE2\x82\xAC";
    EXPECT_EQ(StringUtil::string2u32string(euro), std::u32string(1, U'\x20AC'));
    EXPECT_EQ(StringUtil::u32string2string(std::u32string(1, U'\x20AC')), euro);
    const std::u32string wide = {0x41, 0x7FF, 0x10FFFF, 0x3FFFFFF, 0x7FFFFFFF};
    EXPECT_EQ(StringUtil::string2u32string(StringUtil::u32string2string(wide)), wide);
    EXPECT_TRUE(StringUtil::u32string2string(std::u32string(1, char32_t(0x80000000u))).empty());

    // Bad runs: each byte that cannot start a sequence, and each cut sequence,
    // gives one replacement character; nothing past the end is read.
    struct Case {
        std::string bytes;
        std::u32string expected;
    };
    const char32_t R = 0xFFFD;
    const Case cases[] = {
        {"\x80", {R}},
        {"\xBF" "A", {R, U'A'}},
        {"\xFE\xFF", {R, R}},
        {"\xE2\x82", {R, R}},            // cut three-byte sequence
        {"\xC3", {R}},                   // cut two-byte sequence
        {"\xFC\x80\x80\x80\x80", {R, R, R, R, R}},
        {"A\xF0\x9F\x98", {U'A', R, R, R}},
    };
    for (const Case& c : cases) EXPECT_EQ(StringUtil::string2u32string(c.bytes), c.expected);
}

}  // namespace
}  // namespace calv_testing
