#pragma once
// A real script host (LuaManager) on a current engine instance, the package
// fixture of tests/data/script_host, and a probe class with every kind of
// reflected property.

#include <lua.hpp>

#include <string>

#include "foundation/Lua/LuaBudget.h"
#include "foundation/Math/Vector2f.h"
#include "foundation/Math/Vector3f.h"
#include "scene_engine/Runtime/Engine/Foundation/Lua/LTGLuaManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ProxyPrimitive.h"
#include "scene_engine/tests/EngineFixture.h"

namespace calv_testing {

// Every property kind a script meets, a non-owning reference (flag 16), a
// value property offered through a proxy, and methods with defaults.
class ScriptProbe : public Object {
    LTG_DECLARE_RTTI(ScriptProbe)
public:
    ScriptProbe();

    int getCount() const { return m_count; }
    void setCount(int v) { m_count = v; }
    float getSpeed() const { return m_speed; }
    void setSpeed(float v) { m_speed = v; }
    bool getOn() const { return m_on; }
    void setOn(bool v) { m_on = v; }
    std::string getLabel() const { return m_label; }
    void setLabel(const std::string& v) { m_label = v; }
    const Vector3f& getPosition() const { return m_position; }
    void setPosition(const Vector3f& v) {
        m_position = v;
        ++m_positionSets;
    }
    TestMode getMode() const { return m_mode; }
    void setMode(TestMode v) { m_mode = v; }
    ScriptProbe* getChild() const { return m_child.get(); }
    void setChild(ScriptProbe* v) { m_child = v; }
    ScriptProbe* getOwner() const { return m_owner; }
    void setOwner(ScriptProbe* v) { m_owner = v; }
    ProxyVector3f* getPositionProxy() const { return m_positionProxy.get(); }
    const Vector2f& getSize() const { return m_size; }
    void setSize(const Vector2f& v) {
        m_size = v;
        ++m_sizeSets;
    }
    ProxyVector2f* getSizeProxy() const { return m_sizeProxy.get(); }
    // a + 10 b + 100 c; c defaults to 7.
    int combine(int a, int b, int c) { return a + 10 * b + 100 * c; }
    void setVisible(bool on) { m_visible = on; }
    bool isVisible() const { return m_visible; }

    int m_count = 0;
    float m_speed = 0;
    bool m_on = false;
    std::string m_label;
    Vector3f m_position;
    int m_positionSets = 0;
    TestMode m_mode = TEST_MODE_OFF;
    SharePtr<ScriptProbe> m_child;
    ScriptProbe* m_owner = nullptr;
    bool m_visible = true;
    SharePtr<ProxyVector3f> m_positionProxy;
    Vector2f m_size;
    int m_sizeSets = 0;
    SharePtr<ProxyVector2f> m_sizeProxy;

protected:
    ~ScriptProbe() override = default;
};

// Stands in for the compute pipeline class: compile accepts any source
// without "bad"; newEntity makes a probe.
class FakeComputePipeline : public Object {
    LTG_DECLARE_RTTI(FakeComputePipeline)
public:
    bool compile(const std::string& source) { return source.find("bad") == std::string::npos; }
    ScriptProbe* newEntity();

protected:
    ~FakeComputePipeline() override = default;
};

void registerScriptHostTestRttis();

// The fixture package (its folder name begins with 32 hexadecimal digits).
std::string scriptPackageDir();

class ScriptHostTest : public EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;
    RTTIManager::RegistrationList extraRegistrations() const override { return &registerScriptHostTestRttis; }

    // Runs a snippet in the host's interpreter; its first result as text
    // ("nil", "true", the string or number, the type name), or
    // "<error: ...>"; the stack is left as it was.
    std::string run(const std::string& code);
    std::string script(const char* name) const { return scriptPackageDir() + "scripts/" + name; }

    SharePtr<LuaManager> m_host;
    lua_State* L = nullptr;
};

}  // namespace calv_testing
