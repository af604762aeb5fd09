#include "effect/base/EffectScriptInfos.h"

#include <cstring>

#include "effect/base/RenderManagerScript.h"
#include "effect/base/VQEBaseFeature.h"
#include "effect/base/VQEEffect.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"

namespace VQE {

namespace {

int histogramGetValue(lua_State* L) {
    if (!script::checkArgCount(L, 2, 2)) return script::raiseError(L);
    LuaHistogramInfo* self = script::getSelf<LuaHistogramInfo>(L, 1);
    if (!self) return script::raiseError(L);
    int index = 0;
    if (!script::ScriptValue<int>::get(L, 2, index)) return script::raiseError(L);
    lua_pushnumber(L, index >= 0 && index < LuaHistogramInfo::kBins ? self->hueHistogram[index] : 0.0);
    return 1;
}

int histogramGetCount(lua_State* L) {
    if (!script::getSelf<LuaHistogramInfo>(L, 1)) return script::raiseError(L);
    lua_pushinteger(L, LuaHistogramInfo::kBins);
    return 1;
}

// addBaseFeature (self, tag, hook, enable) -> the feature hooked under that tag, or nil
int effectAddBaseFeature(lua_State* L) {
    bool hook = false, enable = false;
    if (!script::checkArgCount(L, 4, 4)) return script::raiseError(L);
    VQEEffect* self = script::getSelf<VQEEffect>(L, 1);
    if (!self) return script::raiseError(L);
    if (lua_type(L, 2) != LUA_TSTRING) {
        script::pushArgError(L, 2, "char const *");
        return script::raiseError(L);
    }
    if (!script::ScriptValue<bool>::get(L, 3, hook) || !script::ScriptValue<bool>::get(L, 4, enable))
        return script::raiseError(L);
    VQEBaseFeature* feature = nullptr;
    {
        std::string tag = lua_tostring(L, 2);
        feature = self->addBaseFeature(tag, hook, enable);
    }
    if (feature)
        script::pushBaseLuaObject(L, feature);
    else
        lua_pushnil(L);
    return 1;
}

}  // namespace

LuaPlus::LuaObject makeHistogramInfo(lua_State* L, const float (&bins)[LuaHistogramInfo::kBins]) {
    const script::ScriptClass* cls = script::scriptClassOf<LuaHistogramInfo>();
    if (!L || !cls) return LuaPlus::LuaObject();
    auto* info = new LuaHistogramInfo();
    std::memcpy(info->hueHistogram, bins, sizeof(info->hueHistogram));
    script::pushInstance(L, cls, info, true);
    LuaPlus::LuaObject object(L, -1);
    lua_pop(L, 1);
    return object;
}

void registerEffectScriptClasses() {
    using script::ClassBuilder;
    ClassBuilder<VQEBaseFeature>("VQE::VQEBaseFeature", "VQEBaseFeature").base<LuaEventBase>().done();
    ClassBuilder<VQEEffect>("VQE::VQEEffect", "VQEEffect")
        .base<LuaEventBase>()
        .method("addBaseFeature", effectAddBaseFeature)
        .done();
    ClassBuilder<LuaHistogramInfo>("VQE::LuaHistogramInfo", "LuaHistogramInfo")
        .base<BaseLuaObject>()
        .method("getValue", histogramGetValue)
        .method("getCount", histogramGetCount)
        .done();
    registerRenderManagerScriptClasses();
}

}  // namespace VQE
