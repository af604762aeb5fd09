#include "scene_engine/tests/ScriptHostFixture.h"

#include "scene_engine/Runtime/Engine/Foundation/Rtti/InitRTTIOnStart.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"

namespace calv_testing {

class ScriptProbeRTTI : public RTTIType<ScriptProbe, Object, ScriptProbeRTTI> {
public:
    ScriptProbeRTTI() : RTTIType(Name("ScriptProbe"), Name("calv_testing::ScriptProbe")) { m_kind = RTTI_KIND_CLASS; }
    void bind() override {
        registerPool(int(sizeof(ScriptProbe)), 32);
        Property::bind("count", &ScriptProbe::getCount, &ScriptProbe::setCount, 7);
        Property::bind("speed", &ScriptProbe::getSpeed, &ScriptProbe::setSpeed, 7);
        Property::bind("on", &ScriptProbe::getOn, &ScriptProbe::setOn, 7);
        Property::bind("label", &ScriptProbe::getLabel, &ScriptProbe::setLabel, 7);
        Property::bind("position", &ScriptProbe::getPosition, &ScriptProbe::setPosition, 7);
        Property::bind("mode", &ScriptProbe::getMode, &ScriptProbe::setMode, 7);
        Property::bind("child", &ScriptProbe::getChild, &ScriptProbe::setChild, 7);
        Property::bind("owner", &ScriptProbe::getOwner, &ScriptProbe::setOwner, 16 | 1);
        Property::bind("positionProxy", &ScriptProbe::getPositionProxy, nullptr, 0);
        Property::bind("size", &ScriptProbe::getSize, &ScriptProbe::setSize, 7);
        Property::bind("sizeProxy", &ScriptProbe::getSizeProxy, nullptr, 0);
        Method::bind(Method::sig("combine", "a", "b", "c"), &ScriptProbe::combine, Variant(7));
        Method::bind(Method::sig("setVisible", "on"), &ScriptProbe::setVisible);
    }
    Variant createInstance() override { return createPooledInstance<ScriptProbe>(this); }
};
LTG_IMPLEMENT_RTTI(ScriptProbe, ScriptProbeRTTI, "ScriptProbe")

ScriptProbe::ScriptProbe() {
    m_positionProxy = new ProxyVector3f(this, "position", &m_position);
    m_sizeProxy = new ProxyVector2f(this, "size", &m_size);
}

class FakeComputePipelineRTTI : public RTTIType<FakeComputePipeline, Object, FakeComputePipelineRTTI> {
public:
    FakeComputePipelineRTTI()
        : RTTIType(Name("LTGComputePipeline"), Name("calv_testing::FakeComputePipeline")) {
        m_kind = RTTI_KIND_CLASS;
    }
    void bind() override {
        registerPool(int(sizeof(FakeComputePipeline)), 32);
        Method::bind(Method::sig("compile", "src"), &FakeComputePipeline::compile);
        Method::bind(Method::sig("newEntity"), &FakeComputePipeline::newEntity);
    }
    Variant createInstance() override { return createPooledInstance<FakeComputePipeline>(this); }
};
LTG_IMPLEMENT_RTTI(FakeComputePipeline, FakeComputePipelineRTTI, "LTGComputePipeline")

ScriptProbe* FakeComputePipeline::newEntity() {
    Quorer* q = Quorer::current();
    return q ? static_cast<ScriptProbe*>(q->getObjectManager()->createObject(Name("ScriptProbe"), 0)) : nullptr;
}

void registerScriptHostTestRttis() {
    InitRTTIOnStart<ScriptProbe, Object>();
    InitRTTIOnStart<FakeComputePipeline, Object>();
}

std::string scriptPackageDir() {
    return std::string(CALV_SOURCE_DIR) + "/scene_engine/tests/data/script_host/0123456789abcdef0123456789abcdef_pkg/";
}

void ScriptHostTest::SetUp() {
    EngineTest::SetUp();
    m_host = new LuaManager();
    m_host->init();
    L = m_host->getState();
    ASSERT_NE(L, nullptr);
}

void ScriptHostTest::TearDown() {
    if (m_host.get()) m_host->deinit();
    m_host = nullptr;
    EngineTest::TearDown();
}

std::string ScriptHostTest::run(const std::string& code) {
    const int top = lua_gettop(L);
    std::string out;
    if (luaL_loadstring(L, code.c_str()) != 0 || VQE::LuaBudget::pcall(L, 0, 1, 0) != 0) {
        const char* text = lua_tostring(L, -1);
        out = std::string("<error: ") + (text ? text : "?") + ">";
    } else {
        out = lua_isnil(L, -1)       ? "nil"
              : lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false")
              : lua_tostring(L, -1)  ? lua_tostring(L, -1)
                                     : luaL_typename(L, -1);
    }
    lua_settop(L, top);
    return out;
}

}  // namespace calv_testing
