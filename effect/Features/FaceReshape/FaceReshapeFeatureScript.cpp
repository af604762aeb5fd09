// Script class "FaceReshapeFeature" of the "Calvorine" module: the reshape
// intensities and the enable value for package scripts.  Arguments are
// checked before anything is changed.

#include "effect/Features/FaceReshape/FaceReshapeFeature.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"

namespace VQE {

namespace {

using namespace script;

FaceReshapeFeature* selfWithArgs(lua_State* L, int count) {
    if (!checkArgCount(L, count, count)) return nullptr;
    return getSelf<FaceReshapeFeature>(L, 1);
}

int bind_setIntensity(lua_State* L) {
    float value = 0.f;
    FaceReshapeFeature* self = selfWithArgs(L, 2);
    if (!self || !ScriptValue<float>::get(L, 2, value)) return raiseError(L);
    lua_pushnumber(L, self->setIntensity(value));
    return 1;
}

int bind_setIntensityByType(lua_State* L) {
    int type = 0;
    float value = 0.f;
    FaceReshapeFeature* self = selfWithArgs(L, 3);
    if (!self || !ScriptValue<int>::get(L, 2, type) || !ScriptValue<float>::get(L, 3, value)) return raiseError(L);
    lua_pushnumber(L, self->setIntensity(type, value));
    return 1;
}

int bind_setIntensityEyeAndCheek(lua_State* L) {
    float eye = 0.f, cheek = 0.f;
    FaceReshapeFeature* self = selfWithArgs(L, 3);
    if (!self || !ScriptValue<float>::get(L, 2, eye) || !ScriptValue<float>::get(L, 3, cheek)) return raiseError(L);
    lua_pushnumber(L, self->setIntensity(eye, cheek));
    return 1;
}

int bind_setFeatureEnable(lua_State* L) {
    int value = 0;
    FaceReshapeFeature* self = selfWithArgs(L, 2);
    if (!self || !ScriptValue<int>::get(L, 2, value)) return raiseError(L);
    self->setFeatureEnable(value);
    return 0;
}

int bind_getFeatureEnable(lua_State* L) {
    FaceReshapeFeature* self = selfWithArgs(L, 1);
    if (!self) return raiseError(L);
    lua_pushnumber(L, self->getFeatureEnable());
    return 1;
}

}  // namespace

void FaceReshapeFeature::registerScriptClass() {
    ClassBuilder<FaceReshapeFeature>("VQE::FaceReshapeFeature", "FaceReshapeFeature")
        .constructor()
        .base<VQEBaseFeature>()
        .method("setIntensity", bind_setIntensity)
        .method("setIntensityByType", bind_setIntensityByType)
        .method("setIntensityEyeAndCheek", bind_setIntensityEyeAndCheek)
        .method("setFeatureEnable", bind_setFeatureEnable)
        .method("getFeatureEnable", bind_getFeatureEnable)
        .done();
}

}  // namespace VQE
