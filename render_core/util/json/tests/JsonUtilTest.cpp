#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <climits>
#include <memory>

#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"
#include "render_core/core/Vec4.h"
#include "render_core/util/json/JsonUtil.h"

using VRC::JsonUtil;

namespace {

struct JsonDeleter {
    void operator()(cJSON* j) const { cJSON_Delete(j); }
};
using JsonPtr = std::unique_ptr<cJSON, JsonDeleter>;
JsonPtr parse(const char* text) { return JsonPtr(cJSON_Parse(text)); }

// Order-sensitive tree comparison (duplicate names included): both trees go
// through the same printer, so number formatting cannot differ.
std::string canonical(const cJSON* tree) {
    std::unique_ptr<char, void (*)(void*)> text(cJSON_PrintUnformatted(tree), cJSON_free);
    return text ? text.get() : "";
}

}  // namespace

TEST(JsonUtil, IntGetterTruncatesAndClamps) {
    auto j = parse(R"({"a":3.9,"b":-3.9,"c":1e12,"d":-1e12,"s":"5","n":null})");
    struct Case { const char* name; bool ok; int value; };
    const Case cases[] = {
        {"a", true, 3}, {"b", true, -3}, {"c", true, INT_MAX}, {"d", true, INT_MIN},
        {"s", false, 77}, {"n", false, 77}, {"missing", false, 77},
    };
    for (const auto& c : cases) {
        int out = 77;
        EXPECT_EQ(JsonUtil::getIntObject(j.get(), c.name, out), c.ok) << c.name;
        EXPECT_EQ(out, c.value) << c.name;
    }
    int out = 77;
    EXPECT_FALSE(JsonUtil::getIntObject(nullptr, "a", out));
    EXPECT_FALSE(JsonUtil::getIntObject(j.get(), nullptr, out));
    EXPECT_EQ(out, 77);
}

TEST(JsonUtil, WrongTypesLeaveOutputsUntouched) {
    auto j = parse(R"({"num":0,"str":"text","t":true,"obj":{},"arr":[1]})");
    std::string s = "keep";
    float f = 1.5f;
    double d = 2.5;
    bool b = true;
    EXPECT_FALSE(JsonUtil::getBoolObject(j.get(), "num", b));
    EXPECT_TRUE(b);
    EXPECT_FALSE(JsonUtil::getStringObject(j.get(), "num", s));
    EXPECT_EQ(s, "keep");
    EXPECT_FALSE(JsonUtil::getFloatObject(j.get(), "str", f));
    EXPECT_EQ(f, 1.5f);
    EXPECT_FALSE(JsonUtil::getDoubleObject(j.get(), "t", d));
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(JsonUtil::getJsonObject(j.get(), "arr"), nullptr);
    EXPECT_EQ(JsonUtil::getJsonArray(j.get(), "obj"), nullptr);
    EXPECT_NE(JsonUtil::getJsonObject(j.get(), "obj"), nullptr);
    EXPECT_NE(JsonUtil::getJsonArray(j.get(), "arr"), nullptr);

    std::vector<int> ints{9};
    EXPECT_FALSE(JsonUtil::getIntArray(j.get(), "obj", ints));
    std::vector<std::string> strs{"x"};
    EXPECT_FALSE(JsonUtil::getStringArray(j.get(), "str", strs));
    EXPECT_EQ(ints, std::vector<int>{9});
    EXPECT_EQ(strs, std::vector<std::string>{"x"});

    EXPECT_TRUE(JsonUtil::getBoolObject(j.get(), "t", b = false));
    EXPECT_TRUE(b);
    EXPECT_TRUE(JsonUtil::getStringObject(j.get(), "str", s));
    EXPECT_EQ(s, "text");
}

TEST(JsonUtil, MemberLookupIsCaseInsensitive) {
    auto j = parse(R"({"Width":640,"NAME":"cam"})");
    int w = 0;
    std::string name;
    EXPECT_TRUE(JsonUtil::getIntObject(j.get(), "width", w));
    EXPECT_EQ(w, 640);
    EXPECT_TRUE(JsonUtil::getStringObject(j.get(), "Name", name));
    EXPECT_EQ(name, "cam");
}

TEST(JsonUtil, ArrayGettersSkipWrongElementsAndAppend) {
    auto j = parse(R"({"i":[1,"a",2.7],"u":[65537,-1,"x"],"f":[0.5,null],"s":["p",3,"q"]})");
    std::vector<int> ints{0};
    EXPECT_TRUE(JsonUtil::getIntArray(j.get(), "i", ints));
    EXPECT_EQ(ints, (std::vector<int>{0, 1, 2}));
    std::vector<unsigned short> us;
    EXPECT_TRUE(JsonUtil::getUShortArray(j.get(), "u", us));
    EXPECT_EQ(us, (std::vector<unsigned short>{1, 0xFFFF}));
    std::vector<float> fs;
    EXPECT_TRUE(JsonUtil::getFloatArray(j.get(), "f", fs));
    EXPECT_EQ(fs, std::vector<float>{0.5f});
    std::vector<std::string> ss;
    EXPECT_TRUE(JsonUtil::getStringArray(j.get(), "s", ss));
    EXPECT_EQ(ss, (std::vector<std::string>{"p", "q"}));
}

TEST(JsonUtil, NodeConversions) {
    auto obj = parse(R"({"a":1})");
    std::vector<float> fs{1, 2};
    EXPECT_FALSE(JsonUtil::toFloatArray(obj.get(), fs));
    EXPECT_TRUE(fs.empty());
    std::vector<int> is{1};
    EXPECT_FALSE(JsonUtil::toIntArray(nullptr, is));
    EXPECT_TRUE(is.empty());
    auto arr = parse("[1.5, true, -2.5]");
    EXPECT_TRUE(JsonUtil::toIntArray(arr.get(), is));
    EXPECT_EQ(is, (std::vector<int>{1, -2}));

    int i = 5;
    std::string s = "k";
    EXPECT_FALSE(JsonUtil::toInt(obj.get(), i));
    EXPECT_FALSE(JsonUtil::toString(obj.get(), s));
    EXPECT_EQ(i, 5);
    EXPECT_EQ(s, "k");

    std::vector<cJSON*> children;
    EXPECT_TRUE(JsonUtil::getChildren(arr.get(), children));
    EXPECT_EQ(children.size(), 3u);
    auto empty = parse("[]");
    EXPECT_FALSE(JsonUtil::getChildren(empty.get(), children));
    EXPECT_FALSE(JsonUtil::getChildren(nullptr, children));
    EXPECT_EQ(children.size(), 3u);
}

TEST(JsonUtil, ArrayWalks) {
    auto arr = parse("[10,11,12,13,14]");
    std::vector<int> seen;
    JsonUtil::bypassJsonArray(arr.get(), [&](cJSON* e, int i) {
        EXPECT_EQ(e->valueint, 10 + i);
        seen.push_back(i);
    });
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));

    int calls = 0;
    EXPECT_FALSE(JsonUtil::bypassJsonArrayWithResCheck(arr.get(), [&](cJSON*, int i) {
        ++calls;
        return i != 2;
    }));
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(JsonUtil::bypassJsonArrayWithResCheck(arr.get(), [](cJSON*, int) { return true; }));

    // The size is re-read before every call, so elements removed on the way are not visited.
    int visits = 0;
    JsonUtil::bypassJsonArray(arr.get(), [&](cJSON* a, int) {
        ++visits;
        (void)a;
        cJSON_DeleteItemFromArray(arr.get(), cJSON_GetArraySize(arr.get()) - 1);
    });
    EXPECT_EQ(visits, 3);
}

TEST(JsonUtil, SettersAppend) {
    JsonPtr o(JsonUtil::createJsonObject());
    EXPECT_TRUE(JsonUtil::setIntObject(o.get(), "n", 3));
    EXPECT_TRUE(JsonUtil::setIntObject(o.get(), "n", 4));  // both kept; lookups find the first
    EXPECT_TRUE(JsonUtil::setBoolObject(o.get(), "b", true));
    EXPECT_TRUE(JsonUtil::setStringObject(o.get(), "s", "v"));
    EXPECT_TRUE(JsonUtil::setDoubleObject(o.get(), "d", 0.25));
    EXPECT_TRUE(JsonUtil::setFloatObject(o.get(), "f", 0.5f));
    EXPECT_FALSE(JsonUtil::setIntObject(nullptr, "n", 1));
    EXPECT_FALSE(JsonUtil::setIntObject(o.get(), nullptr, 1));
    EXPECT_EQ(cJSON_GetArraySize(o.get()), 6);
    int n = 0;
    EXPECT_TRUE(JsonUtil::getIntObject(o.get(), "n", n));
    EXPECT_EQ(n, 3);

    JsonPtr a(JsonUtil::createJsonArray());
    cJSON* item = cJSON_CreateNumber(1);
    EXPECT_FALSE(JsonUtil::addItemToJsonArray(o.get(), item));  // not an array
    EXPECT_TRUE(JsonUtil::addItemToJsonArray(a.get(), item));
    EXPECT_TRUE(JsonUtil::addItemToJsonObject(o.get(), "arr", a.release()));
    auto expected = parse(R"({"n":3,"n":4,"b":true,"s":"v","d":0.25,"f":0.5,"arr":[1]})");
    EXPECT_EQ(canonical(o.get()), canonical(expected.get()));
}

TEST(JsonUtil, BufferFormRoundTrips) {
    struct Case { std::vector<unsigned char> bytes; int words; bool hasLast; };
    const Case cases[] = {
        {{1, 2, 3, 4, 5, 6}, 1, true},
        {{7, 8, 9}, 0, true},
        {{1, 2, 3, 4, 0xFF, 0xFE, 0xFD, 0x80}, 2, false},
        {{0x80, 0, 0, 0, 0xFF}, 1, true},
    };
    for (const auto& c : cases) {
        JsonPtr o(cJSON_CreateObject());
        ASSERT_TRUE(JsonUtil::setBuffer(o.get(), "buf", c.bytes));
        cJSON* form = cJSON_GetObjectItem(o.get(), "buf");
        ASSERT_TRUE(cJSON_IsObject(form));
        EXPECT_EQ(cJSON_GetObjectItem(form, "byteLength")->valuedouble, static_cast<double>(c.bytes.size()));
        EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(form, "buffer")), c.words);
        EXPECT_EQ(cJSON_HasObjectItem(form, "lastBytes") != 0, c.hasLast);
        std::vector<unsigned char> back{42};
        EXPECT_TRUE(JsonUtil::getBuffer(o.get(), "buf", back));
        EXPECT_EQ(back, c.bytes);

        // Through text as well.
        std::unique_ptr<char, void (*)(void*)> text(cJSON_PrintUnformatted(o.get()), cJSON_free);
        auto reparsed = parse(text.get());
        back.clear();
        EXPECT_TRUE(JsonUtil::getBuffer(reparsed.get(), "buf", back));
        EXPECT_EQ(back, c.bytes);
    }
    // Exact layout of the 6-byte case: a signed little-endian word and the tail.
    JsonPtr o(cJSON_CreateObject());
    JsonUtil::setBuffer(o.get(), "b", {0x01, 0x02, 0x03, 0x84, 0x05, 0x06});
    auto expected = parse(R"({"b":{"byteLength":6,"lastBytes":1541,"buffer":[-2080177663]}})");
    EXPECT_EQ(canonical(o.get()), canonical(expected.get()));
}

TEST(JsonUtil, BufferFormRejectsBadInput) {
    struct Case { const char* json; bool ok; std::vector<unsigned char> bytes; };
    const Case cases[] = {
        {R"({"byteLength":0,"buffer":[]})", false, {}},
        {R"({"buffer":[1]})", false, {}},
        {R"({"byteLength":4,"buffer":{}})", false, {}},
        {R"({"byteLength":6,"buffer":[1]})", false, {}},               // tail missing
        // A length far beyond what the words can hold is refused up front.
        {R"({"byteLength":2000000000,"buffer":[1],"lastBytes":1})", false, {}},
        {R"({"byteLength":9,"buffer":[1],"lastBytes":1})", false, {}},
        // Five bytes over one word: the tail supplies one byte.
        {R"({"byteLength":5,"buffer":[1],"lastBytes":258})", true, {1, 0, 0, 0, 2}},
        // More words than the length: those outside are skipped.
        {R"({"byteLength":4,"buffer":[1,2]})", true, {1, 0, 0, 0}},
        {R"({"byteLength":4,"buffer":["x"]})", true, {0, 0, 0, 0}},
        {R"({"byteLength":6,"buffer":[1,2]})", true, {1, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        auto node = parse(c.json);
        ASSERT_TRUE(node) << c.json;
        std::vector<unsigned char> out{9, 9};
        EXPECT_EQ(JsonUtil::toBuffer(node.get(), out), c.ok) << c.json;
        EXPECT_EQ(out, c.bytes) << c.json;
    }
    std::vector<unsigned char> out{1};
    EXPECT_FALSE(JsonUtil::toBuffer(nullptr, out));
    auto notObject = parse(R"({"buf":[1]})");
    EXPECT_FALSE(JsonUtil::getBuffer(notObject.get(), "buf", out));
    EXPECT_FALSE(JsonUtil::setBuffer(nullptr, "buf", {1}));
}

TEST(JsonUtil, VectorsNeedExactlyTheirNumberCount) {
    auto j = parse(R"({"two":[1,2],"mixed":[1,"x",2,3],"four":[1,2,3,4],"obj":{"0":1,"1":2}})");
    VRC::Vec3 v3(9, 9, 9);
    EXPECT_FALSE(JsonUtil::toVec3(cJSON_GetObjectItem(j.get(), "two"), v3));
    EXPECT_EQ(v3.x, 9);
    EXPECT_FALSE(JsonUtil::getVec3Object(j.get(), "four", v3));
    EXPECT_EQ(v3.z, 9);
    EXPECT_TRUE(JsonUtil::toVec3(cJSON_GetObjectItem(j.get(), "mixed"), v3));
    EXPECT_EQ(v3.x, 1);
    EXPECT_EQ(v3.y, 2);
    EXPECT_EQ(v3.z, 3);

    VRC::Vec2 v2(7, 7);
    EXPECT_TRUE(JsonUtil::getVec2Object(j.get(), "two", v2));
    EXPECT_EQ(v2.x, 1);
    EXPECT_EQ(v2.y, 2);
    EXPECT_FALSE(JsonUtil::getVec2Object(j.get(), "obj", v2));
    EXPECT_FALSE(JsonUtil::getVec2Object(j.get(), "missing", v2));

    VRC::Vec4 v4;
    EXPECT_TRUE(JsonUtil::getVec4Object(j.get(), "four", v4));
    EXPECT_EQ(v4.w, 4);
    EXPECT_FALSE(JsonUtil::toVec4(nullptr, v4));
}
