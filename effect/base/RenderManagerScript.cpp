// The render manager as package scripts see it: the class "RenderManager"
// (a few chain flags and the terminal feature) and castRenderManager, which
// types a render interface as the render manager.
#include "effect/base/RenderManagerScript.h"

#include <mutex>
#include <string>

#include "effect/base/RenderManager.h"
#include "effect/base/VQEBaseFeature.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"

namespace VQE {

namespace {

RenderManager* self(lua_State* L, int min, int max) {
    if (!script::checkArgCount(L, min, max)) return nullptr;
    return script::getSelf<RenderManager>(L, 1);
}

int setShouldRebuildChain(lua_State* L) {
    RenderManager* rm = self(L, 2, 2);
    bool on = false;
    if (!rm || !script::ScriptValue<bool>::get(L, 2, on)) return script::raiseError(L);
    rm->setShouldRebuildChain(on);
    return 0;
}

int setShouldRebuildChainActive(lua_State* L) {
    RenderManager* rm = self(L, 2, 2);
    bool on = false;
    if (!rm || !script::ScriptValue<bool>::get(L, 2, on)) return script::raiseError(L);
    rm->setShouldRebuildChainActive(on);
    return 0;
}

int setEnableBuildInItems(lua_State* L) {
    RenderManager* rm = self(L, 3, 3);
    bool on = false;
    if (!rm) return script::raiseError(L);
    if (lua_type(L, 2) != LUA_TSTRING) {
        script::pushArgError(L, 2, "std::string const &");
        return script::raiseError(L);
    }
    if (!script::ScriptValue<bool>::get(L, 3, on)) return script::raiseError(L);
    {
        const std::string type = lua_tostring(L, 2);
        rm->setEnableBuildInItems(type, on);
    }
    return 0;
}

int isShouldRebuildChain(lua_State* L) {
    RenderManager* rm = self(L, 1, 1);
    if (!rm) return script::raiseError(L);
    lua_pushboolean(L, rm->isShouldRebuildChain() ? 1 : 0);
    return 1;
}

int isShouldRebuildChainActive(lua_State* L) {
    RenderManager* rm = self(L, 1, 1);
    if (!rm) return script::raiseError(L);
    lua_pushboolean(L, rm->isEffectChanged() ? 1 : 0);
    return 1;
}

int checkFeatureStatusisSuccess(lua_State* L) {
    RenderManager* rm = self(L, 1, 1);
    if (!rm) return script::raiseError(L);
    lua_pushboolean(L, rm->checkFeatureStatusisSuccess() ? 1 : 0);
    return 1;
}

int getTerminalFeature(lua_State* L) {
    RenderManager* rm = self(L, 1, 1);
    if (!rm) return script::raiseError(L);
    if (VQEBaseFeature* feature = rm->getTerminalFeature())
        script::pushBaseLuaObject(L, feature);
    else
        lua_pushnil(L);
    return 1;
}

// castRenderManager (render interface) -> the same object as a render manager,
// or nil.
int castRenderManager(lua_State* L) {
    if (!script::checkArgCount(L, 1, 1)) return script::raiseError(L);
    RenderInterface* object = nullptr;
    if (!script::getObjectArg<RenderInterface>(L, 1, object)) return script::raiseError(L);
    auto* rm = dynamic_cast<RenderManager*>(object);
    if (rm)
        script::pushInstance(L, script::scriptClassOf<RenderManager>(), rm, false);
    else
        lua_pushnil(L);
    return 1;
}

}  // namespace

void registerRenderManagerScriptClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        using script::ClassBuilder;
        ClassBuilder<RenderInterface>("VQE::RenderInterface", "RenderInterface").done();
        ClassBuilder<RenderManager>("VQE::RenderManager", "RenderManager")
            .base<RenderInterface>()
            .method("setShouldRebuildChain", setShouldRebuildChain)
            .method("setShouldRebuildChainActive", setShouldRebuildChainActive)
            .method("setEnableBuildInItems", setEnableBuildInItems)
            .method("isShouldRebuildChain", isShouldRebuildChain)
            .method("isShouldRebuildChainActive", isShouldRebuildChainActive)
            .method("checkFeatureStatusisSuccess", checkFeatureStatusisSuccess)
            .method("getTerminalFeature", getTerminalFeature)
            .done();
        script::ScriptModule::instance().addFunction("castRenderManager", castRenderManager);
    });
}

void pushRenderInterface(lua_State* L, RenderInterface* object) {
    script::pushInstance(L, script::scriptClassOf<RenderInterface>(), object, false);
}

}  // namespace VQE
