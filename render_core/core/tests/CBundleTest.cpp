#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <cmath>
#include <climits>
#include <memory>

#include "render_core/core/CBundle.h"

using VRC::CBundle;
using VRC::CBundleValue;

namespace {

struct JsonDeleter {
    void operator()(cJSON* j) const { cJSON_Delete(j); }
};
using JsonPtr = std::unique_ptr<cJSON, JsonDeleter>;

JsonPtr parse(const char* text) { return JsonPtr(cJSON_Parse(text)); }

std::vector<std::string> keysOf(const CBundle& b) {
    std::vector<std::string> keys;
    b.GetKeys(keys);
    return keys;
}

}  // namespace

TEST(CBundleJson, ObjectMembersConvertOrAreDropped) {
    auto json = parse(R"({"a":1,"b":[1,2,3],"c":[],"d":null,"e":[1,"x"],"":true,
                          "s":["p","q"],"o":[{"k":1},{"k":2}],"m":[{"k":1},2],
                          "bb":[true,false],"nn":[[1],[2]],"t":true,"f":false,"str":"txt",
                          "nested":{"x":{"y":-1.5}}})");
    ASSERT_TRUE(json);
    CBundle b;
    ASSERT_TRUE(b.InitWithJsonObject(json.get()));
    EXPECT_EQ(keysOf(b), (std::vector<std::string>{"a", "b", "f", "nested", "o", "s", "str", "t"}));

    EXPECT_EQ(b.GetType("a"), CBundleValue::kNumber);
    EXPECT_EQ(b.GetDouble("a"), 1.0);
    ASSERT_NE(b.GetDoubleArray("b"), nullptr);
    EXPECT_EQ(*b.GetDoubleArray("b"), (std::vector<double>{1, 2, 3}));
    ASSERT_NE(b.GetStringArray("s"), nullptr);
    EXPECT_EQ(*b.GetStringArray("s"), (std::vector<std::string>{"p", "q"}));
    ASSERT_NE(b.GetBundleArray("o"), nullptr);
    ASSERT_EQ(b.GetBundleArray("o")->size(), 2u);
    EXPECT_EQ((*b.GetBundleArray("o"))[1].GetInt("k"), 2);
    EXPECT_TRUE(b.GetBool("t"));
    EXPECT_EQ(b.GetType("f"), CBundleValue::kBool);
    EXPECT_FALSE(b.GetBool("f"));
    EXPECT_EQ(*b.GetString("str"), "txt");
    ASSERT_NE(b.GetBundle("nested"), nullptr);
    ASSERT_NE(b.GetBundle("nested")->GetBundle("x"), nullptr);
    EXPECT_EQ(b.GetBundle("nested")->GetBundle("x")->GetDouble("y"), -1.5);
}

TEST(CBundleJson, MergeKeepsUnmentionedKeysAndLastDuplicateWins) {
    CBundle b;
    b.SetString("keep", "old");
    b.SetInt("dup", 5);
    b.SetInt("nullish", 9);
    auto json = parse(R"({"dup":1,"dup":"two","dup":[],"nullish":null,"new":3})");
    ASSERT_TRUE(b.InitWithJsonObject(json.get()));
    EXPECT_EQ(*b.GetString("keep"), "old");
    EXPECT_EQ(b.GetType("dup"), CBundleValue::kString);  // [] is not convertible
    EXPECT_EQ(*b.GetString("dup"), "two");
    EXPECT_EQ(b.GetInt("nullish"), 9);  // null keeps the old value
    EXPECT_EQ(b.GetInt("new"), 3);
}

TEST(CBundleJson, InitWithJsonObjectRefusesNonObjects) {
    CBundle b;
    b.SetInt("x", 1);
    EXPECT_FALSE(b.InitWithJsonObject(nullptr));
    auto array = parse("[1,2]");
    EXPECT_FALSE(b.InitWithJsonObject(array.get()));
    EXPECT_EQ(b.GetInt("x"), 1);
}

TEST(CBundleJson, InitWithStringReplacesContent) {
    struct Case { const char* text; bool ok; std::vector<std::string> keys; };
    const Case cases[] = {
        {R"({"b":2,"a":1})", true, {"a", "b"}},
        {"[1,2,3]", false, {}},             // parsed but not an object: emptied
        {"{not json", false, {"old"}},      // malformed: content kept
        {"", false, {"old"}},
        {"{}", true, {}},
    };
    for (const auto& c : cases) {
        CBundle b;
        b.SetBool("old", true);
        EXPECT_EQ(b.InitWithString(c.text), c.ok) << c.text;
        EXPECT_EQ(keysOf(b), c.keys) << c.text;
    }
}

TEST(CBundleJson, ParsedObjectLookupIsCaseInsensitiveButKeysAreNot) {
    // Bundle keys are exact byte strings even though cJSON lookups are not.
    CBundle b;
    ASSERT_TRUE(b.InitWithString(R"({"Key":1,"key":2})"));
    EXPECT_EQ(keysOf(b), (std::vector<std::string>{"Key", "key"}));
    EXPECT_EQ(b.GetInt("Key"), 1);
    EXPECT_EQ(b.GetInt("key"), 2);
    EXPECT_FALSE(b.ContainsKey("KEY"));
}

TEST(CBundleJson, SerializeRoundTripComparesTrees) {
    CBundle inner;
    inner.SetString("name", "in");
    CBundle b;
    b.SetInt("i", -3);
    b.SetDouble("d", 0.1);
    b.SetBool("flag", true);
    b.SetString("s", "a \"quoted\" text");
    b.SetBundle("inner", inner);
    b.SetBundle("emptyBundle", CBundle());
    b.SetFloatArray("fa", {0.5f, 1.5f});
    b.SetFloatArray("emptyFloats", {});
    b.SetDoubleArray("da", {1e-3, 2.0});
    b.SetStringArray("sa", {"x", "y"});
    b.SetBundleArray("ba", {inner, CBundle()});

    JsonPtr tree(b.SerializeToJson());
    ASSERT_TRUE(tree);
    EXPECT_EQ(cJSON_GetObjectItemCaseSensitive(tree.get(), "emptyFloats"), nullptr);
    cJSON* emptyBundle = cJSON_GetObjectItemCaseSensitive(tree.get(), "emptyBundle");
    ASSERT_TRUE(cJSON_IsObject(emptyBundle));
    EXPECT_EQ(cJSON_GetArraySize(emptyBundle), 0);
    // Members follow key order.
    std::vector<std::string> order;
    for (cJSON* c = tree->child; c; c = c->next) order.push_back(c->string);
    EXPECT_EQ(order, (std::vector<std::string>{"ba", "d", "da", "emptyBundle", "fa", "flag", "i", "inner", "s", "sa"}));

    auto expected = parse(R"({"ba":[{"name":"in"},{}],"d":0.1,"da":[0.001,2],"emptyBundle":{},
                              "fa":[0.5,1.5],"flag":true,"i":-3,"inner":{"name":"in"},
                              "s":"a \"quoted\" text","sa":["x","y"]})");
    EXPECT_TRUE(cJSON_Compare(tree.get(), expected.get(), true));

    std::string text = "untouched";
    b.SerializeToString(text);
    auto reparsed = parse(text.c_str());
    ASSERT_TRUE(reparsed) << text;
    EXPECT_TRUE(cJSON_Compare(reparsed.get(), expected.get(), true)) << text;

    CBundle back;
    ASSERT_TRUE(back.InitWithString(text));
    EXPECT_EQ(back.GetInt("i"), -3);
    EXPECT_EQ(*back.GetStringArray("sa"), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(back.GetType("fa"), CBundleValue::kDoubleArray);  // JSON has no float arrays
    EXPECT_EQ(back.GetBundleArray("ba")->size(), 2u);
}

TEST(CBundle, NumbersShareOneKind) {
    CBundle b;
    b.SetInt("i", 7);
    EXPECT_EQ(b.GetType("i"), CBundleValue::kNumber);
    EXPECT_EQ(b.GetDouble("i"), 7.0);
    EXPECT_EQ(b.GetFloat("i"), 7.0f);

    struct Case { double stored; int asInt; };
    const Case cases[] = {
        {-2.7, -2}, {2.7, 2}, {1e12, INT_MAX}, {-1e12, INT_MIN}, {NAN, 0}, {-0.5, 0},
    };
    for (const auto& c : cases) {
        b.SetDouble("d", c.stored);
        EXPECT_EQ(b.GetInt("d"), c.asInt) << c.stored;
        EXPECT_EQ(b.GetNonNegativeIntValue("d"), c.asInt) << c.stored;
    }
    EXPECT_EQ(b.GetInt("missing"), 0);
    EXPECT_EQ(b.GetNonNegativeIntValue("missing"), -1);
    b.SetFloat("f", 0.1f);
    EXPECT_EQ(b.GetDouble("f"), static_cast<double>(0.1f));  // exact widening
}

TEST(CBundle, TypedHandlesKeepTheirTagThroughCopiesAndLoseItWhenReplaced) {
    int object = 0;
    CBundle b;
    b.SetHandle("typed", &object, "kind_a");
    b.SetHandle("plain", &object);
    b.SetInt("number", 7);
    const CBundle copy(b);
    EXPECT_EQ(copy.GetHandle("typed"), &object);
    EXPECT_STREQ(copy.GetHandleType("typed"), "kind_a");
    EXPECT_EQ(copy.GetHandleType("plain"), nullptr);
    EXPECT_EQ(copy.GetHandleType("number"), nullptr);
    EXPECT_EQ(copy.GetHandleType("missing"), nullptr);
    b.SetHandle("typed", &object);  // a later plain handle under the key drops the tag
    EXPECT_EQ(b.GetHandleType("typed"), nullptr);
}

TEST(CBundle, HandlesSurviveCopies) {
    int object = 0;
    void* handle = &object;
    CBundle b;
    b.SetHandle("h", handle);
    b.SetHandle("null", nullptr);
    CBundle copy(b);
    CBundle assigned;
    assigned.SetInt("gone", 1);
    assigned = copy;
    EXPECT_EQ(copy.GetHandle("h"), handle);
    EXPECT_EQ(assigned.GetHandle("h"), handle);
    EXPECT_FALSE(assigned.ContainsKey("gone"));
    EXPECT_EQ(assigned.GetHandle("null"), nullptr);
    EXPECT_EQ(assigned.GetType("h"), CBundleValue::kNumber);
    EXPECT_EQ(assigned.GetHandle("missing"), nullptr);

    std::vector<CBundle> arr{b};
    CBundle outer;
    outer.SetBundleArray("arr", arr);
    CBundle outerCopy = outer;
    EXPECT_EQ((*outerCopy.GetBundleArray("arr"))[0].GetHandle("h"), handle);
}

TEST(CBundle, SetReplacesAnyKind) {
    CBundle b;
    b.SetString("k", "text");
    b.SetBool("k", true);
    EXPECT_EQ(b.GetType("k"), CBundleValue::kBool);
    EXPECT_EQ(b.GetString("k"), nullptr);
    EXPECT_TRUE(b.GetBool("k"));
    b.SetStringArray("k", {"a"});
    EXPECT_EQ(b.GetType("k"), CBundleValue::kStringArray);
    EXPECT_EQ(b.Size(), 1u);
}

// A refilled bundle keeps its storage: a key set again with its kind is
// updated in place (the payload stays where it was), a key set with another
// kind is replaced.
TEST(CBundle, SettingAKeyOfTheSameKindUpdatesItInPlace) {
    CBundle b;
    b.SetFloatArray("viewport", {640.0f, 480.0f});
    b.SetString("name", "first");
    b.SetDouble("time", 1.5);
    const std::vector<float>* viewport = b.GetFloatArray("viewport");
    const std::string* name = b.GetString("name");
    b.SetFloatArray("viewport", {320.0f, 240.0f});
    b.SetFloatArray("viewport", std::vector<float>{1.0f});
    b.SetString("name", "second");
    b.SetDouble("time", 2.5);
    EXPECT_EQ(b.GetFloatArray("viewport"), viewport);
    EXPECT_EQ(*viewport, (std::vector<float>{1.0f}));
    EXPECT_EQ(b.GetString("name"), name);
    EXPECT_EQ(*name, "second");
    EXPECT_EQ(b.GetDouble("time"), 2.5);
    int object = 0;
    b.SetHandle("time", &object, "record");
    EXPECT_EQ(b.GetHandle("time"), &object);
    EXPECT_STREQ(b.GetHandleType("time"), "record");
    b.SetInt("time", 3);
    EXPECT_EQ(b.GetHandleType("time"), nullptr);
    EXPECT_EQ(b.GetInt("time"), 3);
    b.SetDoubleArray("viewport", {1.0, 2.0});
    EXPECT_EQ(b.GetFloatArray("viewport"), nullptr);
    EXPECT_EQ(*b.GetDoubleArray("viewport"), (std::vector<double>{1.0, 2.0}));
    // A value set from the bundle's own storage.
    b.SetString("name", *b.GetString("name"));
    EXPECT_EQ(*b.GetString("name"), "second");
    EXPECT_EQ(b.Size(), 3u);
}

// Cleared keys read as missing everywhere (getters, size, keys, copies, JSON)
// while their storage waits for the next frame's Set of the same kind.
TEST(CBundle, ClearedKeysAreGoneButTheirSlotsComeBackInPlace) {
    CBundle b;
    b.SetFloatArray("viewport", {640.0f, 480.0f});
    b.SetInt("count", 3);
    b.SetString("name", "n");
    const std::vector<float>* viewport = b.GetFloatArray("viewport");
    b.Clear();
    EXPECT_EQ(b.Size(), 0u);
    EXPECT_FALSE(b.ContainsKey("viewport"));
    EXPECT_EQ(b.GetFloatArray("viewport"), nullptr);
    EXPECT_EQ(b.GetInt("count"), 0);
    EXPECT_EQ(b.GetNonNegativeIntValue("count"), -1);
    EXPECT_EQ(b.GetType("name"), CBundleValue::kNone);
    EXPECT_TRUE(keysOf(b).empty());
    std::string json;
    b.SerializeToString(json);
    EXPECT_EQ(JsonPtr(cJSON_Parse(json.c_str())).get()->child, nullptr);

    b.SetFloatArray("viewport", {1.0f, 2.0f});
    b.SetBool("count", true);  // another kind: a new value
    EXPECT_EQ(b.GetFloatArray("viewport"), viewport);
    EXPECT_EQ(*viewport, (std::vector<float>{1.0f, 2.0f}));
    EXPECT_TRUE(b.GetBool("count"));
    EXPECT_EQ(b.Size(), 2u);
    EXPECT_EQ(keysOf(b), (std::vector<std::string>{"count", "viewport"}));

    const CBundle copy(b);
    EXPECT_EQ(copy.Size(), 2u);
    EXPECT_FALSE(copy.ContainsKey("name"));
    CBundle assigned;
    assigned.SetString("name", "other");
    assigned.Clear();
    assigned = b;
    EXPECT_EQ(keysOf(assigned), (std::vector<std::string>{"count", "viewport"}));
    assigned.SetString("name", "again");
    EXPECT_EQ(*assigned.GetString("name"), "again");

    b.Remove("name");  // a cleared key
    b.Remove("count");
    EXPECT_EQ(b.Size(), 1u);
    EXPECT_TRUE(b.InitWithString("{\"k\": 1}"));
    EXPECT_EQ(keysOf(b), std::vector<std::string>{"k"});
}

TEST(CBundle, GettersCheckTheStoredKind) {
    int object = 0;
    CBundle b;
    b.SetString("s", "1");
    b.SetBool("b", true);
    b.SetDoubleArray("da", {1.0});
    b.SetHandle("h", &object);

    EXPECT_EQ(b.GetInt("s"), 0);
    EXPECT_EQ(b.GetNonNegativeIntValue("s"), -1);
    EXPECT_EQ(b.GetDouble("b"), 0.0);
    EXPECT_EQ(b.GetHandle("s"), nullptr);
    EXPECT_FALSE(b.GetBool("s"));
    EXPECT_EQ(b.GetString("b"), nullptr);
    EXPECT_EQ(b.GetBundle("s"), nullptr);
    EXPECT_EQ(b.GetFloatArray("da"), nullptr);
    EXPECT_NE(b.GetDoubleArray("da"), nullptr);
    EXPECT_EQ(b.GetStringArray("da"), nullptr);
    EXPECT_EQ(b.GetBundleArray("da"), nullptr);
    EXPECT_EQ(b.GetString("h"), nullptr);  // a handle never reads as an object
}

TEST(CBundle, KeysInByteOrderAppended) {
    CBundle b;
    b.SetInt("b", 1);
    b.SetInt("a", 1);
    b.SetInt("B", 1);
    b.SetInt("", 1);  // the empty key is accepted
    std::vector<std::string> keys{"pre"};
    b.GetKeys(keys);
    EXPECT_EQ(keys, (std::vector<std::string>{"pre", "", "B", "a", "b"}));
}

TEST(CBundle, CopiesAreDeepAndIndependent) {
    CBundle inner;
    inner.SetString("v", "one");
    CBundle b;
    b.SetBundle("inner", inner);
    CBundle copy = b;
    b.SetBundle("inner", CBundle());
    EXPECT_EQ(*copy.GetBundle("inner")->GetString("v"), "one");

    copy = copy;  // self-assignment keeps the content
    EXPECT_EQ(*copy.GetBundle("inner")->GetString("v"), "one");

    // Setting a bundle into itself copies it first.
    copy.SetBundle("self", copy);
    ASSERT_NE(copy.GetBundle("self"), nullptr);
    EXPECT_TRUE(copy.GetBundle("self")->ContainsKey("inner"));

    copy.Remove("inner");
    copy.Remove("missing");
    EXPECT_FALSE(copy.ContainsKey("inner"));
    copy.Clear();
    EXPECT_EQ(copy.Size(), 0u);
}

TEST(CBundleValue, CreateCloneAndConvert) {
    std::unique_ptr<CBundleValue> v(CBundleValue::Creatulong(0xFFFFFFFFFFFFFFFFul));
    std::unique_ptr<CBundleValue> clone(CBundleValue::Clone(v.get()));
    EXPECT_EQ(clone->GetULong(), 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(CBundleValue::Clone(nullptr), nullptr);
    CBundleValue::Release(nullptr);

    EXPECT_EQ(CBundleValue::BundleValueToJson(nullptr), nullptr);
    CBundleValue empty;
    EXPECT_EQ(CBundleValue::BundleValueToJson(&empty), nullptr);
    std::unique_ptr<CBundleValue> emptyStrings(CBundleValue::CreatStringArray({}));
    EXPECT_EQ(CBundleValue::BundleValueToJson(emptyStrings.get()), nullptr);

    EXPECT_EQ(CBundleValue::JsonToBundleValue(nullptr), nullptr);
    auto raw = JsonPtr(cJSON_CreateRaw("1"));
    EXPECT_EQ(CBundleValue::JsonToBundleValue(raw.get()), nullptr);
    // A string item flagged as a reference matches no kind.
    auto ref = JsonPtr(cJSON_CreateStringReference("r"));
    EXPECT_EQ(CBundleValue::JsonToBundleValue(ref.get()), nullptr);
}
