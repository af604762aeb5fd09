#include "scene_engine/tests/EngineFixture.h"

#include "scene_engine/Runtime/Engine/Foundation/Rtti/InitRTTIOnStart.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"

namespace calv_testing {

int TestNode::s_liveCount = 0;

class TestModeRTTI : public RTTIType<TestMode, TestMode, TestModeRTTI> {
public:
    TestModeRTTI() : RTTIType(Name("TestMode"), Name("LTGTestMode")) { m_kind = RTTI_KIND_ENUM; }
    Variant createInstance() override { return Variant(); }
    void bind() override {
        addEnum("OFF", 0);
        addEnum("_4X", 1);
        addEnum("MSAA_4X", 1);
        addEnum("_4X", 7);  // a repeated name keeps its first value
    }
};
RTTI* _RTTIOf(const TestMode*) { return TestModeRTTI::instance("TestMode"); }

class TestNodeRTTI : public RTTIType<TestNode, Object, TestNodeRTTI> {
public:
    TestNodeRTTI() : RTTIType(Name("TestNode"), Name("calv_testing::TestNode")) { m_kind = RTTI_KIND_CLASS; }
    void bind() override {
        registerPool(int(sizeof(TestNode)), 32);
        Property::bind("child", &TestNode::getChild, &TestNode::setChild, 7);
        Property::bind("other", &TestNode::getOther, &TestNode::setOther, 7);
        Property::bind("value", &TestNode::getValue, &TestNode::setValue, 7);
        Property::bind("serialOnly", &TestNode::getSerialOnly, &TestNode::setSerialOnly, 3);
        Property::bind("readOnly", &TestNode::getReadOnly, nullptr, 7);
        Property::bind("position", &TestNode::getPosition, &TestNode::setPosition, 7);
        Property::bind("mode", &TestNode::getMode, &TestNode::setMode, 7);
        Property::bind("dup", &TestNode::firstDup, nullptr, 2);
        Property::bind("dup", &TestNode::secondDup, nullptr, 2);
        Method::bind(Method::sig("add", "a", "b", "extra"), &TestNode::add, Variant(40));
    }
    Variant createInstance() override { return createPooledInstance<TestNode>(this); }
};
LTG_IMPLEMENT_RTTI(TestNode, TestNodeRTTI, "TestNode")

TestNode::TestNode() {
    ++s_liveCount;
    m_positionProxy = new ProxyVector3f(this, "position", &m_position);
}

TestNode::~TestNode() { --s_liveCount; }

class TestLeafRTTI : public RTTIType<TestLeaf, TestNode, TestLeafRTTI> {
public:
    TestLeafRTTI() : RTTIType(Name("TestLeaf"), Name("calv_testing::TestLeaf")) { m_kind = RTTI_KIND_CLASS; }
    void bind() override {
        registerPool(int(sizeof(TestLeaf)), 32);
        Property::bind("value", &TestLeaf::getLeafValue, &TestLeaf::setLeafValue, 7);
    }
    Variant createInstance() override { return createPooledInstance<TestLeaf>(this); }
};
LTG_IMPLEMENT_RTTI(TestLeaf, TestLeafRTTI, "TestLeaf")

#define TEST_CLASS_RTTI(NAME, BASE)                                                                   \
    class NAME##RTTI : public RTTIType<NAME, BASE, NAME##RTTI> {                                      \
    public:                                                                                           \
        NAME##RTTI() : RTTIType(Name(#NAME), Name("calv_testing::" #NAME)) { m_kind = RTTI_KIND_CLASS; } \
        void bind() override { registerPool(int(sizeof(NAME)), 32); }                                 \
        Variant createInstance() override { return createPooledInstance<NAME>(this); }                \
    };                                                                                                \
    LTG_IMPLEMENT_RTTI(NAME, NAME##RTTI, #NAME)
TEST_CLASS_RTTI(TestBase, Object)
TEST_CLASS_RTTI(TestChildA, TestBase)
TEST_CLASS_RTTI(TestChildB, TestBase)
#undef TEST_CLASS_RTTI

namespace {
int s_basePoolBeforeBind = -2;
}

int testBasePoolIndexBeforeBind() { return s_basePoolBeforeBind; }

void registerTestRttis() {
    InitRTTIOnStart<TestMode, TestMode>();
    InitRTTIOnStart<TestNode, Object>();
    InitRTTIOnStart<TestLeaf, TestNode>();
    InitRTTIOnStart<TestChildA, TestBase>();
    InitRTTIOnStart<TestChildB, TestBase>();
    s_basePoolBeforeBind = TestBase::getRTTIStatic()->getPoolIndex();
    InitRTTIOnStart<TestBase, Object>();
}

void EngineTest::SetUp() {
    RTTIManager::setAppRegistrationLists(&registerTestRttis, extraRegistrations());
    m_manager = new QuorerManager();
    m_manager->init();
    m_quorer = m_manager->createQuorer();
    m_quorer->m_memoryManagerEnabled = pooled();
    m_setter = new QuorerSetter(m_quorer);
    m_quorer->init();
}

void EngineTest::TearDown() {
    delete m_setter;
    m_manager->destroyQuorer(m_quorer);
    delete m_manager;
    RTTIManager::setAppRegistrationLists(nullptr, nullptr);
}

}  // namespace calv_testing
