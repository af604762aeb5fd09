// The general-effect feature as package scripts see it.

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

#include "effect/Features/GeneralEffect/GeneralEffectFeature.h"
#include "effect/Features/GeneralEffect/GeneralEffectFilter.h"
#include "effect/Features/GeneralEffect/GrabFrameFilter.h"
#include "effect/Features/GeneralEffect/LuaBrush2dParam.h"
#include "effect/base/FeatureRegisterConfig.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"
#include "effect/effect_framework/luasystem/tests/LuaTestSupport.h"

namespace {

using calv_lua_test::run;
using namespace VQE;

class GeneralEffectFeatureScript : public calv_lua_test::LuaStateTest<> {
protected:
    static void SetUpTestSuite() { FeatureRegisterConfig::registerFeatures(); }

    void SetUp() override {
        LuaStateTest::SetUp();
        auto* filter = new GeneralEffectFilter();
        auto* config = new vqe_general_effect_st();
        auto p = std::make_shared<vqe_general_effect_info_st>();
        p->name = "blur";
        auto u = std::make_shared<vqe_general_effect_float_st>();
        u->name = "uAmount";
        u->type = GENERAL_UNIFORM_FLOAT;
        u->data = {0.f};
        p->uniforms = {u};
        config->passes = {p};
        filter->setParam(config);
        m_shader.attachProtocol(filter);
        m_filter = filter;
        m_grab = new GrabFrameFilter();
        m_grabFeature.attachProtocol(m_grab);
        script::pushBaseLuaObject(L, &m_shader);
        lua_setglobal(L, "shader");
        script::pushBaseLuaObject(L, &m_grabFeature);
        lua_setglobal(L, "grab");
    }

    GeneralEffectFeature m_shader;
    GeneralEffectFeature m_grabFeature;
    GeneralEffectFilter* m_filter = nullptr;
    GrabFrameFilter* m_grab = nullptr;
};

TEST_F(GeneralEffectFeatureScript, ScriptsReachUniformsAndCommands) {
    EXPECT_EQ(run(L, "return tostring(shader:setUniformFloat('blur', 1, 'uAmount', 0.75))"), "true");
    float v = 0.f;
    ASSERT_TRUE(m_filter->getUniformFloat("blur", 1, "uAmount", v));
    EXPECT_FLOAT_EQ(v, 0.75f);
    EXPECT_EQ(run(L, "local ok, v = shader:getUniformFloat('blur', 1, 'uAmount') return tostring(ok) .. ' ' .. v"),
              "true 0.75");
    EXPECT_EQ(run(L, "return tostring(shader:setUniformFloat('blur', 1, 'uNone', 1))"), "false");

    EXPECT_EQ(run(L, "return tostring(grab:pushCommandGrab('g', 0, 0, 1, 1, 0.5, 0.5, '', 1))"), "true");
    EXPECT_EQ(m_grab->pendingCommandCount(), 1u);
    EXPECT_EQ(run(L, "return tostring(shader:pushCommandGrabSegMaskInfo('t', 'g', 1))"), "false");

    EXPECT_EQ(run(L, "return shader:setIntensity('blur/frag/uAmount', 0.25)"), "0");
    EXPECT_EQ(run(L, "local r, v = shader:getIntensity('blur/frag/uAmount') return r .. ' ' .. v"), "0 0.25");
    EXPECT_EQ(run(L, "return shader:setIntensity('uAmount', 0.5)"), "-1");
    EXPECT_EQ(run(L, "return shader:pushCommandGrabCPUAlgorithm({a = 'b'})"), "1");
    EXPECT_EQ(run(L, "return tostring(shader:getBrush2DIncBBox())"), "false");
    EXPECT_EQ(run(L, "return grab:getPixelColor(10, 7).x"), "0");
    EXPECT_EQ(run(L, "return tostring(Calvorine.GeneralEffectFeature() ~= nil)"), "true");
}

TEST_F(GeneralEffectFeatureScript, WrongArgumentsRaiseTheBindingErrors) {
    struct Case {
        const char* code;
        const char* fragment;
    } cases[] = {
        {"shader:setUniformFloat('blur', 1, 'uAmount')", "expected 5..5 args, got 4"},
        {"grab:pushCommandGrab('g', 0, 0, 1, 1, 0.5, 0.5, '')", "expected 10..10 args, got 9"},
        {"shader:setUniformFloat('blur', 1, 'uAmount', 'x')", "(arg 5), expected 'float' got"},
        {"shader:setIntensity(3, 0.5)", "(arg 2), expected"},
        {"shader:pushRefHistogram(0.5, 300)", "(arg 3)"},
    };
    for (const Case& c : cases) {
        const std::string out = run(L, c.code);
        EXPECT_EQ(out.rfind("<error", 0), 0u) << c.code;
        EXPECT_NE(out.find(c.fragment), std::string::npos) << c.code << " -> " << out;
    }
}

TEST_F(GeneralEffectFeatureScript, TableFormsOfDrawData) {
    // Nil tables: false, no call.
    EXPECT_EQ(run(L, "return tostring(shader:setLuaRenderObject('blur', 4, nil, 3, {}, 2, {}))"), "false");
    EXPECT_EQ(run(L, "return tostring(shader:setLuaRenderObjectByVertexVec2('blur', 4, {}, 3, {0, 0}, 2, {0}))"),
              "false");
    // A uv step of 0 would divide by zero: refused.
    EXPECT_EQ(run(L, "return tostring(shader:setLuaRenderObjectByVertexVec2('blur', 4, {Calvorine.Vec2(0, 0)}, 3, "
                     "{0, 0}, 0, {0}))"),
              "false");
    EXPECT_EQ(run(L, "return tostring(shader:setLuaAttributeData('blur', 'aWeight', nil))"), "false");
}

TEST_F(GeneralEffectFeatureScript, BrushParameterHolderWritesOneFieldEachAndMarksAllOnRequest) {
    ASSERT_EQ(run(L, "p = Calvorine.LuaBrush2dParam() "
                     "p:setStrokeSize(-3) p:setStrokeStep(4) p:setFeatherSize(-1) p:setSpeedInfluence(0.5) "
                     "p:setNoiseInfluence(-2) p:setBrushType(-2) p:setCurveType(1) p:setOrient(-1.5) "
                     "p:setUseOrientation(true) p:setBrushColor(0.25, -1, 1, 0.5)"),
              "nil");
    auto* p = calv_lua_test::globalObject<LuaBrush2dParam>(L, "p");
    ASSERT_NE(p, nullptr);
    const vqe_brush2d_param_st& r = p->record;
    EXPECT_EQ(r.validMask, 0u);
    EXPECT_EQ(r.strokeSize, 0.0f);
    EXPECT_EQ(r.strokeStep, 4.0f);
    EXPECT_EQ(r.featherSize, 0.0f);
    EXPECT_EQ(r.speedInfluence, 0.5f);
    EXPECT_EQ(r.noiseInfluence, 0.0f);
    EXPECT_EQ(r.brushType, 0);
    EXPECT_EQ(r.curveType, 1);
    EXPECT_EQ(r.orient, -1.5f);  // any angle
    EXPECT_TRUE(r.useOrientation);
    EXPECT_EQ(r.colour[0], 0.25f);
    EXPECT_EQ(r.colour[1], 0.0f);
    EXPECT_EQ(r.colour[3], 0.5f);
    EXPECT_EQ(r.samplerPath, nullptr);
    EXPECT_EQ(run(L, "return tostring(rawequal(p:getAllParams(), p))"), "true");
    EXPECT_EQ(p->record.validMask, 2047u);
    // A wrong argument is a script error, not a stored value.
    EXPECT_NE(run(L, "p:setStrokeSize('big')").find("<error"), std::string::npos);
    EXPECT_NE(run(L, "p:setBrushColor(1, 1)").find("<error"), std::string::npos);
    // Without brush passes the feature's brush methods answer false.
    EXPECT_EQ(run(L, "return tostring(shader:setBrush2DParameters('', p))"), "false");
    EXPECT_EQ(run(L, "return tostring(shader:getBrush2DIncBBox())"), "false");
}

}  // namespace
