// Script class "ElementDrawerFeature" of the "Calvorine" module and the
// function castElementDrawerFeature.  Arguments are checked before the
// feature is touched (the wrappers raise script errors by long jump).

#include <string>

#include "effect/Features/ElementDrawer/ElementDrawerFeature.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"

namespace VQE {

namespace {

using namespace script;

ElementDrawerFeature* selfWithArgs(lua_State* L, int args) {
    if (!checkArgCount(L, args, args)) return nullptr;
    return getSelf<ElementDrawerFeature>(L, 1);
}

bool lineName(lua_State* L, std::string& out) {
    if (lua_type(L, 2) != LUA_TSTRING) {
        pushArgError(L, 2, "char const *");
        return false;
    }
    size_t size = 0;
    const char* text = lua_tolstring(L, 2, &size);
    out.assign(text, size);
    return true;
}

int bind_addLine(lua_State* L) {
    ElementDrawerFeature* self = selfWithArgs(L, 5);
    std::string name;
    float width = 0.f;
    int32_t type = 0, samples = 0;
    if (!self || !lineName(L, name) || !ScriptValue<float>::get(L, 3, width) || !ScriptValue<int32_t>::get(L, 4, type) ||
        !ScriptValue<int32_t>::get(L, 5, samples))
        return raiseError(L);
    self->addLine(name.c_str(), width, type, samples);
    return 0;
}

int bind_setLinePoint(lua_State* L) {
    ElementDrawerFeature* self = selfWithArgs(L, 5);
    std::string name;
    float x = 0.f, y = 0.f;
    int32_t index = 0;
    if (!self || !lineName(L, name) || !ScriptValue<float>::get(L, 3, x) || !ScriptValue<float>::get(L, 4, y) ||
        !ScriptValue<int32_t>::get(L, 5, index))
        return raiseError(L);
    self->setLinePoint(name.c_str(), x, y, index);
    return 0;
}

int bind_removeLine(lua_State* L) {
    ElementDrawerFeature* self = selfWithArgs(L, 2);
    std::string name;
    if (!self || !lineName(L, name)) return raiseError(L);
    self->removeLine(name.c_str());
    return 0;
}

int bind_formLines(lua_State* L) {
    ElementDrawerFeature* self = selfWithArgs(L, 1);
    if (!self) return raiseError(L);
    self->formLines();
    return 0;
}

int bind_setColor(lua_State* L) {
    ElementDrawerFeature* self = selfWithArgs(L, 5);
    float c[4] = {0.f, 0.f, 0.f, 0.f};
    if (!self) return raiseError(L);
    for (int i = 0; i < 4; ++i)
        if (!ScriptValue<float>::get(L, i + 2, c[i])) return raiseError(L);
    self->setColor(c[0], c[1], c[2], c[3]);
    return 0;
}

int bind_registerFeature(lua_State* L) {
    lua_pushboolean(L, ElementDrawerFeature::registerFeature() ? 1 : 0);
    return 1;
}

}  // namespace

void ElementDrawerFeature::registerScriptClass() {
    static bool done = false;
    if (done) return;
    done = true;
    ClassBuilder<ElementDrawerFeature>("VQE::ElementDrawerFeature", "ElementDrawerFeature")
        .base<VQEBaseFeature>()
        .method("addLine", bind_addLine)
        .method("setLinePoint", bind_setLinePoint)
        .method("removeLine", bind_removeLine)
        .method("formLines", bind_formLines)
        .method("setColor", bind_setColor)
        .staticMethod("registerFeature", bind_registerFeature)
        .done();
    ScriptModule::instance().addFunction("castElementDrawerFeature", castBaseLuaObjectTo<ElementDrawerFeature>);
}

}  // namespace VQE
