#include "effect/base/EffectManagerScript.h"

#include <mutex>
#include <string>

#include "effect/Features/GeneralEffect/SegMaskInfo.h"
#include "effect/Features/MusicVideo/VQEMVController.h"
#include "effect/base/EffectManager.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"
#include "render_core/core/Texture.h"

namespace VQE {

namespace {

// getRenderCacheSegMaskInfo (self, name) -> the segmentation-mask record the
// frame-grab filter keeps in the render cache under the name, or nil.  The
// script holds a reference, never a copy.
int getRenderCacheSegMaskInfo(lua_State* L) {
    if (!script::checkArgCount(L, 2, 2)) return script::raiseError(L);
    EffectManager* self = script::getSelf<EffectManager>(L, 1);
    if (!self) return script::raiseError(L);
    if (lua_type(L, 2) != LUA_TSTRING) {
        script::pushArgError(L, 2, "std::string const &");
        return script::raiseError(L);
    }
    SegMaskInfo* info = nullptr;
    {
        const std::string name = lua_tostring(L, 2);
        info = self->getRenderCacheSegMaskInfo(name);
    }
    script::pushShared(L, info);
    return 1;
}

// getMVController (self) -> the effect manager's music-video controller,
// made on the first call; lent to the script, the effect manager owns it.
int getMVController(lua_State* L) {
    if (!script::checkArgCount(L, 1, 1)) return script::raiseError(L);
    EffectManager* self = script::getSelf<EffectManager>(L, 1);
    if (!self) return script::raiseError(L);
    script::pushInstance(L, script::scriptClassOf<VQEMVController>(), self->getMVController(), false);
    return 1;
}

}  // namespace

void registerEffectManagerScriptClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        registerMVScriptClasses();
        script::ClassBuilder<EffectManager>("VQE::EffectManager", "EffectManager")
            .base<LuaEventBase>()
            .method("getRenderCacheSegMaskInfo", getRenderCacheSegMaskInfo)
            .method("getMVController", getMVController)
            .done();
    });
}

}  // namespace VQE
