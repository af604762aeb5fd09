// The text form: how each value is written and recognised again, which
// values are left out, references within and across files, and refused paths.

#include <yaml-cpp/yaml.h>

#include <filesystem>

#include "foundation/tests/EngineLogCapture.h"
#include "scene_engine/Runtime/Engine/Foundation/Geo/Plane.h"
#include "scene_engine/Runtime/Engine/Foundation/Map.h"
#include "scene_engine/Runtime/Engine/Foundation/PrimitiveVector.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Serializer.h"
#include "scene_engine/tests/FileFixture.h"

namespace calv_testing {

class SerializerTextTest : public FileTest {
protected:
    // The file text of one TestAsset filed alone.
    std::string textOf(TestAsset* asset, const std::string& name = "one.scene") {
        place(asset, name, 1);
        persistent()->writeFile(Name(name), true);
        return readText(name);
    }
    // The value of "any" after writing it and loading the file afresh.
    Variant roundTrip(const Variant& value) {
        SharePtr<TestAsset> a = make<TestAsset>();
        a->m_any = value;
        textOf(a.get(), "rt.scene");
        SharePtr<AssetManager> other(create<AssetManager>());
        other->setRootDir(m_root);
        SharePtr<Object> back(other->SyncLoad("rt.scene"));
        auto* asset = static_cast<TestAsset*>(back.get());
        return asset ? asset->m_any : Variant();
    }
    Variant read(const std::string& yaml) {
        return Serializer::ToVariant(m_assets.get(), YAML::Load(yaml), -1, nullptr);
    }
};

TEST_F(SerializerTextTest, ScalarsAreRecognisedByTheirText) {
    struct Case {
        Variant value;
        VariantType backType;
        std::string backText;
    };
    const Case cases[] = {
        {Variant("12"), VT_STRING, "12"},          // special: tagged str
        {Variant("true"), VT_STRING, "true"},      // special: tagged str
        {Variant("1e5"), VT_DOUBLE, "100000"},     // its rendering differs: not special
        {Variant("hello"), VT_STRING, "hello"},
        {Variant(""), VT_STRING, ""},
        {Variant(1.0), VT_INT64, "1"},             // an integral double comes back as Int64
        {Variant(2.5), VT_DOUBLE, "2.5"},
        {Variant(0.1), VT_DOUBLE, "0.1"},
        {Variant((long long)-7), VT_INT64, "-7"},
        {Variant(true), VT_BOOL, "true"},
        {Variant("null"), VT_STRING, "null"},
        {Variant("~"), VT_STRING, "~"},
        {Variant("yes"), VT_STRING, "yes"},
        {Variant(" padded "), VT_STRING, " padded "},
        {Variant("a: b"), VT_STRING, "a: b"},
        {Variant("- item"), VT_STRING, "- item"},
        {Variant("#hash"), VT_STRING, "#hash"},
        {Variant("two\nlines"), VT_STRING, "two\nlines"},
        {Variant("--- !TestAsset &9"), VT_STRING, "--- !TestAsset &9"},
        {Variant("caf\xc3\xa9"), VT_STRING, "caf\xc3\xa9"},
    };
    for (const Case& c : cases) {
        Variant back = roundTrip(c.value);
        EXPECT_EQ(back.getType(), c.backType) << c.backText;
        EXPECT_EQ(back.toString(), c.backText);
    }
    SharePtr<TestAsset> a = make<TestAsset>();
    a->m_any = Variant("12");
    EXPECT_NE(textOf(a.get()).find("any: !<tag:yaml.org,2002:str> 12\n"), std::string::npos) << readText("one.scene");
}

TEST_F(SerializerTextTest, FloatsAreWrittenWithSevenDigits) {
    SharePtr<TestAsset> a = make<TestAsset>();
    a->m_ratio = 0.1f;
    a->m_any = Variant(Vector3f(0.1f, 1.5f, 1.0f));
    const std::string text = textOf(a.get());
    EXPECT_NE(text.find("ratio: 0.1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("any: {x: 0.1, y: 1.5, z: 1}"), std::string::npos) << text;
    EXPECT_EQ(FloatToText(0.1f), "0.1");
    EXPECT_EQ(DoubleToText(0.1), "0.1");
    EXPECT_EQ(DoubleToText(1.0 / 3.0), "0.3333333333333333");
    // A double that is exactly a float is the float's text; others keep 16 digits.
    EXPECT_EQ(Serializer::VariantToYaml(nullptr, Variant(double(0.1f)), -1).Scalar(), "0.1");
    EXPECT_EQ(Serializer::VariantToYaml(nullptr, Variant(1.0 / 3.0), -1).Scalar(), "0.3333333333333333");
}

TEST_F(SerializerTextTest, IntegralNumberReachesAFloatSetterAsFloat) {
    writeText("f.scene", "%YAML 1.1\n--- !TestAsset &1\nratio: 1\ncount: 2.0\n");
    SharePtr<Object> o = load("f.scene");
    auto* a = static_cast<TestAsset*>(o.get());
    ASSERT_TRUE(a);
    EXPECT_EQ(a->m_ratio, 1.0f);
    EXPECT_EQ(a->m_count, 2);
}

TEST_F(SerializerTextTest, SmallMapsAreRecognisedByKeysInOrder) {
    struct Case {
        const char* yaml;
        VariantType type;
    };
    const Case cases[] = {
        {"{w: 1, x: 0, y: 0, z: 0}", VT_QUATERNIONF}, {"{x: 0, y: 0, z: 0, w: 1}", VT_VECTOR4F},
        {"{x: 1, y: 2}", VT_VECTOR2F},                {"{y: 1, x: 2}", VT_NIL},
        {"{x: 1, y: 2, z: 3}", VT_VECTOR3F},          {"{x: 1, y: 2, w: 3, h: 4}", VT_RECT},
        {"{r: 1, g: 0, b: 0, a: 1}", VT_COLOR},       {"{d: 2, x: 0, y: 1, z: 0}", VT_PLANE},
        {"{a: 12, b: 34}", VT_GUID},                  {"{min: {x: 0, y: 0, z: 0}, max: {x: 1, y: 1, z: 1}}", VT_AABB},
        {"{}", VT_NIL},                               {"{q: 1}", VT_NIL},
        {"~", VT_NIL},
    };
    for (const Case& c : cases) EXPECT_EQ(read(c.yaml).getType(), c.type) << c.yaml;
    Quaternionf q = static_cast<Quaternionf>(read("{w: 0.5, x: 1, y: 2, z: 3}"));
    EXPECT_EQ(q.w, 0.5f);
    EXPECT_EQ(q.x, 1.0f);
    Plane p = static_cast<Plane>(read("{d: 2, x: 0, y: 1, z: 0}"));
    EXPECT_EQ(p.d, 2.0f);
    EXPECT_EQ(p.normal.y, 1.0f);
}

TEST_F(SerializerTextTest, FlagsAreJoinedByBarsAndSplitAgain) {
    SharePtr<TestAsset> a = make<TestAsset>();
    a->m_flags = TestFlags(5);
    const std::string text = textOf(a.get());
    EXPECT_NE(text.find("value: A|B"), std::string::npos) << text;
    SharePtr<AssetManager> other(create<AssetManager>());
    other->setRootDir(m_root);
    SharePtr<Object> back(other->SyncLoad("one.scene"));
    ASSERT_TRUE(back);
    EXPECT_EQ(static_cast<TestAsset*>(back.get())->m_flags, TestFlags(5));

    struct Case {
        const char* value;
        int expected;
    };
    const Case cases[] = {{"A|B", 5}, {" A | B ", 5}, {"A|Z", 1}, {"B", 4}, {"", 0}};
    for (const Case& c : cases) {
        Variant v = read(std::string("{__class: TestFlags, value: '") + c.value + "'}");
        ASSERT_EQ(v.getType(), VT_ENUM) << c.value;
        EXPECT_EQ(v.getEnum()->value, c.expected) << c.value;
    }
}

TEST_F(SerializerTextTest, MapKeysAreWrittenInByteOrder) {
    Map m;
    m.set(Variant("b"), Variant(1));
    m.set(Variant("a"), Variant(2));
    m.set(Variant("B"), Variant(3));
    SharePtr<TestAsset> a = make<TestAsset>();
    a->m_any = Variant(m);
    const std::string text = textOf(a.get());
    const size_t c = text.find("__class: Map"), B = text.find("B: 3"), lowA = text.find("a: 2"),
                 lowB = text.find("b: 1");
    ASSERT_NE(c, std::string::npos) << text;
    EXPECT_LT(c, B);
    EXPECT_LT(B, lowA);
    EXPECT_LT(lowA, lowB);
    Map back = static_cast<Map>(roundTrip(Variant(m)));
    EXPECT_EQ(back.size(), 3);
    EXPECT_EQ(back.find(Variant("B")).asInt64(), 3);
}

TEST_F(SerializerTextTest, ShortArraysAreFlowAndLongOnesBlock) {
    SharePtr<TestAsset> a = make<TestAsset>();
    a->m_any = Variant(PrimitiveVector<float>(std::vector<float>(9, 0.5f)));
    a->m_second = Variant(PrimitiveVector<float>(std::vector<float>(10, 0.5f)));
    const std::string text = textOf(a.get());
    EXPECT_NE(text.find("any: [0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5]"), std::string::npos) << text;
    EXPECT_NE(text.find("second:\n  - 0.5\n"), std::string::npos) << text;
    // Read back, a typed array is a Vector of numbers.
    Vector back = static_cast<Vector>(roundTrip(Variant(PrimitiveVector<int>{1, 2, 3})));
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(back[2].asInt64(), 3);
}

TEST_F(SerializerTextTest, LocalObjectNeverFiledIsLeftOut) {
    SharePtr<TestAsset> a = make<TestAsset>();
    SharePtr<TestAsset> loose = make<TestAsset>();
    a->m_link = loose;
    a->m_items.pushBack(Variant(loose.get()));
    a->m_items.pushBack(Variant(4));
    EngineLogCapture log;
    const std::string text = textOf(a.get());
    EXPECT_EQ(text.find("link"), std::string::npos) << text;
    EXPECT_NE(text.find("items:\n  - 4"), std::string::npos) << text;
    EXPECT_EQ(log.count("TestAsset is local but is not persistent !"), 2);
}

TEST_F(SerializerTextTest, UnreadableValueFailsTheObject) {
    struct Case {
        const char* body;
    };
    const Case cases[] = {
        {"count: ~\n"},                     // a YAML null
        {"any: {y: 1, x: 2}\n"},            // an unrecognised shape
        {"items:\n  - 1\n  - {localId: 9}\n"},  // an unloadable reference fails the sequence
        {"any: {__class: NoSuchType}\n"},
    };
    for (const Case& c : cases) {
        writeText("bad.scene", std::string("%YAML 1.1\n--- !TestAsset &1\n") + c.body);
        SharePtr<AssetManager> other(create<AssetManager>());
        other->setRootDir(m_root);
        EngineLogCapture log;
        EXPECT_EQ(other->SyncLoad("bad.scene"), nullptr) << c.body;
        EXPECT_GE(log.count("LEAssert_Return failed:false"), 1) << c.body;
    }
}

TEST_F(SerializerTextTest, ReferencesLoadWithinAndAcrossFiles) {
    writeText("p.scene", "%YAML 1.1\n--- !TestShape &5\nsize: 55\n");
    writeText("a.scene",
              "%YAML 1.1\n--- !TestAsset &1\nlink: {localId: 5}\nany: {localId: 5, path: p.scene}\n"
              "--- !TestAsset &5\ncount: 5\n");
    SharePtr<Object> o = load("a.scene");
    auto* a = static_cast<TestAsset*>(o.get());
    ASSERT_TRUE(a);
    ASSERT_TRUE(a->m_link);
    EXPECT_EQ(a->m_link->m_count, 5);
    EXPECT_EQ(a->m_link->getLocalId(m_assets.get()), 5);
    auto* shape = a->m_any.cast<TestShape>();
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->m_size, 55);
    EXPECT_EQ(shape->getPath(m_assets.get()).str(), "p.scene");

    // Written back, the other file's object keeps its path.
    persistent()->writeFile(Name("a.scene"), true);
    const std::string text = readText("a.scene");
    EXPECT_NE(text.find("link: {localId: 5}"), std::string::npos) << text;
    EXPECT_NE(text.find("any: {localId: 5, path: p.scene}"), std::string::npos) << text;
}

TEST_F(SerializerTextTest, ReferencePathsLeavingThePackageAreRefused) {
    writeText("../outside/x.scene", "%YAML 1.1\n--- !TestShape &1\nsize: 1\n");
    std::filesystem::create_directory_symlink(m_outside, path("link"));
    const char* refs[] = {"../outside/x.scene", "link/x.scene", "/etc/passwd", "sub/../../outside/x.scene"};
    for (const char* ref : refs) {
        writeText("r.scene", std::string("%YAML 1.1\n--- !TestAsset &1\nany: {localId: 1, path: '") + ref + "'}\n");
        SharePtr<AssetManager> other(create<AssetManager>());
        other->setRootDir(m_root);
        EngineLogCapture log;
        EXPECT_EQ(other->SyncLoad("r.scene"), nullptr) << ref;
        EXPECT_EQ(log.count("load file 'r.scene' failed!"), 1) << ref;
    }
    // The same file inside the package loads.
    writeText("in/x.scene", "%YAML 1.1\n--- !TestShape &1\nsize: 1\n");
    writeText("r.scene", "%YAML 1.1\n--- !TestAsset &1\nany: {localId: 1, path: in/x.scene}\n");
    EXPECT_TRUE(load("r.scene"));
}

TEST_F(SerializerTextTest, EmbeddedObjectsAndMemoryViewsRoundTrip) {
    SharePtr<TestNode> node = make<TestNode>();
    node->m_value = 42;
    node->m_position = Vector3f(1, 2, 3);
    Variant back = roundTrip(Variant(node.get()));
    auto* copy = back.cast<TestNode>();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, node.get());
    EXPECT_EQ(copy->m_value, 42);
    EXPECT_EQ(copy->m_position, Vector3f(1, 2, 3));

    // A value proxy is written as the value it stands for.
    EXPECT_EQ(static_cast<Vector3f>(roundTrip(Variant(node->m_positionProxy.get()))), Vector3f(1, 2, 3));
}

}  // namespace calv_testing
