// Packing of structured buffer data byte for byte, shared arrays and nested
// structs, and member access by name.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/tests/EngineLogCapture.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Buffer/StructData.h"
#include "scene_engine/tests/EngineFixture.h"

namespace calv_testing {
namespace {

// Little helpers to spell expected bytes.
struct Bytes {
    std::string s;
    Bytes& f(float v) {
        s.append(reinterpret_cast<const char*>(&v), 4);
        return *this;
    }
    Bytes& i(int32_t v) {
        s.append(reinterpret_cast<const char*>(&v), 4);
        return *this;
    }
    Bytes& b(unsigned char v) {
        s.push_back(char(v));
        return *this;
    }
    Bytes& zero(int n) {
        s.append(size_t(n), '\0');
        return *this;
    }
};

class StructDataTest : public EngineTest {
public:
    SharePtr<StructData> make() { return SharePtr<StructData>(create<StructData>()); }
};

struct PackCase {
    const char* name;
    std::function<void(StructDataTest*, StructData&)> fill;
    std::string expected;
};

TEST_F(StructDataTest, PacksEachLayoutCaseByteForByte) {
    Matrix3x3f m3;
    for (int k = 0; k < 9; ++k) m3.m_Data[k] = float(k + 1);
    const std::vector<PackCase> cases = {
        {"float then vec4", [](StructDataTest*, StructData& d) { d.addFloat("a", 1.5f)->addVector4f("b", {1, 2, 3, 4}); },
         Bytes().f(1.5f).zero(12).f(1).f(2).f(3).f(4).s},
        {"bool then int", [](StructDataTest*, StructData& d) { d.addBool("x", true)->addInt32("n", 7); },
         Bytes().b(1).zero(3).i(7).s},
        {"vec2 then float", [](StructDataTest*, StructData& d) { d.addVector2f("p", {5, 6})->addFloat("q", 7); },
         Bytes().f(5).f(6).f(7).zero(4).s},
        {"float array then bool",
         [](StructDataTest*, StructData& d) { d.addFloatVector("f", PrimitiveVector<float>{1, 2, 3})->addBool("b", true); },
         Bytes().f(1).f(2).f(3).b(1).zero(3).s},
        {"bool then nested struct",
         [](StructDataTest* t, StructData& d) {
             SharePtr<StructData> inner = t->make();
             inner->addFloat("f", 2.0f);
             d.addBool("x", true)->addStructData("s", inner);
         },
         Bytes().b(1).zero(3).f(2).s},
        {"lone bool", [](StructDataTest*, StructData& d) { d.addBool("x", true); }, Bytes().b(1).s},
        {"empty", [](StructDataTest*, StructData&) {}, std::string()},
        {"vec3", [](StructDataTest*, StructData& d) { d.addVariant("v", Variant(Vector3f(1, 2, 3))); },
         Bytes().f(1).f(2).f(3).zero(4).s},
        {"int64 keeps low 32 bits",
         [](StructDataTest*, StructData& d) { d.addVariant("n", Variant((long long)0x100000005LL)); }, Bytes().i(5).s},
        {"re-added name keeps its place",
         [](StructDataTest*, StructData& d) {
             d.addFloat("a", 1)->addFloat("z", 9)->addVector4f("a", {1, 2, 3, 4});
         },
         Bytes().f(1).f(2).f(3).f(4).f(9).zero(12).s},
        {"3x3 matrix in three padded columns",
         [m3](StructDataTest*, StructData& d) { d.addFloat("a", 0.5f)->addVariant("m", Variant(m3)); },
         Bytes().f(0.5f).zero(12).f(1).f(2).f(3).zero(4).f(4).f(5).f(6).zero(4).f(7).f(8).f(9).zero(4).s},
        {"nested list packed as a group",
         [](StructDataTest*, StructData& d) {
             Vector list;
             list.pushBack(Variant(true));
             list.pushBack(Variant(Vector2f(3, 4)));
             d.addBool("x", true)->addVariant("l", Variant(list))->addBool("y", false);
         },
         Bytes().b(1).zero(7).b(1).zero(7).f(3).f(4).b(0).zero(7).s},
        {"unpacked kinds and null struct write nothing",
         [](StructDataTest*, StructData& d) {
             d.addFloat("a", 1)->addVariant("s", Variant("text"))->addStructData("n", SharePtr<StructData>())->addFloat(
                 "b", 2);
         },
         Bytes().f(1).f(2).s},
        {"empty float array aligns to 1",
         [](StructDataTest*, StructData& d) { d.addBool("x", true)->addFloatVector("f", PrimitiveVector<float>()); },
         Bytes().b(1).s},
    };
    for (const PackCase& c : cases) {
        SharePtr<StructData> d = make();
        c.fill(this, *d);
        const std::string packed = d->serialize();
        EXPECT_EQ(packed.size(), c.expected.size()) << c.name;
        EXPECT_TRUE(packed == c.expected) << c.name;
    }
}

TEST_F(StructDataTest, SharedArrayChangesShowInTheNextPacking) {
    SharePtr<StructData> d = make();
    PrimitiveVector<float> values{1, 2};
    d->addFloatVector("v", values);
    values.items()[1] = 8;
    EXPECT_EQ(d->serialize(), Bytes().f(1).f(8).s);
    SharePtr<StructData> inner = make();
    d->addStructData("inner", inner);
    inner->addInt32("k", 3);
    EXPECT_EQ(d->serialize(), Bytes().f(1).f(8).i(3).s);
}

TEST_F(StructDataTest, FindAndAtFollowInsertionOrder) {
    SharePtr<StructData> d = make();
    d->addFloat("a", 1)->addBool("b", false);
    EXPECT_EQ(d->find("b"), d->at(1));
    EXPECT_EQ(d->find(""), d->end());
    EXPECT_EQ(d->find("zz"), d->end());
    EXPECT_EQ(d->at(2), d->end());
    EXPECT_EQ(d->at(-1), d->end());
    EXPECT_EQ(d->at(0)->name, Name("a"));
}

TEST_F(StructDataTest, MembersAreWrittenByNameOnlyWhenTheKindFits) {
    SharePtr<StructData> d = make();
    d->addInt32("n", 4)->addFloat("f", 1.0f)->addVector2f("p", {1, 2});
    EngineLogCapture log;
    d->getObjectPropertySetter("n")(Variant(true));
    EXPECT_EQ(log.count("Undefined member: n"), 1);
    EXPECT_EQ(d->getObjectPropertyGetter("n")().asInt64(), 4);
    d->getObjectPropertySetter("n")(Variant(2.5));
    EXPECT_EQ(d->getObjectPropertyGetter("n")().getType(), VT_INT64);
    EXPECT_EQ(d->getObjectPropertyGetter("n")().asInt64(), 2);
    d->getObjectPropertySetter("f")(Variant(3));
    EXPECT_EQ(d->getObjectPropertyGetter("f")().getType(), VT_DOUBLE);
    EXPECT_DOUBLE_EQ(d->getObjectPropertyGetter("f")().asDouble(), 3.0);
    d->getObjectPropertySetter("p")(Variant(Vector2f(7, 8)));
    EXPECT_EQ(static_cast<Vector2f>(d->getObjectPropertyGetter("p")()).y, 8);
    d->getObjectPropertySetter("missing")(Variant(1));
    EXPECT_EQ(log.count("Undefined member: missing"), 1);
    EXPECT_TRUE(d->getObjectPropertyGetter("missing")().isNil());
    EXPECT_EQ(d->size(), 3);
}

TEST_F(StructDataTest, ReflectedAddsChainAndPack) {
    RTTI* record = StructData::getRTTIStatic();
    ASSERT_NE(record, nullptr);
    for (const char* m : {"addBool", "addInt32", "addFloat", "addVector2f", "addVector4f", "addMatrix4x4f",
                          "addInt32Vector", "addFloatVector", "addVec2Vector", "addVec4Vector", "addMat4Vector",
                          "addStructData"})
        EXPECT_NE(record->getMethod(Name(m), false), nullptr) << m;
    EXPECT_EQ(record->getMethod(Name("addVariant"), false), nullptr);
    EXPECT_EQ(record->getMethod(Name("addUInt16Vector"), false), nullptr);

    // A script's chained calls: each returns the struct itself.
    SharePtr<StructData> d = make();
    SharePtr<StructData> inner = make();
    inner->addFloat("f", 2);
    Variant r = record->getMethod(Name("addBool"), false)->call(d.get(), Variant(Name("x")), Variant(true));
    EXPECT_EQ(r.getObject(), d.get());
    record->getMethod(Name("addStructData"), false)->call(d.get(), Variant(Name("s")), Variant(inner.get()));
    record->getMethod(Name("addInt32Vector"), false)->call(d.get(), Variant(Name("i")), Variant(PrimitiveVector<int>{9}));
    EXPECT_EQ(d->serialize(), Bytes().b(1).zero(3).f(2).i(9).s);
}

}  // namespace
}  // namespace calv_testing
