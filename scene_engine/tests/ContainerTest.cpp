#include <gtest/gtest.h>

#include "foundation/tests/EngineLogCapture.h"
#include "scene_engine/Runtime/Engine/Foundation/DynamicBitset.h"
#include "scene_engine/Runtime/Engine/Foundation/Map.h"
#include "scene_engine/Runtime/Engine/Foundation/PrimitiveVector.h"
#include "scene_engine/Runtime/Engine/Foundation/Vector.h"
#include "scene_engine/tests/EngineFixture.h"

namespace calv_testing {
namespace {

TEST(Vector, AHandleSharesWhileCopyDoesNot) {
    Vector a;
    Vector shared = a;
    Vector separate = a.copy();
    a.pushBack(Variant(1));
    EXPECT_EQ(shared.size(), 1);
    EXPECT_EQ(separate.size(), 0);
    EXPECT_TRUE(shared == a);
    EXPECT_FALSE(separate == a);
    Map m;
    Map mShared = m;
    Map mSeparate = m.copy();
    m.set(Variant("k"), Variant(2));
    EXPECT_EQ(mShared.size(), 1);
    EXPECT_EQ(mSeparate.size(), 0);
}

TEST(Vector, InsertAcceptsPositionsUpToTheSize) {
    struct Case {
        int position;
        int sizeAfter;
    } cases[] = {{3, 4}, {4, 3}, {-1, 3}, {0, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        Vector v{Variant(1), Variant(2), Variant(3)};
        v.insert(c.position, Variant(9));
        EXPECT_EQ(v.size(), c.sizeAfter);
        if (c.sizeAfter == 4) {
            EXPECT_EQ(v[c.position].asInt64(), 9);
        }
        PrimitiveVector<int> p{1, 2, 3};
        p.insert(c.position, 9);
        EXPECT_EQ(p.size(), c.sizeAfter);
    }
}

TEST(Vector, RfindStartsFromTheClampedPosition) {
    // Five equal elements: the first hit is the start position itself.
    struct Case {
        int start;
        int found;
    } cases[] = {{-2, 3}, {-9, 4}, {7, 4}, {2, 2}, {-1, 4}};
    Vector v;
    PrimitiveVector<float> p;
    for (int i = 0; i < 5; ++i) {
        v.pushBack(Variant(7));
        p.pushBack(7.0f);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        EXPECT_EQ(v.rfind(Variant(7), c.start), c.found);
        EXPECT_EQ(p.rfind(7.0f, c.start), c.found);
    }
    EXPECT_EQ(Vector().rfind(Variant(7), 0), -1);
    EXPECT_EQ(v.find(Variant(7), -1), -1);
}

TEST(Vector, SearchesCompareKinds) {
    Vector v{Variant(1), Variant(2)};
    EXPECT_EQ(v.find(Variant(1.0)), -1);
    EXPECT_EQ(v.find(Variant(1)), 0);
    EXPECT_EQ(v.count(Variant(2)), 1);
    EXPECT_FALSE(v.erase(Variant(2.0)));
    EXPECT_TRUE(v.erase(Variant(2)));
    EXPECT_EQ(v.size(), 1);
}

TEST(Vector, ReduceMapSortAndBadIndices) {
    int calls = 0;
    auto sum = [&calls](const Variant& a, const Variant& b) {
        ++calls;
        return Variant(a.asInt64() + b.asInt64());
    };
    EXPECT_TRUE(Vector().reduce(sum).isNil());
    EXPECT_EQ(Vector{Variant(5)}.reduce(sum).asInt64(), 5);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ((Vector{Variant(1), Variant(2), Variant(3)}).reduce(sum).asInt64(), 6);
    Vector mixed{Variant(3), Variant("b"), Variant(1), Variant(2.5), Variant(), Variant("a")};
    mixed.sort();  // any order of kinds, never past the ends
    EXPECT_EQ(mixed.size(), 6);
    Vector sorted{Variant(3), Variant(1), Variant(2)};
    sorted.sort();
    EXPECT_EQ(ToStdString(sorted), "[1, 2, 3]");
    Vector doubled = sorted.map([](const Variant& e) { return Variant(e.asInt64() * 2); });
    EXPECT_EQ(ToStdString(doubled), "[2, 4, 6]");
}

TEST(Vector, GetOutsideLogsAndAnswersNilOrZero) {
    EngineLogCapture log;
    Vector v{Variant(1)};
    EXPECT_TRUE(v.get(1).isNil());
    EXPECT_TRUE(v.get(-1).isNil());
    PrimitiveVector<double> d{1.5};
    EXPECT_EQ(d.get(3), 0.0);
    EXPECT_EQ(log.count("out of range"), 3);
    EXPECT_EQ(d.popFront(), 1.5);
    EXPECT_EQ(d.popFront(), 0.0);
    EXPECT_EQ(d.size(), 0);
    v.set(5, Variant(2));
    v.remove(-1);
    EXPECT_EQ(v.size(), 1);
}

// A reference-counted holder of an array, as a result record is.
class ArrayHolder : public RefBase {
public:
    explicit ArrayHolder(int* alive) : m_alive(alive) { ++*m_alive; }
    std::vector<float> values{1.0f, 2.0f};

protected:
    ~ArrayHolder() override { --*m_alive; }

private:
    int* m_alive;
};

TEST(PrimitiveVector, ABorrowedArrayKeepsItsHolderAliveAndSeesItsChanges) {
    int alive = 0;
    PrimitiveVector<float> view;
    {
        SharePtr<ArrayHolder> holder(new ArrayHolder(&alive));
        view = PrimitiveVector<float>::borrow(holder, &holder->values);
        holder->values.push_back(3.0f);
        EXPECT_EQ(view.size(), 3);
        EXPECT_TRUE(view.storage()->isBorrowed());
    }
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(view[2], 3.0f);
    Variant v(view);
    view = PrimitiveVector<float>();
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(static_cast<PrimitiveVector<float>>(v).size(), 3);
    v.reset();
    EXPECT_EQ(alive, 0);

    auto shared = std::make_shared<std::vector<int>>(std::vector<int>{4, 5});
    PrimitiveVector<int> fromShared = PrimitiveVector<int>::borrow(shared, shared.get());
    std::weak_ptr<std::vector<int>> watch = shared;
    shared.reset();
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(fromShared.back(), 5);
}

TEST(DynamicBitset, FlipTextAndBadPositions) {
    DynamicBitset bits(33);
    bits.flip();
    int set = 0;
    for (int i = 0; i < 33; ++i) set += bits.test(i);
    EXPECT_EQ(set, 33);
    EXPECT_EQ(bits.getBlock(1), 1u);

    DynamicBitset text(std::string("0110"), 0, 4);
    EXPECT_EQ(text.size(), 4);
    EXPECT_FALSE(text.test(0));
    EXPECT_TRUE(text.test(1));
    EXPECT_TRUE(text.test(2));
    EXPECT_FALSE(text.test(3));

    EngineLogCapture log;
    DynamicBitset bad(std::string("01x1"), 0, 4);
    EXPECT_TRUE(bad.test(0));
    EXPECT_FALSE(bad.test(1));
    EXPECT_EQ(log.count("Invald Char x for Input!"), 1);

    DynamicBitset four(4);
    four.set(-1);
    four.set(4);
    EXPECT_FALSE(four.any());
    EXPECT_EQ(log.count("Input pos is Larger than current total bit num!  "), 2);
    DynamicBitset beyond(std::string("01"), 5, 1);
    EXPECT_EQ(beyond.size(), 0);
    EXPECT_EQ(log.count("Input pos is Larger than string length!"), 1);
    DynamicBitset other(5);
    four |= other;
    EXPECT_EQ(log.count("Input bitset size is not equal to target!"), 1);
}

TEST(Map, GetAddsNilFindDoesNot) {
    Map m;
    EXPECT_TRUE(m.find(Variant("missing")).isNil());
    EXPECT_EQ(m.size(), 0);
    EXPECT_TRUE(m.get(Variant("missing")).isNil());
    EXPECT_EQ(m.size(), 1);
    m.insert(Variant("k"), Variant(1));
    m.insert(Variant("k"), Variant(2));
    EXPECT_EQ(m.find(Variant("k")).asInt64(), 1);
    m.set(Variant("k"), Variant(2));
    EXPECT_EQ(m.find(Variant("k")).asInt64(), 2);
    EXPECT_FALSE(m.remove(Variant("absent")));
    EXPECT_EQ(Map().hash(), 177614u);
    EXPECT_TRUE(m.hasAll(Vector()));
    Map nilKey;
    nilKey.set(Variant(), Variant(1));
    EXPECT_FALSE(nilKey.has(Variant()));
}

class MapObjects : public EngineTest {};

TEST_F(MapObjects, CloneMakesNewObjectsWhileCopySharesThem) {
    TestNode* node = create<TestNode>();
    node->setValue(8);
    Map m;
    m.set(Variant("node"), Variant(node));
    Map copied = m.copy();
    Map cloned = m.clone();
    EXPECT_EQ(copied.find(Variant("node")).getObject(), node);
    Object* clone = cloned.find(Variant("node")).getObject();
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, node);
    EXPECT_EQ(static_cast<TestNode*>(clone)->getValue(), 8);
}

TEST_F(MapObjects, TemporaryKeysNeverDestroyAnUnheldObject) {
    TestNode* node = create<TestNode>();
    int live = TestNode::s_liveCount;
    Map m;
    EXPECT_FALSE(m.has(Variant(node)));
    EXPECT_TRUE(m.find(Variant(node)).isNil());
    EXPECT_FALSE(m.remove(Variant(node)));
    Vector v;
    EXPECT_EQ(v.find(Variant(node)), -1);
    EXPECT_EQ(TestNode::s_liveCount, live);
    EXPECT_EQ(node->getRefCount(), 0);
    SharePtr<TestNode> hold(node);
}

}  // namespace
}  // namespace calv_testing
