#include <gtest/gtest.h>

#include <vector>

#include "foundation/MemoryManager/MemoryManager.h"
#include "foundation/MemoryManager/MemoryPool.h"
#include "foundation/tests/EngineLogCapture.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/MemoryMacros.h"
#include "scene_engine/tests/EngineFixture.h"

namespace calv_testing {
namespace {

class ProxyTest : public EngineTest {};

TEST_F(ProxyTest, SetVariantConvertsAndAlwaysCallsTheSetter) {
    SharePtr<TestNode> n(create<TestNode>());
    n->setPosition(Vector3f(1, 2, 3));
    int before = n->m_positionSets;
    ProxyVector3f* proxy = n->m_positionProxy.get();
    EXPECT_EQ(proxy->getOwner(), n.get());
    EXPECT_EQ(static_cast<Vector3f>(proxy->getVariant()), Vector3f(1, 2, 3));
    proxy->setVariant(Variant("not a vector"));
    EXPECT_EQ(n->getPosition(), Vector3f(0, 0, 0));
    EXPECT_EQ(n->m_positionSets, before + 1);
    proxy->set(Vector3f(4, 5, 6));
    proxy->set(Vector3f(4, 5, 6));
    EXPECT_EQ(n->m_positionSets, before + 3);
    EXPECT_EQ(*proxy->getValuePointer(), Vector3f(4, 5, 6));
    EXPECT_EQ(proxy->getProxyRTTI(), RTTI::getRTTI("Vector3f"));
    EXPECT_EQ(proxy->getRTTI(), RTTI::getRTTI("ProxyVector3f"));
}

TEST_F(ProxyTest, AProxyKeptAfterItsOwnerDiedReadsTheDefaultAndIgnoresWrites) {
    SharePtr<ProxyVector3f> kept;
    {
        SharePtr<TestNode> n(create<TestNode>());
        n->setPosition(Vector3f(7, 8, 9));
        kept = n->m_positionProxy;
    }
    EXPECT_EQ(kept->getOwner(), nullptr);
    EXPECT_EQ(kept->getProxyOwner(), nullptr);
    EXPECT_EQ(kept->getSetter(), nullptr);
    EXPECT_EQ(static_cast<Vector3f>(kept->getVariant()), Vector3f());
    kept->set(Vector3f(1, 1, 1));
    kept->setVariant(Variant(Vector3f(2, 2, 2)));
    EXPECT_EQ(*kept->getValuePointer(), Vector3f());
    // A direct write through the pointer changes only the proxy's own value.
    *kept->getValuePointer() = Vector3f(3, 3, 3);
    EXPECT_EQ(static_cast<Vector3f>(kept->getVariant()), Vector3f(3, 3, 3));
}

TEST_F(ProxyTest, DefaultAndMissingPropertyProxiesStandAlone) {
    SharePtr<ProxyVector3f> fresh(static_cast<ProxyVector3f*>(objects()->createObject(Name("ProxyVector3f"), 0)));
    ASSERT_NE(fresh.get(), nullptr);
    EXPECT_EQ(fresh->getProxyRTTI(), RTTI::getRTTI("Vector3f"));
    EXPECT_EQ(static_cast<Vector3f>(fresh->getVariant()), Vector3f());
    fresh->set(Vector3f(1, 2, 3));
    EXPECT_EQ(*fresh->getValuePointer(), Vector3f());
    SharePtr<ProxyBase> base(static_cast<ProxyBase*>(objects()->createObject(Name("ProxyBase"), 0)));
    EXPECT_EQ(base->getProxyRTTI(), nullptr);
    EXPECT_TRUE(base->getVariant().isNil());

    SharePtr<TestNode> n(create<TestNode>());
    SharePtr<ProxyColor> missing(new ProxyColor(n.get(), "noSuchColor", nullptr));
    EXPECT_EQ(missing->getOwner(), nullptr);
    missing->set(Color(1, 1, 1, 1));
    EXPECT_TRUE(static_cast<Color>(missing->getVariant()) == Color());
}

TEST_F(ProxyTest, DeepClonesCopyTheProxiedValueNotTheProxy) {
    SharePtr<TestNode> n(create<TestNode>());
    n->setPosition(Vector3f(1, 2, 3));
    SharePtr<TestNode> c(static_cast<TestNode*>(n->cloneObject(nullptr)));
    EXPECT_EQ(c->getPosition(), Vector3f(1, 2, 3));
    EXPECT_NE(c->m_positionProxy.get(), n->m_positionProxy.get());
}

class PoolTest : public EngineTest {};

TEST_F(PoolTest, The33rdObjectOpensASecondBubble) {
    int key = TestNode::getRTTIStatic()->getPoolIndex();
    ASSERT_GE(key, 0);
    MemoryPool* pool = GetMemoryPool(key);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->getBlockSize(), int(sizeof(TestNode)));
    std::vector<SharePtr<TestNode>> nodes;
    for (int i = 0; i < 32; ++i) nodes.emplace_back(create<TestNode>());
    EXPECT_EQ(pool->getBubbleCount(), 1);
    nodes.emplace_back(create<TestNode>());
    EXPECT_EQ(pool->getBubbleCount(), 2);
    EXPECT_TRUE(pool->contains(nodes.back().get()));
    EXPECT_EQ(pool->getAllocationCount(), 33);
    nodes.clear();
    EXPECT_EQ(pool->getAllocationCount(), 0);
}

TEST_F(PoolTest, UnknownKeysAndTooLargeBlocksGiveNullWithALogLine) {
    EngineLogCapture log;
    EXPECT_EQ(PooledAllocInternal(-1, 16), nullptr);
    EXPECT_EQ(PooledAllocInternal(1 << 20, 16), nullptr);
    EXPECT_EQ(log.count("The key -1 pool has not init!"), 1);
    EXPECT_EQ(log.count("The key 1048576 pool has not init!"), 1);
    int key = TestNode::getRTTIStatic()->getPoolIndex();
    EXPECT_EQ(PooledAllocInternal(key, sizeof(TestNode) + 1), nullptr);
    int own = 0;
    EXPECT_FALSE(PooledDeallocInternal(key, &own));
    // A block of another class's pool is not this key's.
    void* leaf = PooledAllocInternal(TestLeaf::getRTTIStatic()->getPoolIndex(), sizeof(TestLeaf));
    ASSERT_NE(leaf, nullptr);
    EXPECT_FALSE(PooledDeallocInternal(TestBase::getRTTIStatic()->getPoolIndex(), leaf));
    EXPECT_TRUE(PooledDeallocInternal(TestLeaf::getRTTIStatic()->getPoolIndex(), leaf));
}

TEST_F(PoolTest, ReservationsAreNotDoubledByASecondEngineManager) {
    int count = m_quorer->getMemoryManager()->getMemoryPoolCount();
    int key = TestNode::getRTTIStatic()->getPoolIndex();
    EXPECT_EQ(RegisterReservedPool("TestNode", int(sizeof(TestNode)), int(sizeof(TestNode)) * 32, 0), key);
    MemoryManager fresh;
    fresh.init();
    // The instance also made its listener pool after the reservations.
    EXPECT_EQ(fresh.getMemoryPoolCount(), count - 1);
}

class HeapPoolTest : public EngineTest {
protected:
    bool pooled() const override { return false; }
};

TEST_F(HeapPoolTest, SwitchedOffPoolsFallBackToTheHeap) {
    EngineLogCapture log;
    void* p = PooledAllocInternal(-1, 24);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(PooledDeallocInternal(-1, p));
    ::operator delete(p);
    EXPECT_EQ(log.count("pool has not init"), 0);
    SharePtr<TestNode> n(create<TestNode>());
    ASSERT_NE(n.get(), nullptr);
    int one = 1;
    EXPECT_TRUE(n->addListener(2, [](void*, void*, int) {}, &one));
    EXPECT_EQ(CreateMemoryPool("x", 16, 64, 0) >= 0, true);
}

TEST(Quorer, NoCurrentInstanceAnswersNullWithALogLine) {
    EngineLogCapture log;
    QuorerManager manager;
    manager.init();
    EXPECT_EQ(Quorer::instance(), nullptr);
    EXPECT_EQ(log.count("LEAssert_Return failed:quorer"), 1);
    EXPECT_EQ(CreateMemoryPool("x", 16, 64, 0), -1);
    EXPECT_EQ(GetMemoryPool(0), nullptr);
    void* p = PooledAllocInternal(0, 8);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(PooledDeallocInternal(0, p));
    ::operator delete(p);
}

TEST(Quorer, SettersNestAndInstancesAreCountedByOwner) {
    QuorerManager manager;
    manager.init();
    Quorer* a = manager.createQuorer();
    Quorer* b = manager.createQuorer();
    int owner = 0;
    a->m_owner = &owner;
    b->m_owner = &owner;
    EXPECT_EQ(manager.getQuorerCount(), 2);
    {
        QuorerSetter outer(a);
        {
            QuorerSetter inner(b);
            EXPECT_EQ(manager.getThreadQuorer(), b);
        }
        EXPECT_EQ(manager.getThreadQuorer(), a);
    }
    EXPECT_EQ(manager.getThreadQuorer(), nullptr);
    EXPECT_TRUE(manager.removeQuorer(&owner));
    EXPECT_TRUE(manager.isQuorerExist(&owner));
    EXPECT_EQ(manager.getQuorerCount(), 1);
    {
        QuorerSetter on(a);
        a->init();
        ObjectManager* first = a->getObjectManager();
        a->init();
        EXPECT_EQ(a->getObjectManager(), first);
        EXPECT_EQ(a->getInput(), nullptr);
    }
    manager.destroyQuorer(a);
    manager.destroyQuorer(b);
    EXPECT_EQ(manager.getQuorerCount(), 0);
}

}  // namespace
}  // namespace calv_testing
