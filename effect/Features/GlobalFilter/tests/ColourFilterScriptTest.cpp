// The colour filter feature as package scripts see it.

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

#include "effect/Features/GlobalFilter/VQEGlobalFeatureV2.h"
#include "effect/Features/GlobalFilter/tests/TestFrames.h"
#include "effect/effect_framework/luasystem/LuaScriptsMgr.h"
#include "effect/effect_framework/luasystem/tests/LuaTestSupport.h"

namespace {

using calv_lua_test::run;

class ColourFilterScript : public calv_lua_test::LuaStateTest<> {
protected:
    static void SetUpTestSuite() { VQE::VQEGlobalFeatureV2::registerFeature(); }
    void SetUp() override {
        LuaStateTest::SetUp();
        const std::string res = calv_test::colourFilterResources();
        run(L, "warm = '" + res + "warm/' mono = '" + res + "mono/' overlay = '" + res + "overlay/'");
    }
};

TEST_F(ColourFilterScript, RequestsThroughTheScriptClass) {
    struct Case {
        const char* code;
        const char* expected;
    };
    const Case cases[] = {
        {"f = Calvorine.VQEGlobalFeatureV2() return f:setOneColorFilter(warm)", "0"},
        {"return f:checkResExistOrLoaded()", "65792"},
        {"return tostring(f:getRenderProtocol())", nullptr},
        {"return f:getFeatureEnable()", "1"},
        {"return f:setIntensity('Filter_intensity', 0.5)", "0"},
        {"local r, v = f:getIntensity('Filter_intensity') return r .. ' ' .. v", "0 0.5"},
        {"local r, v = f:getIntensity('other') return r", "-47"},
        {"return f:setIntensity(0.25)", "0"},
        {"local r, v = f:getFilterIntensity(warm) return string.format('%d %.2f', r, v)", "0 0.90"},
        {"return f:setTwoColorFilter(warm, overlay, 0.5)", "0"},
        {"return f:setTwoColorFilter(warm, mono, 0.5, 0.3, 0.7)", "0"},
        {"return f:setOneColorFilterIntensityV3(mono, 0.4)", "0"},
        {"return f:setOneColorFilter(warm .. 'missing/')", "-1"},
        {"f:setActiveArea(0, 0.5, 0, 1) f:setFeatureActive(true) f:loadResource() return 'ok'", "ok"},
        {"return f:parseResourceforGestureControl(warm)", "0"},
        {"return tostring(f:getFirstLoadFilterPath() == warm)", "true"},
        {"return f:getFilterPathNum()", "0"},
        {"return f:setTwoColorFilter(1, 2, 0.5)", "-1"},  // no numbered folders
        {"return f:getFeatureViewPortWidth()", "0"},
    };
    for (const Case& c : cases) {
        const std::string out = run(L, c.code);
        if (c.expected) {
            EXPECT_EQ(out, c.expected) << c.code;
        } else {
            EXPECT_EQ(out.find("<error"), std::string::npos) << c.code << ": " << out;
        }
    }
}

TEST_F(ColourFilterScript, BadArgumentsAreScriptErrors) {
    run(L, "f = Calvorine.VQEGlobalFeatureV2()");
    for (const char* code : {"return f:setOneColorFilter(3)", "return f:setOneColorFilter()",
                             "return f:setTwoColorFilter(warm, 0.5)", "return f:setTwoColorFilter(warm, mono, 0.5, 1)",
                             "return f:setIntensity('Filter_intensity')", "return f.setOneColorFilter({}, warm)",
                             "return f:setActiveArea(0, 1, 0)"}) {
        EXPECT_EQ(run(L, code).rfind("<error: ", 0), 0u) << code;
    }
}

}  // namespace
