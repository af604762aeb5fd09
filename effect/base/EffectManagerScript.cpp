#include "effect/base/EffectManagerScript.h"

#include <mutex>
#include <string>

#include "effect/Features/GeneralEffect/SegMaskInfo.h"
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

}  // namespace

void registerEffectManagerScriptClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        script::ClassBuilder<EffectManager>("VQE::EffectManager", "EffectManager")
            .base<LuaEventBase>()
            .method("getRenderCacheSegMaskInfo", getRenderCacheSegMaskInfo)
            .done();
    });
}

}  // namespace VQE
