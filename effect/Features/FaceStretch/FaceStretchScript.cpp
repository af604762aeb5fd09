// Script classes of the face stretch in the "Calvorine" module: the feature's
// interface ("FaceStretchLuaInterface") and the bounded point lists it hands
// out ("FaceStretchPointList": size, get(i) -> x, y, set(i, x, y); indices
// from 0).  Arguments are checked before anything is built (the wrappers
// raise script errors by long jump).

#include <new>

#include "effect/Features/FaceStretch/FaceStretchFeature.h"
#include "effect/Features/FaceStretch/FaceStretchFilter.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"

namespace VQE {

namespace {

using namespace script;

int bind_size(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    FaceStretchPointList* self = getSelf<FaceStretchPointList>(L, 1);
    if (!self) return raiseError(L);
    lua_pushnumber(L, self->size());
    return 1;
}

// Two numbers, or nil for anything but an index inside the list.
int bind_get(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    FaceStretchPointList* self = getSelf<FaceStretchPointList>(L, 1);
    if (!self) return raiseError(L);
    VRC::Vec2 p;
    if (lua_type(L, 2) != LUA_TNUMBER || !self->get(numberFromLua<int>(lua_tonumber(L, 2)), p)) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushnumber(L, p.x);
    lua_pushnumber(L, p.y);
    return 2;
}

int bind_set(lua_State* L) {
    if (!checkArgCount(L, 4, 4)) return raiseError(L);
    FaceStretchPointList* self = getSelf<FaceStretchPointList>(L, 1);
    if (!self) return raiseError(L);
    int index = 0;
    float x = 0.f, y = 0.f;
    if (!getIntegerInRange<int>(L, 2, index, 0, static_cast<long long>(self->size()) - 1) ||
        !ScriptValue<float>::get(L, 3, x) || !ScriptValue<float>::get(L, 4, y))
        return raiseError(L);
    self->set(index, VRC::Vec2(x, y));
    return 0;
}

FaceStretchLuaInterface* selfWithArgs(lua_State* L, int minArgs, int maxArgs) {
    if (!checkArgCount(L, minArgs, maxArgs)) return nullptr;
    return getSelf<FaceStretchLuaInterface>(L, 1);
}

int bind_setDirty(lua_State* L) {
    FaceStretchLuaInterface* self = selfWithArgs(L, 1, 1);
    if (!self) return raiseError(L);
    self->setDirty();
    return 0;
}

int bind_setIndex(lua_State* L) {
    int index = 0;
    FaceStretchLuaInterface* self = selfWithArgs(L, 2, 2);
    if (!self || !getInteger<int>(L, 2, index)) return raiseError(L);
    lua_pushnumber(L, self->setIndex(index));
    return 1;
}

template <FaceStretchPointList (FaceStretchLuaInterface::*M)()>
int bind_list(lua_State* L) {
    FaceStretchLuaInterface* self = selfWithArgs(L, 1, 1);
    if (!self) return raiseError(L);
    auto* list = new (std::nothrow) FaceStretchPointList((self->*M)());
    if (!list) {
        lua_pushnil(L);
        return 1;
    }
    pushInstance(L, scriptClassOf<FaceStretchPointList>(), list, true);
    return 1;
}

int bind_getRenderProtocol(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    FaceStretchFeature* self = getSelf<FaceStretchFeature>(L, 1);
    if (!self) return raiseError(L);
    pushBaseLuaObject(L, self->getRenderProtocol());
    return 1;
}

}  // namespace

void FaceStretchFeature::registerScriptClass() {
    static bool done = false;
    if (done) return;
    done = true;
    ClassBuilder<FaceStretchPointList>("VQE::FaceStretchPointList", "FaceStretchPointList")
        .method("size", bind_size)
        .method("get", bind_get)
        .method("set", bind_set)
        .done();
    ClassBuilder<FaceStretchLuaInterface>("VQE::FaceStretchLuaInterface", "FaceStretchLuaInterface")
        .method("setDirty", bind_setDirty)
        .method("setIndex", bind_setIndex)
        .method("getStretchQ", bind_list<&FaceStretchLuaInterface::getStretchQ>)
        .method("getStretchP", bind_list<&FaceStretchLuaInterface::getStretchP>)
        .method("getTemplateQ", bind_list<&FaceStretchLuaInterface::getTemplateQ>)
        .method("getTemplateP", bind_list<&FaceStretchLuaInterface::getTemplateP>)
        .done();
    ClassBuilder<FaceStretchFilter>("VQE::FaceStretchFilter", "FaceStretchFilter").base<VQEProtocol>().done();
    ClassBuilder<FaceStretchFeature>("VQE::FaceStretchFeature", "FaceStretchFeature")
        .base<VQEBaseFeature>()
        .base<FaceStretchLuaInterface>()
        .method("getRenderProtocol", bind_getRenderProtocol)
        .done();
    ScriptModule::instance().addFunction("castFaceStretchFeature", castBaseLuaObjectTo<FaceStretchFeature>);
}

}  // namespace VQE
