#include "effect/effect_framework/luasystem/EngineScriptHost.h"

#include <mutex>

#include "effect/effect_framework/luasystem/LuaPlus.h"
#include "effect/effect_framework/luasystem/LuaScriptsMgr.h"
#include "scene_engine/Runtime/Engine/Foundation/Lua/LTGLuaManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"

namespace VQE {

namespace {

LustrinEngine::LuaManager* currentHost() {
    LustrinEngine::Quorer* q = LustrinEngine::Quorer::current();
    return q ? dynamic_cast<LustrinEngine::LuaManager*>(q->getScriptManager()) : nullptr;
}

lua_State* currentEngineState() {
    LustrinEngine::LuaManager* host = currentHost();
    return host ? host->getState() : nullptr;
}

void releaseEngineState() {
    if (LustrinEngine::LuaManager* host = currentHost()) host->deinit();
}

}  // namespace

void registerEngineScriptHost() {
    static std::once_flag once;
    std::call_once(once, [] {
        LustrinEngine::LuaManager::setLibraryOpener(&openCalvorineLuaLib);
        LustrinEngine::LuaManager::registerScriptHost();
        LuaPlus::LuaStateLender lender;
        lender.currentState = &currentEngineState;
        lender.release = &releaseEngineState;
        LuaPlus::setLuaStateLender(lender);
    });
}

}  // namespace VQE
