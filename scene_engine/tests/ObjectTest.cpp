#include <gtest/gtest.h>

#include <vector>

#include "scene_engine/Runtime/Engine/Foundation/Rtti/MemoryView.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/tests/EngineFixture.h"

namespace calv_testing {
namespace {

struct Heard {
    int listener;
    void* sender;
    int eventId;
};
std::vector<Heard> g_heard;

void hearA(void* userData, void* sender, int eventId) {
    g_heard.push_back({*static_cast<int*>(userData), sender, eventId});
}
void hearB(void* userData, void* sender, int eventId) {
    g_heard.push_back({*static_cast<int*>(userData) + 100, sender, eventId});
}

class ObjectTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        g_heard.clear();
    }
};

TEST_F(ObjectTest, ReleaseFromOneDestroysReduceDoesNot) {
    int live = TestNode::s_liveCount;
    TestNode* a = create<TestNode>();
    a->retain();
    a->reduce();
    EXPECT_EQ(a->getRefCount(), 0);
    EXPECT_EQ(TestNode::s_liveCount, live + 1);
    a->retain();
    a->release();
    EXPECT_EQ(TestNode::s_liveCount, live);
}

TEST_F(ObjectTest, NewObjectStartsEmpty) {
    SharePtr<TestNode> n(create<TestNode>());
    EXPECT_EQ(n->getRefCount(), 1);
    EXPECT_TRUE(n->getGuid().isZero());
    EXPECT_EQ(n->getLoadState(), 0);
    EXPECT_EQ(n->getFileIndex(nullptr), 0);
    EXPECT_EQ(n->getLocalId(nullptr), 0);
    EXPECT_EQ(n->getPath(nullptr).str(), "");
    EXPECT_TRUE(n->isInstanceOf(Name("AObject")));
    EXPECT_TRUE(n->isInstanceOf(Name("TestNode")));
    EXPECT_FALSE(n->isInstanceOf(Name("TestLeaf")));
    EXPECT_FALSE(n->isInstanceOf(Name("NoSuchClass")));
}

TEST_F(ObjectTest, SetGuidFiresRemovalOnceAndKeepsTheId) {
    SharePtr<TestNode> n(create<TestNode>());
    int64_t id = n->getInstanceId();
    int tag = 1;
    objects()->addListener(LTG_OBJECT_REMOVED, &hearA, &tag);
    objects()->addListener(LTG_OBJECT_CREATED, &hearB, &tag);
    n->setGuid(Guid(0, 0));
    EXPECT_TRUE(g_heard.empty());
    n->setGuid(Guid(7, 9));
    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(g_heard[0].eventId, LTG_OBJECT_REMOVED);
    EXPECT_EQ(g_heard[0].sender, n.get());
    EXPECT_EQ(n->getInstanceId(), id);
    EXPECT_EQ(objects()->GuidToPointer(Guid(7, 9)), n.get());
    EXPECT_EQ(objects()->idToPointer(id), n.get());
    objects()->removeListener(LTG_OBJECT_REMOVED, &hearA, &tag);
    objects()->removeListener(LTG_OBJECT_CREATED, &hearB, &tag);
}

TEST_F(ObjectTest, AlwaysListenersRunFirstWithTheFiredId) {
    SharePtr<TestNode> n(create<TestNode>());
    int one = 1, two = 2;
    EXPECT_TRUE(n->addListener(5, &hearA, &one));
    EXPECT_TRUE(n->addListener(&hearA, &two));  // -1
    EXPECT_TRUE(n->addListener(5, &hearA, &one));
    n->invokeListener(5);
    ASSERT_EQ(g_heard.size(), 3u);
    EXPECT_EQ(g_heard[0].listener, 2);
    for (const Heard& h : g_heard) {
        EXPECT_EQ(h.eventId, 5);
        EXPECT_EQ(h.sender, n.get());
    }
    n->removeListener(5, &hearA, &one);
    EXPECT_TRUE(n->hasListener(5, &hearA, &one));
    EXPECT_TRUE(n->hasListener(&hearA, &two));
    EXPECT_FALSE(n->hasListener(6));
    g_heard.clear();
    int sender = 0;
    n->invokeListener(6, &sender);
    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(g_heard[0].sender, &sender);
}

TEST_F(ObjectTest, SharedChildIsClonedOnceDeepAndTwiceShallow) {
    SharePtr<TestNode> parent(create<TestNode>());
    TestNode* child = create<TestNode>();
    child->setValue(3);
    parent->setChild(child);
    parent->setOther(child);
    parent->setValue(11);

    CloneTable table;
    SharePtr<TestNode> deep(static_cast<TestNode*>(parent->cloneObject(&table)));
    ASSERT_NE(deep.get(), nullptr);
    EXPECT_NE(deep.get(), parent.get());
    EXPECT_EQ(deep->getValue(), 11);
    ASSERT_NE(deep->getChild(), nullptr);
    EXPECT_NE(deep->getChild(), child);
    EXPECT_EQ(deep->getChild(), deep->getOther());
    EXPECT_EQ(deep->getChild()->getValue(), 3);
    EXPECT_EQ(deep->getLoadState(), LOAD_STATE_LOADED);

    SharePtr<TestNode> shallow(static_cast<TestNode*>(parent->_clone()));
    ASSERT_NE(shallow->getChild(), nullptr);
    EXPECT_NE(shallow->getChild(), shallow->getOther());
    EXPECT_NE(shallow->getChild(), child);
}

TEST_F(ObjectTest, LocalAndExternalObjectsAreSharedByDeepClone) {
    SharePtr<MemoryView> view(static_cast<MemoryView*>(objects()->createObject(Name("MemoryView"), 0)));
    ASSERT_NE(view.get(), nullptr);
    unsigned char bytes[3] = {1, 2, 3};
    view->set(bytes, 3);
    EXPECT_EQ(view->cloneObject(nullptr), view.get());
    view->set(nullptr, 3);
    EXPECT_EQ(view->getData()[2], 3);
    view->set(nullptr, 5);
    EXPECT_EQ(view->getSize(), 5);
}

TEST_F(ObjectTest, PropertiesWithoutTheCloneBitKeepTheirDefault) {
    SharePtr<TestNode> n(create<TestNode>());
    n->setSerialOnly(9);
    n->setName("source");
    SharePtr<TestNode> c(static_cast<TestNode*>(n->_clone()));
    EXPECT_EQ(c->getSerialOnly(), 0);
    EXPECT_EQ(c->getName(), "source");
    EXPECT_TRUE(c->getGuid().isZero());
}

TEST_F(ObjectTest, ResetRestoresDefaultsAndLeavesReadOnlyValues) {
    SharePtr<TestNode> n(create<TestNode>());
    n->setChild(create<TestNode>());
    n->setValue(4);
    n->setPosition(Vector3f(1, 2, 3));
    n->setMode(TEST_MODE_4X);
    n->m_readOnly = 8;
    n->setName("named");
    n->reset();
    EXPECT_EQ(n->getChild(), nullptr);
    EXPECT_EQ(n->getValue(), 0);
    EXPECT_EQ(n->getPosition(), Vector3f());
    EXPECT_EQ(n->getMode(), TEST_MODE_OFF);
    EXPECT_EQ(n->getReadOnly(), 8);
    EXPECT_EQ(n->getName(), "");
}

TEST_F(ObjectTest, FirstRegisteredNameWinsTheIndex) {
    RTTI* node = TestNode::getRTTIStatic();
    Property* dup = node->getProperty(Name("dup"), false);
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(dup->get(nullptr).isNil(), true);
    SharePtr<TestNode> n(create<TestNode>());
    EXPECT_EQ(dup->get(n.get()).asInt64(), 1);
    int dups = 0;
    for (Property* p : node->getPropertiesRecursive()) dups += p->getName() == "dup";
    EXPECT_EQ(dups, 2);

    RTTI* mode = RTTIOf<TestMode>();
    bool found = false;
    EXPECT_EQ(mode->getEnumValue(Name("_4X"), found), 1);
    EXPECT_TRUE(found);
    EXPECT_EQ(mode->getEnumValue(Name("MSAA_4X"), found), 1);
    EXPECT_EQ(mode->getEnumName(1).str(), "_4X");
    EXPECT_EQ(mode->getEnumName(5).str(), "");
    EXPECT_EQ(mode->getEnumValue(Name("NONE"), found), 0);
    EXPECT_FALSE(found);
    EXPECT_EQ(node->getProperty(Name(""), true), nullptr);
}

TEST_F(ObjectTest, RecursivePropertiesListTheRootFirst) {
    RTTI* leaf = TestLeaf::getRTTIStatic();
    std::vector<std::string> names;
    for (Property* p : leaf->getPropertiesRecursive()) names.push_back(p->getName());
    std::vector<std::string> expected = {"name", "guid", "assetMgr", "child",    "other", "value",
                                         "serialOnly", "readOnly", "position", "mode", "dup",
                                         "dup",  "value"};
    EXPECT_EQ(names, expected);
    // The derived class's own "value" is found first.
    SharePtr<TestLeaf> l(static_cast<TestLeaf*>(objects()->createObject(Name("TestLeaf"), 0)));
    leaf->getProperty(Name("value"), true)->set(l.get(), Variant(70));
    EXPECT_EQ(l->getValue(), 7);
    EXPECT_EQ(leaf->getProperty(Name("value"), false)->getGetter()->getName(), "getvalue");
    EXPECT_EQ(leaf->getProperty(Name("name"), false), nullptr);
    EXPECT_NE(leaf->getProperty(Name("name"), true), nullptr);
}

TEST_F(ObjectTest, MethodsConvertArgumentsAndKeepDefaults) {
    SharePtr<TestNode> n(create<TestNode>());
    Method* add = TestNode::getRTTIStatic()->getMethod(Name("add"), false);
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->call(n.get(), Variant(2), Variant("40")).asInt64(), 42);
    EXPECT_EQ(add->call(nullptr, Variant(2), Variant(3)).isNil(), true);
    ASSERT_EQ(add->getArgs().size(), 2u);
    EXPECT_EQ(add->getArgs()[0].name, "a");
    EXPECT_EQ(add->getArgs()[1].name, "b");
    EXPECT_EQ(add->getArgs()[0].type, RTTI::getRTTI("Int64"));
    EXPECT_EQ(add->getResultType(), RTTI::getRTTI("Int64"));
    ASSERT_EQ(add->getDefaultValues().size(), 1u);
    EXPECT_EQ(add->getDefaultValues()[0].asInt64(), 40);
    Method* isA = n->getRTTI()->getMethod(Name("isInstanceOf"), true);
    ASSERT_NE(isA, nullptr);
    EXPECT_TRUE(static_cast<bool>(isA->call(n.get(), Variant("AObject"))));
    EXPECT_TRUE(isA->getArgs()[0].constRef);
    Property* position = n->getRTTI()->getProperty(Name("position"), true);
    position->set(n.get(), Variant(Vector3f(1, 2, 3)));
    EXPECT_EQ(static_cast<Vector3f>(position->get(n.get())), Vector3f(1, 2, 3));
    Property* mode = n->getRTTI()->getProperty(Name("mode"), true);
    EXPECT_EQ(mode->get(n.get()).toString(), "OFF");
}

}  // namespace
}  // namespace calv_testing
