// The music video as a template's package scripts see it: the controller
// reached from the effect manager, its filter, beats and record item, the
// filter's input textures after a real load and seek of the example
// template, and a filter a script makes for itself.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <memory>
#include <string>
#include <vector>

#include "effect/Features/MusicVideo/VQEMVController.h"
#include "effect/Features/MusicVideo/filter/VQEMVFilter.h"
#include "effect/Features/MusicVideo/tests/MVTestSupport.h"
#include "effect/base/EffectABConfig.h"
#include "effect/base/EffectManager.h"
#include "effect/base/FeatureRegisterConfig.h"
#include "effect/base/tests/EffectManagerTestSupport.h"
#include "effect/effect_framework/luasystem/LuaScriptsMgr.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"
#include "effect/effect_framework/luasystem/tests/LuaTestSupport.h"
#include "render_core/core/Texture.h"

namespace {

using calv_lua_test::globalObject;
using calv_lua_test::run;
using VQE::VQEMVController;

// A whole effect manager with the example template's material and a script
// state that sees the manager as `effect`.
class GlMVScript : public em_test::GlEffectManagerFixture {
protected:
    void SetUp() override {
        em_test::GlEffectManagerFixture::SetUp();
        VQE::FeatureRegisterConfig::registerFeatures();
        second = makeTarget(W, H);
        scripts = std::make_unique<LuaScriptsMgr>();
        ASSERT_TRUE(scripts->Init());
        L = scripts->getState();
        VQE::script::pushBaseLuaObject(L, manager.get());
        lua_setglobal(L, "effect");
        inputs = {{1, src.texture, int(W), int(H)}, {2, second.texture, int(W), int(H)}};
    }
    void TearDown() override {
        scripts.reset();
        manager.reset();
        destroyTarget(second);
        VQE::EffectABConfig::resetForTesting();
        em_test::GlEffectManagerFixture::TearDown();
    }
    int loadAndSeek(double t) {
        VQEMVController* c = manager->getMVController();
        c->setLoadResourceTimeoutUs(2000000);
        const std::string path = mv_test::exampleTemplate();
        const int r = c->setTemplatePathAndResources(path.c_str(), material.data(), int(material.size()));
        return r ? r : c->seekMV(t, inputs.data(), int(inputs.size()), dst.texture);
    }

    const std::vector<vqe_mv_resource_base_info_st> material = {
        {const_cast<char*>("/app/1.png"), const_cast<char*>("img"), 0},
        {const_cast<char*>("/app/2.png"), const_cast<char*>("img"), 0}};
    Target second;
    std::vector<vqe_mv_input_resource_st> inputs;
    std::unique_ptr<LuaScriptsMgr> scripts;
    lua_State* L = nullptr;
};

TEST_F(GlMVScript, TheControllerIsTheManagersOwnAndLentToTheScript) {
    ASSERT_EQ(run(L, "mv = effect:getMVController(); mv2 = effect:getMVController(); "
                     "return tostring(mv):match('^%S+')"),
              "VQEMVController");
    VQEMVController* controller = manager->getMVController();
    EXPECT_EQ(globalObject<VQEMVController>(L, "mv"), controller);
    EXPECT_EQ(globalObject<VQEMVController>(L, "mv2"), controller);
    ASSERT_EQ(run(L, "filter = mv:getMVFilter(); return tostring(filter):match('^%S+')"), "VQEMVFilter");
    EXPECT_EQ(globalObject<VQE::VQEMVFilter>(L, "filter"), controller->getMVFilter());
    // Letting go of the lent objects leaves them to their owner.
    run(L, "mv, mv2, filter = nil, nil, nil; collectgarbage()");
    EXPECT_EQ(manager->getMVController(), controller);
    EXPECT_NE(controller->getMVFilter(), nullptr);
}

TEST_F(GlMVScript, BeatsExtraParamAndArgumentErrors) {
    run(L, "mv = effect:getMVController()");
    EXPECT_EQ(run(L, "return mv:getBeatNum()"), "0");
    EXPECT_EQ(run(L, "return #mv:getBeatTimes() + #mv:getBeatValues()"), "0");
    const float times[] = {0.5f, 1.f, 1.25f};
    const int values[] = {1, 2, 3};
    manager->getMVController()->setMVBeatParam(times, values, 3);
    const std::pair<const char*, const char*> cases[] = {
        {"return mv:getBeatNum()", "3"},
        {"return table.concat(mv:getBeatTimes(), ',')", "0.5,1,1.25"},
        {"return table.concat(mv:getBeatValues(), ',')", "1,2,3"},
        // The script's copy is its own.
        {"local t = mv:getBeatTimes(); t[1] = 9; return mv:getBeatTimes()[1]", "0.5"},
        {"return mv:setMVExtraParam('{\"a\": 1}')", "nil"},
        {"return mv:getMVRecordParamItem()", ""},
    };
    for (const auto& [code, expected] : cases) EXPECT_EQ(run(L, code), expected) << code;
    for (const char* bad : {"return mv:setMVExtraParam(3)", "return mv:setMVExtraParam()", "return mv.getBeatNum(nil)",
                            "return mv:getMVFilter(1)", "return mv:getMVFilter():getInputTexture('x')"})
        EXPECT_EQ(run(L, bad).rfind("<error: ", 0), 0u) << bad;
}

TEST_F(GlMVScript, InputTexturesAndRecordItemAfterASeek) {
    VQEMVController* controller = manager->getMVController();
    controller->setMVRecordParam(R"([{"event": "r", "ts": {"start": 0, "end": 4}, "content": {"x": 2}}])");
    ASSERT_EQ(loadAndSeek(1.0), 0);
    run(L, "mv = effect:getMVController(); filter = mv:getMVFilter(); t1 = filter:getInputTexture(1)");
    VRC::Texture* expected = controller->getMultiInputTexture(1);
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(globalObject<VRC::Texture>(L, "t1"), expected);
    EXPECT_EQ(run(L, "return t1:getWidth() .. 'x' .. t1:getHeight()"),
              std::to_string(W) + "x" + std::to_string(H));
    EXPECT_EQ(run(L, "return filter:getInputTexture(99)"), "nil");
    EXPECT_EQ(run(L, "return mv:getMVRecordParamItem()"), controller->getMVRecordParamItem());
    EXPECT_NE(controller->getMVRecordParamItem(), "");
    // Dropping the script's reference leaves the texture to the filter.
    run(L, "t1 = nil; collectgarbage()");
    EXPECT_EQ(controller->getMultiInputTexture(1), expected);
}

TEST_F(GlMVScript, AScriptMadeFilterHasNoInputsAndGoesWithTheScript) {
    const std::pair<const char*, const char*> cases[] = {
        {"own = Calvorine.VQEMVFilter(); return tostring(own):match('^%S+')", "VQEMVFilter"},
        {"return own:getInputTexture(1)", "nil"},
        {"own = nil; collectgarbage(); return 1", "1"},
        {"return Calvorine.VQEMVFilter(1)", "<error: "},
    };
    for (const auto& [code, expected] : cases) EXPECT_EQ(run(L, code).substr(0, std::string(expected).size()), expected)
        << code;
    // The controller is not a class a script can make.
    EXPECT_EQ(run(L, "return Calvorine.VQEMVController()").rfind("<error: ", 0), 0u);
}

}  // namespace
