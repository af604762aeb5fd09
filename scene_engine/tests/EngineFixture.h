#pragma once
// An engine manager, one engine instance current on the test thread, and
// small reflected classes registered through the effect layer's list hook.

#include <gtest/gtest.h>

#include "foundation/Math/Vector3f.h"
#include "foundation/Thread/SharePtr.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ProxyPrimitive.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerSetter.h"

namespace calv_testing {

using namespace LustrinEngine;

enum TestMode { TEST_MODE_OFF = 0, TEST_MODE_4X = 1 };
RTTI* _RTTIOf(const TestMode*);

// A node with object references, numbers, a read-only value, a position
// held through a proxy, and a method.
class TestNode : public Object {
    LTG_DECLARE_RTTI(TestNode)
public:
    TestNode();

    TestNode* getChild() const { return m_child.get(); }
    void setChild(TestNode* c) { m_child = c; }
    TestNode* getOther() const { return m_other.get(); }
    void setOther(TestNode* c) { m_other = c; }
    int getValue() const { return m_value; }
    void setValue(int v) { m_value = v; }
    int getSerialOnly() const { return m_serialOnly; }
    void setSerialOnly(int v) { m_serialOnly = v; }
    int getReadOnly() const { return m_readOnly; }
    const Vector3f& getPosition() const { return m_position; }
    void setPosition(const Vector3f& p) {
        m_position = p;
        ++m_positionSets;
    }
    TestMode getMode() const { return m_mode; }
    void setMode(TestMode m) { m_mode = m; }
    int add(int a, int b) { return a + b; }
    int firstDup() const { return 1; }
    int secondDup() const { return 2; }

    SharePtr<TestNode> m_child;
    SharePtr<TestNode> m_other;
    int m_value = 0;
    int m_serialOnly = 0;
    int m_readOnly = 5;
    Vector3f m_position;
    int m_positionSets = 0;
    TestMode m_mode = TEST_MODE_OFF;
    SharePtr<ProxyVector3f> m_positionProxy;

    static int s_liveCount;

protected:
    ~TestNode() override;
};

// Derived class re-binding "value".
class TestLeaf : public TestNode {
    LTG_DECLARE_RTTI(TestLeaf)
public:
    int getLeafValue() const { return m_value * 10; }
    void setLeafValue(int v) { m_value = v / 10; }
};

// Registered before their base, to check the registration order rules.
class TestBase : public Object {
    LTG_DECLARE_RTTI(TestBase)
};
class TestChildA : public TestBase {
    LTG_DECLARE_RTTI(TestChildA)
};
class TestChildB : public TestBase {
    LTG_DECLARE_RTTI(TestChildB)
};

// The test list, installed as the effect layer's list.
void registerTestRttis();
// Pool index of TestBase as seen right after TestChildA and TestChildB were
// registered (before its own registrar ran).
int testBasePoolIndexBeforeBind();

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Whether the instance serves objects from its pools.
    virtual bool pooled() const { return true; }
    // A further registration list run after the test list (null for none).
    virtual RTTIManager::RegistrationList extraRegistrations() const { return nullptr; }

    ObjectManager* objects() const { return m_quorer->getObjectManager(); }
    template <class T>
    T* create() {
        return static_cast<T*>(objects()->createObject(T::getRTTIStatic()->getName(), 0));
    }

    QuorerManager* m_manager = nullptr;
    Quorer* m_quorer = nullptr;
    QuorerSetter* m_setter = nullptr;
};

}  // namespace calv_testing
