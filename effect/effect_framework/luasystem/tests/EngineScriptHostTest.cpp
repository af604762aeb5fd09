// The effect layer joined to the scene engine's script host: engine
// instances get the host with the effect's script modules, and an effect
// script manager borrows the interpreter of the current instance.
#include <gtest/gtest.h>
#include <lua.hpp>

#include "effect/effect_framework/luasystem/EngineScriptHost.h"
#include "effect/effect_framework/luasystem/LuaScriptsMgr.h"
#include "effect/effect_framework/luasystem/tests/LuaTestSupport.h"
#include "scene_engine/Runtime/Engine/Foundation/Lua/LTGLuaManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerSetter.h"

namespace {

using namespace LustrinEngine;

TEST(EngineScriptHost, EffectScriptsBorrowTheCurrentInstancesInterpreter) {
    VQE::registerEngineScriptHost();
    auto* manager = new QuorerManager();
    manager->init();
    Quorer* engine = manager->createQuorer();
    {
        QuorerSetter current(engine);
        engine->init();
        auto* host = dynamic_cast<LuaManager*>(engine->getScriptManager());
        ASSERT_NE(host, nullptr);
        lua_State* L = host->getState();
        // The effect's modules are open in the engine's sandboxed interpreter.
        EXPECT_EQ(calv_lua_test::run(L, "return type(Calvorine) .. type(cjson) .. type(Quor.Ease)"), "tabletabletable");
        EXPECT_EQ(calv_lua_test::run(L, "return io.popen == nil and debug == nil"), "true");
        {
            LuaScriptsMgr scripts;
            scripts.Init();
            EXPECT_TRUE(scripts.isBorrowed());
            EXPECT_EQ(scripts.getState(), L);
        }
        // Handing the state back released the instance's interpreter.
        EXPECT_EQ(host->getState(), nullptr);
    }
    // Without a current instance an effect script manager has its own state.
    LuaScriptsMgr own;
    own.Init();
    EXPECT_FALSE(own.isBorrowed());
    manager->destroyQuorer(engine);
    delete manager;
    ScriptManager::registerFactory(nullptr);
    LuaPlus::setLuaStateLender(LuaPlus::LuaStateLender());
    LuaManager::setLibraryOpener(nullptr);
}

}  // namespace
