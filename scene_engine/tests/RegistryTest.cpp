#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "foundation/tests/EngineLogCapture.h"
#include "scene_engine/Runtime/Engine/Foundation/Geo/AABB.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/MemoryView.h"
#include "scene_engine/tests/EngineFixture.h"

namespace calv_testing {
namespace {

int g_created = 0;
int g_removed = 0;
void countEvents(void*, void*, int eventId) {
    if (eventId == LTG_OBJECT_CREATED) ++g_created;
    if (eventId == LTG_OBJECT_REMOVED) ++g_removed;
}

class RegistryTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        g_created = g_removed = 0;
        objects()->addListener(ALWAYS_INVOKE_TYPE, &countEvents, nullptr);
    }
    RTTIManager* registry() const { return m_manager->getRTTIManager(); }
};

TEST_F(RegistryTest, ABaseMadeBeforeItsRegistrarIsBoundInItsTurn) {
    RTTI* base = TestBase::getRTTIStatic();
    RTTI* a = TestChildA::getRTTIStatic();
    RTTI* b = TestChildB::getRTTIStatic();
    EXPECT_EQ(testBasePoolIndexBeforeBind(), -1);
    ASSERT_EQ(base->getChildren().size(), 2u);
    EXPECT_EQ(base->getChildren()[0], a);
    EXPECT_EQ(base->getChildren()[1], b);
    EXPECT_EQ(a->getParent(), base);
    EXPECT_EQ(base->getParent(), RTTI::getObjectRTTI());
    EXPECT_LT(a->getPoolIndex(), b->getPoolIndex());
    EXPECT_LT(b->getPoolIndex(), base->getPoolIndex());
    base->addChild(a);
    EXPECT_EQ(base->getChildren().size(), 2u);
    std::vector<RTTI*> tree = base->getChildrenRecursively();
    EXPECT_EQ(tree, (std::vector<RTTI*>{base, a, b}));
}

TEST_F(RegistryTest, PrintRttiDumpsTheSubtreeAndMembers) {
    testing::internal::CaptureStdout();
    printRtti(TestBase::getRTTIStatic());
    std::string out = testing::internal::GetCapturedStdout();
    std::string base = "+TestBase(" + std::to_string(Name("TestBase").getHash()) + ")\n";
    std::string childA = "   +TestChildA(" + std::to_string(Name("TestChildA").getHash()) + ")\n";
    EXPECT_EQ(out.find(base), 0u) << out;
    EXPECT_NE(out.find(childA), std::string::npos) << out;
    EXPECT_NE(out.find("String name\n"), std::string::npos) << out;
    testing::internal::CaptureStdout();
    printRtti(RTTI::getObjectRTTI());
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Bool isInstanceOf(String const & name)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("void onLoadEnd()\n"), std::string::npos) << out;
}

TEST_F(RegistryTest, StartUpListsRegisterTheObjectModel) {
    RTTI* root = RTTI::getObjectRTTI();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getName().str(), "AObject");
    EXPECT_EQ(root->getTypeName().str(), "Object");
    EXPECT_EQ(root->getPoolIndex(), -1);
    for (const char* name : {"ProxyBase", "ProxyVector2f", "ProxyVector3f", "ProxyVector4f", "ProxyQuaternionf",
                             "ProxyColor", "ProxyRect", "ProxyMatrix3x3f", "ProxyMatrix4x4f", "MemoryView",
                             "LTGListenerType", "Int64", "Mat4Vector", "LocalRef", "ExternalRef"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(RTTI::getRTTI(name), nullptr);
    }
    EXPECT_EQ(RTTI::getRTTI("ProxyVector3f")->getParent(), RTTI::getRTTI("ProxyBase"));
    EXPECT_EQ(RTTI::getRTTI("ProxyBase")->getParent(), root);
    // The lists register 36 primitive types; "Guid" and "Variant" get their
    // records on first use, the Guid's when the root class binds "guid".
    EXPECT_EQ(registry()->getPrimitiveRttis().size(), 37u);
    EXPECT_EQ(root->getProperty(Name("guid"), false)->getSetter()->getArgs()[0].type, RTTI::getRTTI("Guid"));
    EXPECT_EQ(RTTI::getRTTI("Variant"), nullptr);
    EXPECT_NE(RTTIOf<Variant>(), nullptr);
    EXPECT_EQ(registry()->getPrimitiveRttis().size(), 38u);
    EXPECT_TRUE(RTTI::getRTTI("MemoryView")->isLocal());
    EXPECT_TRUE(RTTI::getRTTI("MemoryView")->isExternal());
    bool found = false;
    EXPECT_EQ(RTTI::getRTTI("LTGListenerType")->getEnumValue(Name("ALWAYS_INVOKE_TYPE"), found), -1);
    EXPECT_TRUE(found);
    EXPECT_EQ(RTTI::getRTTI("NoSuchRecord"), nullptr);
    EXPECT_EQ(registry()->getRTTI(Name("TestNode").getHash()), TestNode::getRTTIStatic());
    EXPECT_EQ(registry()->getRTTI(uint32_t(0x12345)), nullptr);
}

TEST_F(RegistryTest, PrimitiveRecordsMapNativeTypesAndMakeDefaults) {
    EXPECT_EQ(RTTIOf<unsigned char>(), RTTIOf<int>());
    EXPECT_EQ(RTTIOf<int>(), RTTIOf<long long>());
    EXPECT_EQ(RTTIOf<const int&>(), RTTIOf<long long>());
    EXPECT_EQ(RTTIOf<float>(), RTTIOf<double>());
    EXPECT_EQ(RTTIOf<Name>(), RTTI::getRTTI("String"));
    EXPECT_EQ(RTTIOf<TestNode*>(), TestNode::getRTTIStatic());
    EXPECT_EQ(RTTIOf<SharePtr<TestNode>>(), TestNode::getRTTIStatic());
    Variant d = RTTI::getRTTI("Double")->createInstance();
    EXPECT_EQ(d.getType(), VT_INT64);
    EXPECT_TRUE(static_cast<Quaternionf>(RTTI::getRTTI("Quaternionf")->createInstance()) == Quaternionf(0, 0, 0, 1));
    AABB box = static_cast<AABB>(RTTI::getRTTI("AABB")->createInstance());
    EXPECT_EQ(box.min.x, FLT_MAX);
    EXPECT_EQ(box.max.x, -FLT_MAX);
    EXPECT_EQ(RTTIOf<Variant>()->createInstance().getType(), VT_NIL);
    EXPECT_EQ(RTTI::getRTTI("Int64")->getProperty(Name("value"), true), nullptr);
    EXPECT_EQ(RTTI::getRTTI("Vec3Vector")->getKind(), RTTI_KIND_PRIMITIVE);
    EXPECT_EQ(RTTI::getRTTI("LTGListenerType")->createInstance().getType(), VT_NIL);
}

TEST_F(RegistryTest, EngineIdsStepDownAndFileIdsStepUp) {
    // The instance's own modules (the builtin object's textures) take the first
    // engine ids, so the steps are checked from wherever the test starts.
    SharePtr<TestNode> a(create<TestNode>());
    SharePtr<TestNode> b(create<TestNode>());
    EXPECT_LE(a->getInstanceId(), -3);
    EXPECT_EQ(a->getInstanceId() % 2, -1);
    EXPECT_EQ(b->getInstanceId(), a->getInstanceId() - 2);
    EXPECT_EQ(objects()->getNextHighestInstanceId(), 1);
    EXPECT_EQ(objects()->getNextHighestInstanceId(), 3);
    EXPECT_EQ(g_created, 2);
    EXPECT_TRUE(objects()->isLiveObject(a.get()));
    SharePtr<TestNode> c(lustrin_create_object<TestNode>());
    ASSERT_NE(c.get(), nullptr);
    EXPECT_EQ(c->getInstanceId(), b->getInstanceId() - 2);
}

TEST_F(RegistryTest, UnknownClassesAndRecordsWithoutInstancesGiveNull) {
    EXPECT_EQ(objects()->createObject(Name("NoSuchClass"), 0), nullptr);
    EXPECT_EQ(objects()->createObject(Name("AObject"), 0), nullptr);
    EXPECT_EQ(objects()->createObject(Name("Int64"), 0), nullptr);
    EXPECT_EQ(g_created, 0);
}

TEST_F(RegistryTest, ADuplicateIdKeepsTheFirstMappingAfterTheSecondDies) {
    SharePtr<TestNode> first(static_cast<TestNode*>(objects()->createObject(Name("TestNode"), 21)));
    {
        SharePtr<TestNode> second(static_cast<TestNode*>(objects()->createObject(Name("TestNode"), 21)));
        EXPECT_EQ(second->getInstanceId(), 21);
        EXPECT_EQ(objects()->idToPointer(21), first.get());
    }
    EXPECT_EQ(g_removed, 1);
    EXPECT_EQ(objects()->idToPointer(21), first.get());
    // An engine id taken by hand is stepped past.
    SharePtr<TestNode> probe(create<TestNode>());
    const int taken = probe->getInstanceId() - 2;
    SharePtr<TestNode> manual(static_cast<TestNode*>(objects()->createObject(Name("TestNode"), taken)));
    SharePtr<TestNode> next(create<TestNode>());
    EXPECT_EQ(next->getInstanceId(), taken - 2);
}

TEST_F(RegistryTest, GuidsMapToTheLaterObjectAndAMismatchIsLogged) {
    EngineLogCapture log;
    SharePtr<TestNode> a(create<TestNode>());
    SharePtr<TestNode> b(create<TestNode>());
    EXPECT_EQ(objects()->GuidToPointer(Guid()), nullptr);
    a->setGuid(Guid(5, 6));
    b->setGuid(Guid(5, 6));
    EXPECT_EQ(objects()->GuidToPointer(Guid(5, 6)), b.get());
    int removedBefore = g_removed;
    a.reset();
    EXPECT_EQ(g_removed, removedBefore + 1);
    EXPECT_EQ(log.count("object guid mismatch, guid={5, 6}"), 1);
    EXPECT_EQ(objects()->GuidToPointer(Guid(5, 6)), nullptr);
    EXPECT_EQ(objects()->idToPointer(b->getInstanceId()), b.get());
}

TEST_F(RegistryTest, AnObjectUnregistersFromItsOwnManager) {
    Quorer* other = m_manager->createQuorer();
    other->m_memoryManagerEnabled = true;
    {
        QuorerSetter onOther(other);
        other->init();
    }
    TestNode* fromA = create<TestNode>();
    fromA->retain();
    SharePtr<TestNode> fromB;
    {
        QuorerSetter onOther(other);
        fromB = static_cast<TestNode*>(other->getObjectManager()->createObject(Name("TestNode"), 0));
        EXPECT_EQ(fromA->getInstanceId(), fromB->getInstanceId());
        EXPECT_FALSE(other->getObjectManager()->isLiveObject(fromA));
        // A's object dies while B is current: B's entry of the same id stays.
        fromA->release();
        EXPECT_EQ(other->getObjectManager()->idToPointer(fromB->getInstanceId()), fromB.get());
        fromB.reset();
    }
    m_manager->destroyQuorer(other);
}

TEST_F(RegistryTest, ObjectsOutlivingTheirInstanceTouchNothing) {
    Quorer* other = m_manager->createQuorer();
    other->m_memoryManagerEnabled = false;
    SharePtr<TestNode> late;
    {
        QuorerSetter onOther(other);
        other->init();
        late = static_cast<TestNode*>(other->getObjectManager()->createObject(Name("TestNode"), 0));
        int tag = 0;
        late->addListener(3, &countEvents, &tag);
    }
    m_manager->destroyQuorer(other);
    late.reset();  // its manager was deinitialised: no map, no pool
    SUCCEED();
}

TEST_F(RegistryTest, DeinitEmptiesTheRegistry) {
    registry()->deinit();
    EXPECT_EQ(RTTI::getRTTI("AObject"), nullptr);
    EXPECT_EQ(RTTI::getObjectRTTI(), nullptr);
    EXPECT_EQ(registry()->recordCount(), 0u);
}

}  // namespace
}  // namespace calv_testing
