// A graph of objects with references inside one file and across two, written
// as text and as binary and read back by a fresh asset manager.

#include <cstring>
#include <set>

#include "scene_engine/Runtime/Engine/Foundation/DynamicBitset.h"
#include "scene_engine/Runtime/Engine/Foundation/Geo/AABB.h"
#include "scene_engine/Runtime/Engine/Foundation/Geo/Plane.h"
#include "scene_engine/Runtime/Engine/Foundation/Map.h"
#include "scene_engine/Runtime/Engine/Foundation/PrimitiveVector.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/MemoryView.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "foundation/Math/Color.h"
#include "foundation/Math/Rect.h"
#include "scene_engine/tests/FileFixture.h"

namespace calv_testing {

namespace {

// Compares two values property by property; objects by their serialised
// properties, each pair once (the graph has a cycle).
void expectSame(const Variant& a, const Variant& b, const std::string& where,
                std::set<std::pair<const Object*, const Object*>>& seen) {
    if (a.isNil() || a.isNullptr()) {
        EXPECT_EQ(a.getType(), b.getType()) << where;
        EXPECT_TRUE(b.isNil() || b.isNullptr()) << where;
        return;
    }
    if (a.isObject()) {
        Object* x = a.getObject();
        Object* y = b.getObject();
        ASSERT_TRUE(y) << where;
        ASSERT_EQ(x->toString(), y->toString()) << where;
        if (!seen.insert({x, y}).second) return;
        if (auto* mx = dynamic_cast<MemoryView*>(x)) {
            auto* my = dynamic_cast<MemoryView*>(y);
            ASSERT_EQ(mx->getSize(), my->getSize()) << where;
            EXPECT_EQ(std::memcmp(mx->getData(), my->getData(), size_t(mx->getSize())), 0) << where;
            return;
        }
        for (Property* p : x->getRTTI()->getPropertiesRecursive()) {
            if (!p->hasFlag(PROPERTY_SERIALIZED) || !p->getGetter()) continue;
            expectSame(p->getGetter()->call(x), p->getGetter()->call(y), where + "." + p->getName(), seen);
        }
        return;
    }
    ASSERT_EQ(a.getType(), b.getType()) << where << ": " << a.toString() << " / " << b.toString();
    if (a.getType() == VT_VECTOR) {
        Vector va = static_cast<Vector>(a), vb = static_cast<Vector>(b);
        ASSERT_EQ(va.size(), vb.size()) << where;
        for (int i = 0; i < va.size(); ++i) expectSame(va[i], vb[i], where + "[" + std::to_string(i) + "]", seen);
    } else if (a.getType() == VT_MAP) {
        Map ma = static_cast<Map>(a), mb = static_cast<Map>(b);
        ASSERT_EQ(ma.size(), mb.size()) << where;
        for (const Variant& key : ma.getKeys()) {
            ASSERT_TRUE(mb.has(key)) << where << " key " << key.toString();
            expectSame(ma.find(key), mb.find(key), where + "{" + key.toString() + "}", seen);
        }
    } else if (a.getType() >= VT_INT8_VECTOR && a.getType() <= VT_QUAT_VECTOR) {
        // Typed arrays compare by storage; their elements are what matters.
        EXPECT_EQ(a.toString(), b.toString()) << where;
    } else {
        EXPECT_TRUE(a.isEqual(b)) << where << ": " << a.toString() << " / " << b.toString();
    }
}

}  // namespace

class RoundTripTest : public FileTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RoundTripTest, GraphReadsBackPropertyEqual) {
    const bool text = GetParam();
    SharePtr<TestAsset> root = make<TestAsset>();
    SharePtr<TestAsset> second = make<TestAsset>();
    SharePtr<TestShape> shape = make<TestShape>();
    SharePtr<MemoryView> bytes = make<MemoryView>();
    SharePtr<TestNode> embedded = make<TestNode>();
    const unsigned char raw[] = {0, 1, 2, 250, 255, 7};
    bytes->set(raw, int(sizeof raw));
    embedded->m_value = 9;
    embedded->m_position = Vector3f(0.5f, -2, 8);
    embedded->m_mode = TEST_MODE_4X;
    shape->m_size = 77;
    shape->setName("the shape");

    root->setName("root");
    root->setGuid(Guid(12, 34));
    root->m_link = second;
    root->m_ratio = 0.25f;
    root->m_count = 12;
    root->m_flags = TestFlags(5);
    root->m_items = Vector{Variant(shape.get()), Variant(3), Variant("x"), Variant(Vector3f(1, 2, 3))};
    root->m_second = Variant(embedded.get());
    second->m_count = 2;
    second->m_link = root;  // a cycle inside the file

    Map values;
    DynamicBitset bits(40);
    bits.set(3);
    bits.set(39);
    Matrix4x4f m4;
    m4.m_Data[7] = 2.5f;
    Matrix3x3f m3;
    m3.m_Data[1] = -1.0f;
    values.set(Variant("int"), Variant((long long)-5));
    values.set(Variant("bool"), Variant(false));
    values.set(Variant("double"), Variant(2.5));
    values.set(Variant("string"), Variant("hello world"));
    values.set(Variant("numeric string"), Variant("12"));
    values.set(Variant("v2"), Variant(Vector2f(1, 2)));
    values.set(Variant("v4"), Variant(Vector4f(1, 2, 3, 4)));
    values.set(Variant("quat"), Variant(Quaternionf(0, 0.5f, 0, 1)));
    values.set(Variant("rect"), Variant(Rect(1, 2, 3, 4)));
    values.set(Variant("color"), Variant(Color(0.25f, 0.5f, 0.75f, 1)));
    values.set(Variant("plane"), Variant(Plane(Vector3f(0, 1, 0), 2)));
    values.set(Variant("box"), Variant(AABB(Vector3f(-1, -2, -3), Vector3f(1, 2, 3))));
    values.set(Variant("guid"), Variant(Guid(1ull << 63, 7)));
    values.set(Variant("m3"), Variant(m3));
    values.set(Variant("m4"), Variant(m4));
    values.set(Variant("bits"), Variant(bits));
    values.set(Variant("mode"), Variant(TEST_MODE_4X));
    values.set(Variant("bytes"), Variant(bytes.get()));
    values.set(Variant("nested"), Variant(Vector{Variant(1), Variant(Vector{Variant("deep")})}));
    if (!text) {
        // Typed arrays keep their kind only in the binary form.
        values.set(Variant("floats"), Variant(PrimitiveVector<float>{0.5f, 1.5f}));
        values.set(Variant("ints"), Variant(PrimitiveVector<int>{1, -2, 3}));
        values.set(Variant("strings"), Variant(PrimitiveVector<std::string>{"a", "", "c"}));
        values.set(Variant("vec3s"), Variant(PrimitiveVector<Vector3f>{Vector3f(1, 2, 3)}));
        values.set(Variant("mat4s"), Variant(PrimitiveVector<Matrix4x4f>{m4}));
    }
    root->m_any = Variant(values);

    place(root.get(), "g/a.scene", 1);
    place(second.get(), "g/a.scene", 2);
    place(bytes.get(), "g/a.scene", 3);
    place(shape.get(), "g/b.scene", 1);
    persistent()->writeFile(Name("g/a.scene"), text);
    persistent()->writeFile(Name("g/b.scene"), text);
    EXPECT_EQ(readText("g/a.scene").rfind(text ? "%YAML 1.1" : "%SerializedFormat%@", 0), 0u);

    SharePtr<AssetManager> fresh(create<AssetManager>());
    fresh->setRootDir(m_root);
    SharePtr<Object> back(fresh->SyncLoad("g/a.scene"));
    ASSERT_TRUE(back);
    ASSERT_NE(back.get(), root.get());
    std::set<std::pair<const Object*, const Object*>> seen;
    expectSame(Variant(root.get()), Variant(back.get()), "root", seen);
    auto* readRoot = static_cast<TestAsset*>(back.get());
    ASSERT_TRUE(readRoot->m_link);
    EXPECT_EQ(readRoot->m_link->m_link.get(), readRoot);
    EXPECT_EQ(readRoot->getGuid(), Guid(12, 34));
    // Objects of the other file keep their own positions.
    Object* readShape = readRoot->m_items[0].getObject();
    ASSERT_TRUE(readShape);
    EXPECT_EQ(readShape->getPath(fresh.get()).str(), "g/b.scene");
    EXPECT_EQ(readShape->getLocalId(fresh.get()), 1);
    readRoot->m_link->m_link = nullptr;  // break the cycles so all can go
    second->m_link = nullptr;
}

INSTANTIATE_TEST_SUITE_P(TextAndBinary, RoundTripTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Text" : "Binary"; });

}  // namespace calv_testing
