// Script classes "VQEMVController" and "VQEMVFilter" of the "Calvorine"
// module: what a template's package scripts read of the music video playing
// them (its filter, the beats and the record item of the current range) and
// the input textures of a filter.
//
// The controller and its filter are lent to the script (the effect manager
// owns them); a filter the script makes itself has no effect manager and is
// deleted when the script lets go of it.

#include <lua.hpp>

#include <mutex>
#include <string>
#include <vector>

#include "effect/Features/MusicVideo/VQEMVController.h"
#include "effect/Features/MusicVideo/filter/VQEMVFilter.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"
#include "render_core/core/Texture.h"

namespace VQE {

namespace {

using namespace script;
using Controller = VQEMVController;

Controller* controllerSelf(lua_State* L, int argc) {
    if (!checkArgCount(L, argc, argc)) return nullptr;
    return getSelf<Controller>(L, 1);
}

template <class T>
void pushList(lua_State* L, const std::vector<T>& values) {
    lua_createtable(L, static_cast<int>(values.size()), 0);
    for (size_t i = 0; i < values.size(); ++i) {
        lua_pushnumber(L, static_cast<lua_Number>(values[i]));
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
}

int getMVFilter(lua_State* L) {
    Controller* c = controllerSelf(L, 1);
    if (!c) return raiseError(L);
    VQEMVFilter* filter = c->getMVFilter();
    if (filter)
        pushInstance(L, scriptClassOf<VQEMVFilter>(), filter, false);
    else
        lua_pushnil(L);
    return 1;
}

// getBeatTimes / getBeatValues: a copy of the list, 1-based.
template <class T, const std::vector<T>& (Controller::*Get)() const>
int getBeatList(lua_State* L) {
    Controller* c = controllerSelf(L, 1);
    if (!c) return raiseError(L);
    pushList(L, (c->*Get)());
    return 1;
}

int getBeatNum(lua_State* L) {
    Controller* c = controllerSelf(L, 1);
    if (!c) return raiseError(L);
    lua_pushnumber(L, c->getBeatNum());
    return 1;
}

int setMVExtraParam(lua_State* L) {
    Controller* c = controllerSelf(L, 2);
    if (!c) return raiseError(L);
    if (lua_type(L, 2) != LUA_TSTRING) {
        pushArgError(L, 2, "std::string const &");
        return raiseError(L);
    }
    size_t size = 0;
    const char* text = lua_tolstring(L, 2, &size);
    c->setMVExtraParam(std::string(text, size));
    return 0;
}

int getMVRecordParamItem(lua_State* L) {
    Controller* c = controllerSelf(L, 1);
    if (!c) return raiseError(L);
    const std::string content = c->getMVRecordParamItem();
    lua_pushlstring(L, content.data(), content.size());
    return 1;
}

int filterGetInputTexture(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    VQEMVFilter* filter = getSelf<VQEMVFilter>(L, 1);
    int rid = 0;
    if (!filter || !ScriptValue<int>::get(L, 2, rid)) return raiseError(L);
    pushShared(L, filter->getInputTexture(rid));
    return 1;
}

}  // namespace

void registerMVScriptClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        ClassBuilder<VQEMVFilter>("VQE::VQEMVFilter", "VQEMVFilter")
            .constructor()
            .method("getInputTexture", filterGetInputTexture)
            .done();
        ClassBuilder<Controller>("VQE::VQEMVController", "VQEMVController")
            .method("getMVFilter", getMVFilter)
            .method("getBeatTimes", getBeatList<float, &Controller::getBeatTimes>)
            .method("getBeatValues", getBeatList<int, &Controller::getBeatValues>)
            .method("getBeatNum", getBeatNum)
            .method("setMVExtraParam", setMVExtraParam)
            .method("getMVRecordParamItem", getMVRecordParamItem)
            .done();
    });
}

}  // namespace VQE
