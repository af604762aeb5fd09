// The script class "MultiViewLuaFilter": a package script changes the grid
// and restores it; bad arguments raise script errors.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

#include "effect/Features/Mix/MixFilterColRow.h"
#include "effect/Features/Mix/MixParser.h"
#include "effect/Features/MultiView/MultiViewLuaFilter.h"
#include "effect/Features/MultiView/MultiViewParser.h"
#include "effect/base/EffectScriptInfos.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"
#include "effect/effect_framework/luasystem/tests/LuaTestSupport.h"
#include "render_core/core/CBundle.h"

namespace {

class MultiViewScript : public calv_lua_test::LuaStateTest<> {
protected:
    static void SetUpTestSuite() {
        VQE::registerEffectScriptClasses();
        VQE::MultiViewLuaFilter::registerScriptClass();
    }
};

TEST_F(MultiViewScript, ScriptsChangeAndRestoreTheGrid) {
    VQE::MultiViewLuaFilter filter;
    filter.setParam(new VQE::vqe_filter_multi_view_st());
    VQE::MixFilterColRow mix;
    auto* grid = new VQE::vqe_mix_colrow_st();
    grid->columns = 2;
    grid->rows = 2;
    mix.setParam(grid);
    filter.addProtocolInstance("Mix_grid", &mix);
    VRC::CBundle bundle;
    filter.draw(bundle);
    VQE::script::pushInstance(L, VQE::script::scriptClassOf<VQE::MultiViewLuaFilter>(), &filter, false);
    lua_setglobal(L, "mv");
    struct Case {
        const char* code;
        const char* expected;
    };
    const Case cases[] = {
        {"return tostring(mv.isInit)", "true"},
        {"mv:setColRow(3, 1) return 'ok'", "ok"},
        {"mv.lastAction = 4 return mv.lastAction", "4"},
        {"return tostring(mv:handleTimerEvent())", "true"},
        {"return select(2, pcall(function() mv:setColRow('x', 1) end)) ~= nil", "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(calv_lua_test::run(L, c.code), c.expected);
    }
    EXPECT_EQ(dynamic_cast<VQE::vqe_mix_colrow_st*>(mix.getParam())->columns, 3);
    EXPECT_EQ(filter.lastAction, 4);
    EXPECT_EQ(calv_lua_test::run(L, "mv:active(true) return 'ok'"), "ok");
    EXPECT_EQ(dynamic_cast<VQE::vqe_mix_colrow_st*>(mix.getParam())->columns, 2);
}

}  // namespace
