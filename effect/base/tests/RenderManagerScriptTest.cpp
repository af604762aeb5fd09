// The render manager's script class: a render interface cast to the render
// manager, its chain flags and its terminal feature, and refused arguments.
#include <gtest/gtest.h>

#include "effect/base/EffectScriptInfos.h"
#include "effect/base/RenderManager.h"
#include "effect/base/RenderManagerScript.h"
#include "effect/effect_framework/luasystem/tests/LuaTestSupport.h"

namespace {

using calv_lua_test::run;

class RenderManagerScript : public ::testing::Test {
protected:
    void SetUp() override {
        VQE::registerEffectScriptClasses();
        ASSERT_TRUE(scripts.Init());
        L = scripts.getState();
        VQE::pushRenderInterface(L, &rm);
        lua_setglobal(L, "ri");
    }
    VQE::RenderManager rm;
    LuaScriptsMgr scripts;
    lua_State* L = nullptr;
};

TEST_F(RenderManagerScript, CastRenderManagerReachesTheChainFlags) {
    EXPECT_EQ(run(L, "rm = Calvorine.castRenderManager(ri); return rm ~= nil"), "true");
    EXPECT_EQ(run(L, "rm:setShouldRebuildChain(false); return rm:isShouldRebuildChain()"), "false");
    EXPECT_FALSE(rm.isShouldRebuildChain());
    EXPECT_EQ(run(L, "rm:setShouldRebuildChain(true); return rm:isShouldRebuildChain()"), "true");
    EXPECT_TRUE(rm.isShouldRebuildChain());
    // Active rebuild marks the effect as changed, which is what the script reads back.
    EXPECT_EQ(run(L, "rm:setShouldRebuildChainActive(true); return rm:isShouldRebuildChainActive()"), "true");
    EXPECT_TRUE(rm.isShouldRebuildChainActive());
    EXPECT_EQ(run(L, "return rm:checkFeatureStatusisSuccess()"), "false");
    EXPECT_EQ(run(L, "rm:setEnableBuildInItems('Beauty', true); return 1"), "1");  // no record: nothing to change
    EXPECT_EQ(run(L, "return rm:getTerminalFeature()"), "nil");                    // not initialised
}

TEST_F(RenderManagerScript, TerminalFeatureOfAnInitialisedManager) {
    ASSERT_EQ(rm.init(static_cast<VQE::RenderManagerHost*>(nullptr), VRC::ER_GLES30), 0);
    EXPECT_EQ(run(L, "return Calvorine.castRenderManager(ri):getTerminalFeature() ~= nil"), "true");
}

TEST_F(RenderManagerScript, WrongArgumentsAreScriptErrors) {
    const char* cases[] = {
        "return Calvorine.castRenderManager(1)",
        "return Calvorine.castRenderManager()",
        "return Calvorine.castRenderManager(ri):setShouldRebuildChain(1)",
        "return Calvorine.castRenderManager(ri):setEnableBuildInItems(3, true)",
        "return Calvorine.castRenderManager(ri).isShouldRebuildChain(5)",
    };
    for (const char* code : cases) EXPECT_EQ(run(L, code).rfind("<error: ", 0), 0u) << code;
    EXPECT_EQ(run(L, "return Calvorine.castRenderManager(nil)"), "nil");
}

}  // namespace
