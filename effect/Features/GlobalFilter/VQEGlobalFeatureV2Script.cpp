// Script class "VQEGlobalFeatureV2" of the "Calvorine" module: the colour
// filter feature's requests for package scripts.  Arguments are checked
// before anything is built (the wrappers raise script errors by long jump).

#include "effect/Features/GlobalFilter/VQEGlobalFeatureV2.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"
#include "effect/effect_framework/protocol/VQEProtocol.h"

namespace VQE {

namespace {

using namespace script;

bool isStringArg(lua_State* L, int idx) {
    if (lua_type(L, idx) == LUA_TSTRING) return true;
    pushArgError(L, idx, "std::string const &");
    return false;
}

std::string stringArg(lua_State* L, int idx) {
    size_t size = 0;
    const char* text = lua_tolstring(L, idx, &size);
    return std::string(text, size);
}

VQEGlobalFeatureV2* selfWithArgs(lua_State* L, int minArgs, int maxArgs) {
    if (!checkArgCount(L, minArgs, maxArgs)) return nullptr;
    return getSelf<VQEGlobalFeatureV2>(L, 1);
}

int bind_checkResExistOrLoaded(lua_State* L) {
    VQEGlobalFeatureV2* self = selfWithArgs(L, 1, 1);
    if (!self) return raiseError(L);
    lua_pushnumber(L, self->checkResExistOrLoaded());
    return 1;
}

int bind_getRenderProtocol(lua_State* L) {
    VQEGlobalFeatureV2* self = selfWithArgs(L, 1, 1);
    if (!self) return raiseError(L);
    pushBaseLuaObject(L, self->getRenderProtocol());
    return 1;
}

// One string argument, an int result.
template <int (VQEGlobalFeatureV2::*M)(const std::string&)>
int withPath(lua_State* L) {
    VQEGlobalFeatureV2* self = selfWithArgs(L, 2, 2);
    if (!self || !isStringArg(L, 2)) return raiseError(L);
    int result = 0;
    {
        const std::string path = stringArg(L, 2);
        result = (self->*M)(path);
    }
    lua_pushnumber(L, result);
    return 1;
}

int bind_setFeatureEnable(lua_State* L) {
    int value = 0;
    VQEGlobalFeatureV2* self = selfWithArgs(L, 2, 2);
    if (!self || !ScriptValue<int>::get(L, 2, value)) return raiseError(L);
    self->setFeatureEnable(value);
    return 0;
}

int bind_getFeatureEnable(lua_State* L) {
    VQEGlobalFeatureV2* self = selfWithArgs(L, 1, 1);
    if (!self) return raiseError(L);
    lua_pushnumber(L, self->getFeatureEnable());
    return 1;
}

// setIntensity(value) or setIntensity(name, value).
int bind_setIntensity(lua_State* L) {
    float value = 0.f;
    VQEGlobalFeatureV2* self = selfWithArgs(L, 2, 3);
    if (!self) return raiseError(L);
    if (lua_gettop(L) == 2) {
        if (!ScriptValue<float>::get(L, 2, value)) return raiseError(L);
        lua_pushnumber(L, self->setIntensity(value));
        return 1;
    }
    if (!isStringArg(L, 2) || !ScriptValue<float>::get(L, 3, value)) return raiseError(L);
    int result = 0;
    {
        const std::string name = stringArg(L, 2);
        result = self->setIntensity(name, value);
    }
    lua_pushnumber(L, result);
    return 1;
}

// Returns the result code and the value.
int bind_getIntensity(lua_State* L) {
    VQEGlobalFeatureV2* self = selfWithArgs(L, 2, 2);
    if (!self || !isStringArg(L, 2)) return raiseError(L);
    float value = 0.f;
    int result = 0;
    {
        const std::string name = stringArg(L, 2);
        result = self->getIntensity(name, value);
    }
    lua_pushnumber(L, result);
    lua_pushnumber(L, value);
    return 2;
}

int bind_getFilterIntensity(lua_State* L) {
    VQEGlobalFeatureV2* self = selfWithArgs(L, 2, 2);
    if (!self || !isStringArg(L, 2)) return raiseError(L);
    float value = 0.f;
    int result = 0;
    {
        const std::string path = stringArg(L, 2);
        result = self->getFilterIntensity(path, &value);
    }
    lua_pushnumber(L, result);
    lua_pushnumber(L, value);
    return 2;
}

int bind_setOneColorFilterIntensityV3(lua_State* L) {
    float intensity = 0.f;
    VQEGlobalFeatureV2* self = selfWithArgs(L, 3, 3);
    if (!self || !isStringArg(L, 2) || !ScriptValue<float>::get(L, 3, intensity)) return raiseError(L);
    int result = 0;
    {
        const std::string path = stringArg(L, 2);
        result = self->setOneColorFilterIntensityV3(path, intensity);
    }
    lua_pushnumber(L, result);
    return 1;
}

// (left index, right index, position), (left, right, position) or
// (left, right, position, left intensity, right intensity).
int bind_setTwoColorFilter(lua_State* L) {
    float position = 0.f, leftIntensity = 0.f, rightIntensity = 0.f;
    VQEGlobalFeatureV2* self = selfWithArgs(L, 4, 6);
    if (!self) return raiseError(L);
    const int argc = lua_gettop(L);
    if (argc == 4 && lua_type(L, 2) == LUA_TNUMBER) {
        int left = 0, right = 0;
        if (!ScriptValue<int>::get(L, 2, left) || !ScriptValue<int>::get(L, 3, right) ||
            !ScriptValue<float>::get(L, 4, position))
            return raiseError(L);
        lua_pushnumber(L, self->setTwoColorFilter(left, right, position));
        return 1;
    }
    if (argc == 5) {
        lua_pushfstring(L, "Error in %s expected 3 or 5 args, got 4", functionName(L));
        return raiseError(L);
    }
    if (!isStringArg(L, 2) || !isStringArg(L, 3) || !ScriptValue<float>::get(L, 4, position)) return raiseError(L);
    if (argc == 6 && (!ScriptValue<float>::get(L, 5, leftIntensity) || !ScriptValue<float>::get(L, 6, rightIntensity)))
        return raiseError(L);
    int result = 0;
    {
        const std::string left = stringArg(L, 2);
        const std::string right = stringArg(L, 3);
        result = argc == 6 ? self->setTwoColorFilter(left, right, position, leftIntensity, rightIntensity)
                           : self->setTwoColorFilter(left, right, position);
    }
    lua_pushnumber(L, result);
    return 1;
}

int bind_getFilterPathNum(lua_State* L) {
    VQEGlobalFeatureV2* self = selfWithArgs(L, 1, 1);
    if (!self) return raiseError(L);
    lua_pushnumber(L, self->getFilterPathNum());
    return 1;
}

int bind_getFirstLoadFilterPath(lua_State* L) {
    VQEGlobalFeatureV2* self = selfWithArgs(L, 1, 1);
    if (!self) return raiseError(L);
    lua_pushstring(L, self->getFirstLoadFilterPath());
    return 1;
}

template <float (VQEGlobalFeatureV2::*M)()>
int viewportSize(lua_State* L) {
    VQEGlobalFeatureV2* self = selfWithArgs(L, 1, 1);
    if (!self) return raiseError(L);
    lua_pushnumber(L, (self->*M)());
    return 1;
}

int bind_loadResource(lua_State* L) {
    VQEGlobalFeatureV2* self = selfWithArgs(L, 1, 1);
    if (!self) return raiseError(L);
    self->loadResource();
    return 0;
}

int bind_setActiveArea(lua_State* L) {
    float v[4] = {};
    VQEGlobalFeatureV2* self = selfWithArgs(L, 5, 5);
    if (!self) return raiseError(L);
    for (int i = 0; i < 4; ++i) {
        if (!ScriptValue<float>::get(L, 2 + i, v[i])) return raiseError(L);
    }
    self->setActiveArea(v[0], v[1], v[2], v[3]);
    return 0;
}

int bind_setFeatureActive(lua_State* L) {
    bool active = false;
    VQEGlobalFeatureV2* self = selfWithArgs(L, 2, 2);
    if (!self || !ScriptValue<bool>::get(L, 2, active)) return raiseError(L);
    self->setFeatureActive(active);
    return 0;
}

int bind_registerFeature(lua_State*) {
    VQEGlobalFeatureV2::registerFeature();
    return 0;
}

}  // namespace

void VQEGlobalFeatureV2::registerScriptClass() {
    ClassBuilder<VQEGlobalFeatureV2>("VQE::VQEGlobalFeatureV2", "VQEGlobalFeatureV2")
        .constructor()
        .base<VQEBaseFeature>()
        .method("checkResExistOrLoaded", bind_checkResExistOrLoaded)
        .method("getRenderProtocol", bind_getRenderProtocol)
        .method("initWithFile", withPath<&VQEGlobalFeatureV2::initWithFile>)
        .method("setFeatureEnable", bind_setFeatureEnable)
        .method("getFeatureEnable", bind_getFeatureEnable)
        .method("setIntensity", bind_setIntensity)
        .method("getIntensity", bind_getIntensity)
        .method("setOneColorFilter", withPath<&VQEGlobalFeatureV2::setOneColorFilter>)
        .method("parseResourceforGestureControl", withPath<&VQEGlobalFeatureV2::parseResourceforGestureControl>)
        .method("getFilterPathNum", bind_getFilterPathNum)
        .method("getFirstLoadFilterPath", bind_getFirstLoadFilterPath)
        .method("getFeatureViewPortWidth", viewportSize<&VQEGlobalFeatureV2::getFeatureViewPortWidth>)
        .method("getFeatureViewPortHeight", viewportSize<&VQEGlobalFeatureV2::getFeatureViewPortHeight>)
        .method("setOneColorFilterIntensityV3", bind_setOneColorFilterIntensityV3)
        .method("setTwoColorFilter", bind_setTwoColorFilter)
        .method("getFilterIntensity", bind_getFilterIntensity)
        .method("loadResource", bind_loadResource)
        .method("setActiveArea", bind_setActiveArea)
        .method("setFeatureActive", bind_setFeatureActive)
        .method("registerFeature", bind_registerFeature)
        .done();
}

}  // namespace VQE
