#include "effect/effect_framework/luasystem/binding/FaceMeshScriptClasses.h"

#include <vector>

#include "effect/algorithm/FaceMesh/FaceZV106.h"
#include "effect/algorithm/FaceMesh/FaceZV295.h"
#include "effect/algorithm/FaceMesh/FaceZV351.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"
#include "render_core/core/Vec3.h"

namespace VQE {
namespace script {

namespace {

// Self and face record of buildFaceMesh / isValid; raises nothing itself.
bool meshAndFaces(lua_State* L, FaceZV106** self, AIFaceInfo** faces) {
    if (!checkArgCount(L, 2, 2)) return false;
    *self = getSelf<FaceZV106>(L, 1);
    if (!*self) return false;
    *faces = getSelf<AIFaceInfo>(L, 2);
    return *faces != nullptr;
}

int buildFaceMesh(lua_State* L) {
    FaceZV106* self = nullptr;
    AIFaceInfo* faces = nullptr;
    if (!meshAndFaces(L, &self, &faces)) return raiseError(L);
    self->buildFaceMesh(*faces);
    return 0;
}

int isValid(lua_State* L) {
    FaceZV106* self = nullptr;
    AIFaceInfo* faces = nullptr;
    if (!meshAndFaces(L, &self, &faces)) return raiseError(L);
    lua_pushboolean(L, self->isValid(*faces));
    return 1;
}

void pushVec3List(lua_State* L, const std::vector<VRC::Vec3>& list) {
    lua_createtable(L, static_cast<int>(list.size()), 0);
    for (size_t i = 0; i < list.size(); ++i) {
        ScriptValue<VRC::Vec3>::push(L, list[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
}

// Self and the optional face count (absent: 0).
bool meshAndCount(lua_State* L, FaceZV106** self, int* n) {
    if (!checkArgCount(L, 1, 2)) return false;
    *self = getSelf<FaceZV106>(L, 1);
    if (!*self) return false;
    *n = 0;
    // A frame holds at most 10 faces; a larger count would only ask for a
    // huge allocation.  Negative counts mean none.
    return lua_gettop(L) < 2 || getIntegerInRange<int>(L, 2, *n, -1000000, VQE_AI_MAX_FACE_NUM);
}

int getMeshVertex(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    FaceZV106* self = getSelf<FaceZV106>(L, 1);
    if (!self) return raiseError(L);
    pushVec3List(L, self->getMeshVertex());
    return 1;
}

int getMeshUV(lua_State* L) {
    FaceZV106* self = nullptr;
    int n = 0;
    if (!meshAndCount(L, &self, &n)) return raiseError(L);
    pushVec3List(L, self->getMeshUV(n));
    return 1;
}

int getMeshIndices(lua_State* L) {
    FaceZV106* self = nullptr;
    int n = 0;
    if (!meshAndCount(L, &self, &n)) return raiseError(L);
    const std::vector<int32_t>& list = self->getMeshIndices(n);
    lua_createtable(L, static_cast<int>(list.size()), 0);
    for (size_t i = 0; i < list.size(); ++i) {
        lua_pushnumber(L, static_cast<lua_Number>(list[i]));
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

// One landmark set per entry of a table: an AIFaceInfoBase instance or a
// table of 212 numbers (x, y pairs).  Numbers never stand for pointers.
bool readLandmarkSet(lua_State* L, int idx, std::vector<float>& out) {
    void* p = nullptr;
    ScriptInstance* inst = toInstance(L, idx);
    if (inst && inst->ptr && castInstance(inst, scriptClassOf<AIFaceInfoBase>(), &p)) {
        const auto* face = static_cast<const AIFaceInfoBase*>(p);
        out.resize(212);
        for (int i = 0; i < 106; ++i) {
            out[static_cast<size_t>(2 * i)] = face->points_array[i].x;
            out[static_cast<size_t>(2 * i + 1)] = face->points_array[i].y;
        }
        return true;
    }
    if (!lua_istable(L, idx) || lua_objlen(L, idx) != 212) return false;
    out.resize(212);
    for (int i = 1; i <= 212; ++i) {
        lua_rawgeti(L, idx, i);
        const bool isNumber = lua_type(L, -1) == LUA_TNUMBER;
        out[static_cast<size_t>(i - 1)] = isNumber ? static_cast<float>(lua_tonumber(L, -1)) : 0.0f;
        lua_pop(L, 1);
        if (!isNumber) return false;
    }
    return true;
}

int buildFaceMesh106p(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    FaceZV295* self = getSelf<FaceZV295>(L, 1);
    if (!self) return raiseError(L);
    if (!lua_istable(L, 2)) {
        pushArgError(L, 2, "table of AIFaceInfoBase or of 212 numbers");
        return raiseError(L);
    }
    bool ok = true;
    {
        std::vector<std::vector<float>> faces(lua_objlen(L, 2));
        for (size_t i = 0; i < faces.size() && ok; ++i) {
            lua_rawgeti(L, 2, static_cast<int>(i + 1));
            ok = readLandmarkSet(L, lua_gettop(L), faces[i]);
            lua_pop(L, 1);
        }
        if (ok) self->buildFaceMesh106p(faces);
    }
    if (!ok) {
        pushArgError(L, 2, "table of AIFaceInfoBase or of 212 numbers");
        return raiseError(L);
    }
    return 0;
}

template <class C>
ClassBuilder<C>& meshMethods(ClassBuilder<C>& b) {
    return b.method("buildFaceMesh", buildFaceMesh)
        .method("isValid", isValid)
        .method("getMeshVertex", getMeshVertex)
        .method("getMeshUV", getMeshUV)
        .method("getMeshIndices", getMeshIndices);
}

}  // namespace

void registerFaceMeshScriptClasses() {
    {
        ClassBuilder<FaceZV106> b("FaceZV106", "FaceZV106");
        b.constructor();
        meshMethods(b).done();
    }
    {
        ClassBuilder<GenFaceMaskWithPolicy<FaceZV106>> b("GenFaceMask106", "GenFaceMask106");
        b.constructor().base<FaceZV106>();
        meshMethods(b).done();
    }
    {
        ClassBuilder<FaceZV295> b("FaceZV295", "FaceZV295");
        b.constructor().base<FaceZV106>().method("buildFaceMesh106p", buildFaceMesh106p);
        meshMethods(b).done();
    }
    {
        ClassBuilder<GenFaceMaskWithPolicy<FaceZV295>> b("GenFaceMask", "GenFaceMask");
        b.constructor().base<FaceZV295>().method("buildFaceMesh106p", buildFaceMesh106p);
        meshMethods(b).done();
    }
    {
        ClassBuilder<FaceZV351> b("FaceZV351", "FaceZV351");
        b.constructor().base<FaceZV106>();
        meshMethods(b).done();
    }
    {
        ClassBuilder<GenFaceMaskWithPolicy<FaceZV351>> b("GenFaceMask351", "GenFaceMask351");
        b.constructor().base<FaceZV351>();
        meshMethods(b).done();
    }
}

}  // namespace script
}  // namespace VQE
