// Script class "MattingFeature" of the "Calvorine" module: the matting
// feature's keyed parameters and line-sequence clips for package scripts.
// Arguments are checked before anything runs (the wrappers raise script
// errors by long jump).

#include "effect/Features/Matting/MattingFeature.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"
#include "effect/effect_framework/protocol/VQEProtocol.h"

namespace VQE {

namespace {

using namespace script;

MattingFeature* selfWithArgs(lua_State* L, int minArgs, int maxArgs) {
    if (!checkArgCount(L, minArgs, maxArgs)) return nullptr;
    return getSelf<MattingFeature>(L, 1);
}

int bind_registerFeature(lua_State*) {
    MattingFeature::registerFeature();
    return 0;
}

// Scripts cannot hand over a configuration object: always -1.
int bind_initWithConfig(lua_State* L) {
    MattingFeature* self = selfWithArgs(L, 1, 2);
    if (!self) return raiseError(L);
    lua_pushnumber(L, self->initWithConfig(nullptr));
    return 1;
}

int bind_getRenderProtocol(lua_State* L) {
    MattingFeature* self = selfWithArgs(L, 1, 1);
    if (!self) return raiseError(L);
    pushBaseLuaObject(L, self->getRenderProtocol());
    return 1;
}

// setIntensity(value) or setIntensity(key, value).
int bind_setIntensity(lua_State* L) {
    float value = 0.f;
    MattingFeature* self = selfWithArgs(L, 2, 3);
    if (!self) return raiseError(L);
    if (lua_gettop(L) == 2) {
        if (!ScriptValue<float>::get(L, 2, value)) return raiseError(L);
        lua_pushnumber(L, self->setIntensity(value));
        return 1;
    }
    if (lua_type(L, 2) != LUA_TSTRING) {
        pushArgError(L, 2, "std::string");
        return raiseError(L);
    }
    if (!ScriptValue<float>::get(L, 3, value)) return raiseError(L);
    int result = 0;
    {
        size_t size = 0;
        const char* text = lua_tolstring(L, 2, &size);
        const std::string key(text, size);
        result = self->setIntensity(key, value);
    }
    lua_pushnumber(L, result);
    return 1;
}

int bind_playClip(lua_State* L) {
    int clip = 0, loops = 0;
    MattingFeature* self = selfWithArgs(L, 3, 3);
    if (!self || !ScriptValue<int>::get(L, 2, clip) || !ScriptValue<int>::get(L, 3, loops)) return raiseError(L);
    self->playClip(clip, loops);
    return 0;
}

int bind_resetClip(lua_State* L) {
    MattingFeature* self = selfWithArgs(L, 1, 1);
    if (!self) return raiseError(L);
    self->resetClip();
    return 0;
}

}  // namespace

void MattingFeature::registerScriptClass() {
    ClassBuilder<MattingFeature>("VQE::MattingFeature", "MattingFeature")
        .constructor()
        .base<VQEBaseFeature>()
        .method("registerFeature", bind_registerFeature)
        .method("initWithConfig", bind_initWithConfig)
        .method("getRenderProtocol", bind_getRenderProtocol)
        .method("setIntensity", bind_setIntensity)
        .method("playClip", bind_playClip)
        .method("resetClip", bind_resetClip)
        .done();
}

}  // namespace VQE
