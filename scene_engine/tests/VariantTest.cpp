#include <gtest/gtest.h>

#include <cstring>

#include "foundation/Math/Color.h"
#include "foundation/Math/Rect.h"
#include "scene_engine/Runtime/Engine/Foundation/DJB2.h"
#include "scene_engine/Runtime/Engine/Foundation/DynamicBitset.h"
#include "scene_engine/Runtime/Engine/Foundation/Geo/AABB.h"
#include "scene_engine/Runtime/Engine/Foundation/Guid.h"
#include "scene_engine/Runtime/Engine/Foundation/Map.h"
#include "scene_engine/Runtime/Engine/Foundation/PrimitiveVector.h"
#include "scene_engine/tests/EngineFixture.h"

namespace calv_testing {
namespace {

Guid bytesZeroToFifteen() {
    unsigned char bytes[16];
    for (int i = 0; i < 16; ++i) bytes[i] = static_cast<unsigned char>(i);
    Guid g;
    std::memcpy(g.data, bytes, sizeof bytes);
    return g;
}

Matrix4x4f identityOffBy(float delta) {
    Matrix4x4f m;
    m.m_Data[5] += delta;
    return m;
}

// How each value reads: truth, text, size, hash, and as integer and double.
struct Reading {
    const char* what;
    Variant value;
    bool truth;
    std::string text;
    int size;
    long long asInt;
    double asDouble;
};

class VariantReadings : public EngineTest {};

TEST_F(VariantReadings, EachKindReadsAsTheTableSays) {
    RTTI* mode = RTTIOf<TestMode>();
    ASSERT_NE(mode, nullptr);
    const Reading table[] = {
        {"text false", Variant("false"), false, "false", -1, 0, 0.0},
        {"text 0", Variant("0"), true, "0", -1, 0, 0.0},
        {"text 12.5", Variant("12.5"), true, "12.5", -1, 12, 12.5},
        {"nil", Variant(), true, "nil", -1, 0, 0.0},
        {"enum", Variant(TEST_MODE_4X), true, "_4X", -1, 1, 0.0},
        {"enum without record", Variant(static_cast<RTTI*>(nullptr), 3), true, "3", -1, 3, 0.0},
        {"vector2", Variant(Vector2f(1.0f, 0.5f)), true, "(1, 0.5)", -1, 0, 0.0},
        {"guid", Variant(bytesZeroToFifteen()), true,
         "00-01-02-03-04-05-06-07-08-09-0A-0B-0C-0D-0E-0F", -1, 0, 0.0},
        {"matrix 5e-6 off identity", Variant(identityOffBy(5e-6f)), false,
         "(1, 0, 0, 0, 0, 1.00001, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)", -1, 0, 0.0},
        {"matrix 2e-5 off identity", Variant(identityOffBy(2e-5f)), true,
         "(1, 0, 0, 0, 0, 1.00002, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)", -1, 0, 0.0},
        {"identity quaternion", Variant(Quaternionf(0, 0, 0, 1)), false, "(0, 0, 0, 1)", -1, 0, 0.0},
        {"double -2.7", Variant(-2.7), true, "-2.7", -1, -2, -2.7},
        {"bool true", Variant(true), true, "true", -1, 1, 1.0},
        {"clear bitset", Variant(DynamicBitset(3)), true, "[0, 0, 0]", -1, 0, 0.0},
        {"no-bit bitset", Variant(DynamicBitset()), false, "[]", -1, 0, 0.0},
        {"empty aabb", Variant(AABB()), true,
         "((3.40282e+38, 3.40282e+38, 3.40282e+38), (-3.40282e+38, -3.40282e+38, -3.40282e+38))", -1, 0, 0.0},
        {"int array", Variant(PrimitiveVector<int>{1, -2}), true, "[1, -2]", 2, 0, 0.0},
        {"empty vector", Variant(Vector()), false, "[]", 0, 0, 0.0},
        {"null object", Variant(static_cast<Object*>(nullptr)), true, "null", -1, 0, 0.0},
    };
    for (const Reading& r : table) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(static_cast<bool>(r.value), r.truth);
        EXPECT_EQ(r.value.toString(), r.text);
        EXPECT_EQ(r.value.size(), r.size);
        EXPECT_EQ(r.value.asInt64(), r.asInt);
        EXPECT_DOUBLE_EQ(r.value.asDouble(), r.asDouble);
    }
    EXPECT_EQ(static_cast<TestMode>(Variant(1.9)), TEST_MODE_4X);
    EXPECT_EQ(static_cast<TestMode>(Variant(1)), TEST_MODE_OFF);
    EXPECT_EQ(Variant(TEST_MODE_4X).getEnum()->rtti, mode);
}

TEST(Variant, EqualityNeedsTheSameKind) {
    EXPECT_FALSE(Variant(true) == Variant(1));
    EXPECT_FALSE(Variant(1) == Variant(1.0));
    EXPECT_FALSE(Variant(1.0) == Variant(1));
    EXPECT_TRUE(Variant(1) == Variant(1LL));
    EXPECT_TRUE(Variant("a") == Variant(std::string("a")));
    // nil is equal to nothing, itself included.
    Variant nil;
    EXPECT_FALSE(nil == nil);
    EXPECT_FALSE(nil == Variant());
    EXPECT_EQ(nil.hash(), 0u);
    // Matrices compare within 1e-5.
    EXPECT_TRUE(Variant(identityOffBy(5e-6f)) == Variant(Matrix4x4f()));
    EXPECT_FALSE(Variant(identityOffBy(2e-5f)) == Variant(Matrix4x4f()));
    // Shared arrays are equal by storage, not by elements.
    PrimitiveVector<float> a{1.0f, 2.0f};
    EXPECT_TRUE(Variant(a) == Variant(a));
    EXPECT_FALSE(Variant(a) == Variant(PrimitiveVector<float>{1.0f, 2.0f}));
    // An enumeration receiver equals a null object; the reverse does not hold.
    Variant enumValue(static_cast<RTTI*>(nullptr), 2);
    Variant nullObject(static_cast<Object*>(nullptr));
    EXPECT_TRUE(enumValue == nullObject);
    EXPECT_FALSE(nullObject == enumValue);
}

TEST(Variant, OrderReadsTheOtherAsTheReceiversKind) {
    EXPECT_TRUE(Variant(1) < Variant(2.5));   // 2.5 read as 2
    EXPECT_FALSE(Variant(2) < Variant(2.5));  // 2 < 2 is false
    EXPECT_TRUE(Variant(2.0) < Variant(2.5));
    EXPECT_TRUE(Variant("ab") < Variant("b"));
    EXPECT_TRUE(Variant("ab") < Variant("abc"));
    EXPECT_TRUE(Variant(false) < Variant(true));
    EXPECT_TRUE(Variant(3) > Variant(2));
    EXPECT_FALSE(Variant() < Variant());
}

TEST(Variant, HashesFollowTheEngineRecurrence) {
    EXPECT_EQ(Variant(42).hash(), DJB2::hash(42LL, 5381));
    EXPECT_EQ(Variant(-7LL).hash(), DJB2::hash(-7LL, 5381));
    EXPECT_EQ(Variant(0.0).hash(), Variant(-0.0).hash());
    EXPECT_EQ(Variant("abc").hash(), ((5381u * 33u + 'a') * 33u + 'b') * 33u + 'c');
    EXPECT_EQ(Variant(true).hash(), 1u);
    Guid g(3, 4);
    EXPECT_EQ(Variant(g).hash(), DJB2::hash(4LL, DJB2::hash(3LL, 5381)));
    EXPECT_EQ(Variant(Vector()).hash(), 177613u);
    EXPECT_EQ(Variant(Map()).hash(), 177614u);
}

TEST(Variant, HeapKindsCopyAndSharedKindsShare) {
    Variant text("abc");
    Variant copy = text;
    EXPECT_NE(text.payload(), copy.payload());
    PrimitiveVector<int> array{1, 2};
    Variant shared(array);
    Variant other = shared;
    EXPECT_EQ(shared.payload(), other.payload());
    static_cast<PrimitiveVector<int>>(other).pushBack(3);
    EXPECT_EQ(array.size(), 3);
    Variant separate = shared.copy();
    static_cast<PrimitiveVector<int>>(separate).pushBack(4);
    EXPECT_EQ(array.size(), 3);
    // Self-assignment keeps the value.
    text = text;
    EXPECT_EQ(text.toString(), "abc");
}

class VariantObjects : public EngineTest {};

TEST_F(VariantObjects, ResetReleasesTheObjectWhileSetNullptrLeavesItAlive) {
    TestNode* node = create<TestNode>();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getRefCount(), 0);
    int live = TestNode::s_liveCount;
    {
        Variant v(node);
        EXPECT_EQ(node->getRefCount(), 1);
        v.setNullptr();
        EXPECT_TRUE(v.isNullptr());
        EXPECT_EQ(node->getRefCount(), 0);
        EXPECT_EQ(TestNode::s_liveCount, live);
    }
    Variant holder(node);
    holder.reset();
    EXPECT_EQ(TestNode::s_liveCount, live - 1);
    EXPECT_TRUE(holder.isNil());
}

TEST_F(VariantObjects, CastChecksTheClassTree) {
    SharePtr<TestLeaf> leaf(create<TestLeaf>());
    Variant v(leaf.get());
    EXPECT_EQ(v.cast<TestNode>(), leaf.get());
    EXPECT_EQ(v.cast<TestLeaf>(), leaf.get());
    EXPECT_EQ(v.cast<TestBase>(), nullptr);
    EXPECT_EQ(Variant(3).cast<TestNode>(), nullptr);
    EXPECT_EQ(v.toString(), "TestLeaf");
}

TEST(Variant, ConversionsFallBackToDefaults) {
    Variant s("x");
    EXPECT_TRUE(static_cast<Quaternionf>(s) == Quaternionf(0, 0, 0, 1));
    EXPECT_TRUE(CompareApproximately(static_cast<Matrix3x3f>(s), Matrix3x3f(), 0.0f + 1e-7f));
    AABB box = static_cast<AABB>(s);
    EXPECT_EQ(box.min.x, FLT_MAX);
    EXPECT_EQ(box.max.z, -FLT_MAX);
    EXPECT_EQ(static_cast<Vector3f>(s), Vector3f());
    EXPECT_EQ(static_cast<DynamicBitset>(s).size(), 0);
    // A Vector reads as a typed array element by element.
    Vector list{Variant(1), Variant("2"), Variant(2.9)};
    PrimitiveVector<int> ints = static_cast<PrimitiveVector<int>>(Variant(list));
    ASSERT_EQ(ints.size(), 3);
    EXPECT_EQ(ints[0], 1);
    EXPECT_EQ(ints[1], 2);
    EXPECT_EQ(ints[2], 2);
    EXPECT_EQ(Variant(1e300).asInt64(), INT64_MAX);
}

}  // namespace
}  // namespace calv_testing
