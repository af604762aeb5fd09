// The tagged value: conversions, copies and moves, and its reader and writer.
#include <gtest/gtest.h>

#include <cmath>

#include "second_engine/AssetModule/Module/AExJson.h"
#include "second_engine/AssetModule/Module/tests/ArchiveTestSupport.h"

using namespace YM;
using ymtest::LogCapture;

namespace {

AValue Make(AValue::enValueType type) {
    AValue v;
    switch (type) {
        case AValue::UInt64: v.SetUInt64(0x100000005ull); break;
        case AValue::Int64: v.SetInt64(-7); break;
        case AValue::Number: v.SetDouble(2.7); break;
        case AValue::String: v.SetString("12"); break;
        case AValue::UInt32: v.SetUInt32(9); break;
        case AValue::Int32: v.SetInt32(-3); break;
        case AValue::Bool: v.SetBool(true); break;
        case AValue::Object: v.SetMember("a", AValue(std::string("x"))); break;
        case AValue::Array: v.Push(AValue()); break;
        default: break;
    }
    return v;
}

TEST(YMValue, NumberAndIntegerOverEveryTag) {
    struct Case {
        AValue::enValueType type;
        float number;
        int32_t integer;
    };
    const Case cases[] = {
        {AValue::Null, 0.0f, 0},          {AValue::UInt64, float(0x100000005ull), 5},
        {AValue::Int64, -7.0f, -7},       {AValue::Number, 2.7f, 2},
        {AValue::String, 0.0f, 0},        {AValue::UInt32, 9.0f, 9},
        {AValue::Int32, -3.0f, -3},       {AValue::Bool, 0.0f, 0},
        {AValue::Object, 0.0f, 0},        {AValue::Array, 0.0f, 0},
    };
    for (const Case& c : cases) {
        AValue v = Make(c.type);
        EXPECT_EQ(v.GetType(), c.type);
        EXPECT_FLOAT_EQ(v.GetNumber(), c.number) << c.type;
        EXPECT_EQ(v.GetInteger(), c.integer) << c.type;
    }
    AValue negative;
    negative.SetDouble(-2.7);
    EXPECT_EQ(negative.GetInteger(), -2);  // toward zero
    negative.SetDouble(NAN);
    EXPECT_EQ(negative.GetInteger(), 0);
}

TEST(YMValue, CopyIsDeepAndMoveLeavesNull) {
    AValue tree;
    tree.SetMember("name", AValue(std::string("head")));
    AValue list;
    list.Push(AValue(std::string("a")));
    tree.SetMember("list", list);

    AValue copy = tree;
    tree.SetMember("extra", AValue());
    EXPECT_EQ(copy.GetMembers().size(), 2u);
    ASSERT_NE(copy.Find("name"), nullptr);
    EXPECT_NE(copy.Find("name")->GetString(), tree.Find("name")->GetString());  // its own storage
    EXPECT_STREQ(copy.Find("name")->GetString(), "head");

    for (AValue::enValueType t : {AValue::String, AValue::Object, AValue::Array}) {
        AValue from = Make(t);
        AValue to = std::move(from);
        EXPECT_EQ(to.GetType(), t);
        EXPECT_TRUE(from.IsNull()) << t;  // NOLINT(bugprone-use-after-move)
    }
    AValue assigned;
    assigned.SetString("old");
    assigned = copy;
    EXPECT_EQ(assigned.GetType(), AValue::Object);
}

TEST(YMValue, ChangeTypeAndFind) {
    AValue v;
    v.SetMember("k", AValue(std::string("first")));
    v.SetMember("k", AValue(std::string("second")));
    EXPECT_STREQ(v.Find("k")->GetString(), "first");
    EXPECT_EQ(v.Find("missing"), nullptr);
    v.ChangeType(AValue::Object);  // same tag: members stay
    EXPECT_EQ(v.GetMembers().size(), 2u);
    v.ChangeType(AValue::Array);
    EXPECT_TRUE(v.GetElements().empty());
    EXPECT_EQ(v.Find("k"), nullptr);
}

TEST(YMValue, ExJsonTreeRoundTripsWithNestedObjectsAndRepeatedKeys) {
    AExJson json;
    AValue inner;
    inner.SetMember("dup", AValue(std::string("one")));
    inner.SetMember("dup", AValue(std::string("two")));
    inner.SetMember("empty", AValue(std::string()));
    AValue numbers;
    for (AValue::enValueType t : {AValue::UInt64, AValue::Int64, AValue::Number, AValue::UInt32, AValue::Int32,
                                  AValue::Bool})
        numbers.Push(Make(t));
    inner.SetMember("numbers", std::move(numbers));
    json.root.SetMember("inner", inner);
    json.root.SetMember("text", AValue(std::string("héllo")));

    const std::string path = ymtest::TestPath("tree");
    ASSERT_TRUE(json.Save(path.c_str()));
    AExJson back;
    ASSERT_TRUE(back.Load(path.c_str()));
    const AValue* in = back.root.Find("inner");
    ASSERT_NE(in, nullptr);
    ASSERT_EQ(in->GetMembers().size(), 4u);
    EXPECT_EQ(in->GetMembers()[0].first, "dup");
    EXPECT_STREQ(in->GetMembers()[0].second.GetString(), "one");
    EXPECT_STREQ(in->GetMembers()[1].second.GetString(), "two");
    EXPECT_STREQ(in->Find("empty")->GetString(), "");
    const auto& n = in->Find("numbers")->GetElements();
    ASSERT_EQ(n.size(), 6u);
    EXPECT_EQ(n[0].GetUInt64(), 0x100000005ull);
    EXPECT_EQ(n[1].GetInteger(), -7);
    EXPECT_DOUBLE_EQ(n[2].GetDouble(), 2.7);
    EXPECT_EQ(n[3].GetInteger(), 9);
    EXPECT_EQ(n[4].GetInteger(), -3);
    EXPECT_TRUE(n[5].GetBool());
    EXPECT_STREQ(back.root.Find("text")->GetString(), "héllo");
    EXPECT_EQ(back.GetType(), 4u);
    EXPECT_GT(back.GetMemoryUsage(), json.root.GetMemoryUsage() / 2);
}

TEST(YMValue, NullIsOneByteWithAnErrorBothWays) {
    const std::string path = ymtest::TestPath("null") + ".bin";
    LogCapture log;
    FileWriter* w = FileSystem::CreateFileWriter(path.c_str(), 1);
    AContext ctx;
    AValue().Serialize(*w, ctx);
    w->Release();
    EXPECT_EQ(ymtest::ReadFileBytes(path), std::vector<uint8_t>{0});
    EXPECT_TRUE(log.Has(LogSystem::Error, "AValue Serialize Error: Invalid Type[0]!"));

    FileReader* r = FileSystem::CreateFileReader(path.c_str());
    AValue v;
    v.SetString("replaced");
    v.Deserialize(*r, ctx);
    r->Release();
    EXPECT_TRUE(v.IsNull());
    EXPECT_TRUE(log.Has(LogSystem::Error, "AValue Deserialize Error: Invalid Type[0]!"));
}

// Nests arrays depth deep in an ex-json file written by hand.
bool LoadNested(unsigned depth) {
    ymtest::Bytes b;
    b.Tag("ym_json").Put<uint32_t>(1);
    for (unsigned i = 0; i < depth; ++i) b.Put<uint8_t>(9).Put<uint32_t>(1);
    b.Put<uint8_t>(7).Put<uint8_t>(1);
    const std::string path = ymtest::TestPath("nest" + std::to_string(depth));
    ymtest::WriteFileBytes(path + ".ymjson", b.data);
    AExJson json;
    return json.Load(path.c_str());
}

TEST(YMValue, NestingIsBoundedSoNoFileOverflowsTheStack) {
    LogCapture log;
    EXPECT_TRUE(LoadNested(200));
    EXPECT_FALSE(LoadNested(300));
    EXPECT_TRUE(log.Has(LogSystem::Error, "AValue nested deeper than 256 levels!"));
    EXPECT_FALSE(LoadNested(100000));
}

TEST(YMValue, CountsBeyondTheFileFailTheLoad) {
    struct Case {
        const char* name;
        ymtest::Bytes body;
    };
    std::vector<Case> cases;
    cases.push_back({"array", ymtest::Bytes().Put<uint8_t>(9).Put<uint32_t>(0xffffffffu)});
    cases.push_back({"object", ymtest::Bytes().Put<uint8_t>(8).Put<uint32_t>(0x40000000u)});
    cases.push_back({"string", ymtest::Bytes().Put<uint8_t>(4).Put<uint32_t>(0xfffffff0u).Str("ab")});
    for (const Case& c : cases) {
        ymtest::Bytes file;
        file.Tag("ym_json").Put<uint32_t>(1);
        file.data.insert(file.data.end(), c.body.data.begin(), c.body.data.end());
        const std::string path = ymtest::TestPath(c.name);
        ymtest::WriteFileBytes(path + ".ymjson", file.data);
        AExJson json;
        EXPECT_FALSE(json.Load(path.c_str())) << c.name;
        EXPECT_TRUE(json.root.IsNull()) << c.name;
    }
}

TEST(YMValue, NullRootCannotBeSaved) {
    LogCapture log;
    AExJson json;
    FileWriter* w = FileSystem::CreateFileWriter(ymtest::TestPath("nullroot").c_str(), 1);
    EXPECT_FALSE(json.Save(*w));
    w->Release();
    EXPECT_TRUE(log.Has(LogSystem::Warn, "AExJson Save Failed, Root Is Invalid !"));
    EXPECT_FALSE(json.Save(ymtest::TestPath("nullroot2").c_str()));  // IsValid false: no file, no message
}

}  // namespace
