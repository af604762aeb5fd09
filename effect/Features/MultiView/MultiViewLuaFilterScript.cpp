// Script class "MultiViewLuaFilter" of the "Calvorine" module: package
// scripts change the grid's columns and rows and restore the first layout.
// Arguments are checked before anything runs (the wrappers raise script
// errors by long jump).

#include "effect/Features/MultiView/MultiViewLuaFilter.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"
#include "render_core/core/Viewport.h"

namespace VQE {

namespace {

using namespace script;

MultiViewLuaFilter* selfWithArgs(lua_State* L, int minArgs, int maxArgs) {
    if (!checkArgCount(L, minArgs, maxArgs)) return nullptr;
    return getSelf<MultiViewLuaFilter>(L, 1);
}

int bind_setColRow(lua_State* L) {
    int columns = 0, rows = 0;
    MultiViewLuaFilter* self = selfWithArgs(L, 3, 3);
    if (!self || !ScriptValue<int>::get(L, 2, columns) || !ScriptValue<int>::get(L, 3, rows)) return raiseError(L);
    self->setColRow(columns, rows);
    return 0;
}

int bind_active(lua_State* L) {
    bool on = false;
    MultiViewLuaFilter* self = selfWithArgs(L, 2, 2);
    if (!self || !ScriptValue<bool>::get(L, 2, on)) return raiseError(L);
    self->active(on);
    return 0;
}

int bind_initialize(lua_State* L) {
    MultiViewLuaFilter* self = selfWithArgs(L, 2, 2);
    VRC::Viewport* viewport = self ? getSelf<VRC::Viewport>(L, 2) : nullptr;
    if (!viewport) return raiseError(L);
    self->initialize(*viewport);
    return 0;
}

// Kept for scripts: no effect.
int bind_setMixViewPort(lua_State* L) {
    if (!selfWithArgs(L, 2, 2)) return raiseError(L);
    return 0;
}

int bind_setTargetTextureSize(lua_State* L) {
    if (!selfWithArgs(L, 3, 3)) return raiseError(L);
    return 0;
}

int bind_handleTimerEvent(lua_State* L) {
    MultiViewLuaFilter* self = selfWithArgs(L, 1, 4);
    if (!self) return raiseError(L);
    lua_pushboolean(L, self->handleTimerEvent());
    return 1;
}

}  // namespace

void MultiViewLuaFilter::registerScriptClass() {
    ClassBuilder<MultiViewLuaFilter>("VQE::MultiViewLuaFilter", "MultiViewLuaFilter")
        .constructor()
        .base<VQEProtocol>()
        .method("setColRow", bind_setColRow)
        .method("active", bind_active)
        .method("initialize", bind_initialize)
        .method("setMixViewPort", bind_setMixViewPort)
        .method("setTargetTextureSize", bind_setTargetTextureSize)
        .method("handleTimerEvent", bind_handleTimerEvent)
        .attribute<&MultiViewLuaFilter::lastAction>("lastAction")
        .attribute<&MultiViewLuaFilter::isInit>("isInit")
        .done();
}

}  // namespace VQE
