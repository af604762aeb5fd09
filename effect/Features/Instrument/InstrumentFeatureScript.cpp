// The script class "InstrumentFeature" of the "Calvorine" module and the
// checked cast castInstrumentFeature: scripts read this frame's actions and
// whether the start position has been reached.

#include "effect/Features/Instrument/InstrumentFeature.h"
#include "effect/Features/Instrument/InstrumentFilter.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"
#include "effect/effect_framework/protocol/VQEProtocol.h"

namespace VQE {

namespace {

using namespace script;

int bind_getInstrumentActionLen(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    InstrumentFeature* self = getSelf<InstrumentFeature>(L, 1);
    if (!self) return raiseError(L);
    lua_pushnumber(L, self->getInstrumentActionLen());
    return 1;
}

int bind_getInstrumentActionIdByIndex(lua_State* L) {
    int index = 0;
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    InstrumentFeature* self = getSelf<InstrumentFeature>(L, 1);
    if (!self || !ScriptValue<int>::get(L, 2, index)) return raiseError(L);
    lua_pushnumber(L, self->getInstrumentActionIdByIndex(index));
    return 1;
}

int bind_checkInstrumentPositionReady(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    InstrumentFeature* self = getSelf<InstrumentFeature>(L, 1);
    if (!self) return raiseError(L);
    lua_pushboolean(L, self->checkInstrumentPositionReady() ? 1 : 0);
    return 1;
}

int bind_getRenderProtocol(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    InstrumentFeature* self = getSelf<InstrumentFeature>(L, 1);
    if (!self) return raiseError(L);
    pushBaseLuaObject(L, self->getRenderProtocol());
    return 1;
}

int bind_registerFeature(lua_State* L) {
    lua_pushboolean(L, InstrumentFeature::registerFeature() ? 1 : 0);
    return 1;
}

}  // namespace

void InstrumentFeature::registerScriptClass() {
    static bool done = false;
    if (done) return;
    done = true;
    ClassBuilder<InstrumentFilter>("VQE::InstrumentFilter", "InstrumentFilter").base<VQEProtocol>().done();
    ClassBuilder<InstrumentFeature>("VQE::InstrumentFeature", "InstrumentFeature")
        .base<VQEBaseFeature>()
        .method("getInstrumentActionLen", bind_getInstrumentActionLen)
        .method("getInstrumentActionIdByIndex", bind_getInstrumentActionIdByIndex)
        .method("checkInstrumentPositionReady", bind_checkInstrumentPositionReady)
        .method("getRenderProtocol", bind_getRenderProtocol)
        .staticMethod("registerFeature", bind_registerFeature)
        .done();
    ScriptModule::instance().addFunction("castInstrumentFeature", castBaseLuaObjectTo<InstrumentFeature>);
}

}  // namespace VQE
