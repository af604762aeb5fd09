// The script class "Vector3f": constructors, fields, metamethods and its
// method table of 55 entries.  Component assignment, Set and Scale on a
// proxy go through the owner's property setter (the owner notices); every
// other function that changes an argument writes its storage directly.
#include <lua.hpp>

#include <cstdint>
#include <cstring>

#include "foundation/Math/Vector3f.h"
#include "scene_engine/Runtime/Engine/Foundation/Lua/LTGLuaValueMath.h"

namespace LustrinEngine {

namespace {

using namespace luamath;
using V = Vector3f;

int toString(lua_State* L) { return tostring<V>(L, "Vector3f"); }

// A proxy gets the new value through its setter, a value object in place;
// anything else is left alone.
void store(lua_State* L, V* target, const V& value) {
    const int kind = lua_class_of(L, 1);
    if (kind == LUA_CLASS_OBJECT)
        lua_write_back_primitive(L, 1, value);
    else if (kind == LUA_CLASS_VECTOR3F)
        *target = value;
}

template <float V::*Field>
int writeField(lua_State* L) {
    V* a = lua_to_primitive<V>(L, 1);
    if (!a) return 0;
    V changed = *a;
    changed.*Field = number(L, 3);
    store(L, a, changed);
    return 0;
}

int set(lua_State* L) {
    V* a = lua_to_primitive<V>(L, 1);
    if (!a || lua_gettop(L) != 4) return 0;
    store(L, a, V(number(L, 2), number(L, 3), number(L, 4)));
    return 0;
}

int scale(lua_State* L) {
    V* a = lua_to_primitive<V>(L, 1);
    const V* b = lua_to_primitive<V>(L, 2);
    if (!a || !b || lua_gettop(L) != 2) return 0;
    store(L, a, Scale(*a, *b));
    return pushSelf(L);
}

template <V (*F)(const V&, const V&)>
int binaryVector(lua_State* L) {
    const V* a = lua_to_primitive<V>(L, 1);
    const V* b = lua_to_primitive<V>(L, 2);
    if (!a || !b) return 0;
    return pushValue(L, F(*a, *b));
}

V reflectVector(const V& v, const V& n) { return v - n * (2.0f * Dot(n, v)); }
V project(const V& v, const V& n) { return n * Dot(v, n) / Dot(n, n); }

int orthoNormalizeFast(lua_State* L) {
    V* u = lua_to_primitive<V>(L, 1);
    V* v = lua_to_primitive<V>(L, 2);
    V* w = lua_to_primitive<V>(L, 3);
    if (u && v && w) OrthoNormalizeFast(u, v, w);
    return 0;
}

int orthoNormalize(lua_State* L) {
    const int top = lua_gettop(L);
    V* u = lua_to_primitive<V>(L, 1);
    V* v = lua_to_primitive<V>(L, 2);
    if (!u || !v) return 0;
    if (top == 2) {
        OrthoNormalize(u, v);
    } else if (top == 3) {
        if (V* w = lua_to_primitive<V>(L, 3)) OrthoNormalize(u, v, w);
    }
    return 0;
}

int orthoNormalVectorFast(lua_State* L) {
    const V* a = lua_to_primitive<V>(L, 1);
    return a ? pushValue(L, OrthoNormalVectorFast(*a)) : 0;
}

int rotateTowards(lua_State* L) {
    const V* a = lua_to_primitive<V>(L, 1);
    const V* b = lua_to_primitive<V>(L, 2);
    if (!a || !b) return 0;
    return pushValue(L, RotateTowards(*a, *b, number(L, 3), number(L, 4)));
}

int slerp(lua_State* L) {
    const V* a = lua_to_primitive<V>(L, 1);
    const V* b = lua_to_primitive<V>(L, 2);
    if (!a || !b) return 0;
    return pushValue(L, Slerp(*a, *b, number(L, 3)));
}

int moveTowards(lua_State* L) {
    const V* a = lua_to_primitive<V>(L, 1);
    const V* b = lua_to_primitive<V>(L, 2);
    if (!a || !b) return 0;
    return pushValue(L, MoveTowards(*a, *b, number(L, 3)));
}

// One Newton step of the bit-trick inverse square root.
int normalizeFastest(lua_State* L) {
    const V* a = lua_to_primitive<V>(L, 1);
    if (!a) return 0;
    const float s = SqrMagnitude(*a);
    uint32_t bits;
    std::memcpy(&bits, &s, sizeof bits);
    bits = 0x5F3759DFu - (bits >> 1);
    float x;
    std::memcpy(&x, &bits, sizeof x);
    return pushValue(L, *a * (x * (1.5f - 0.5f * s * x * x)));
}

// The optional second argument is read and ignored.
int normalizeRobust(lua_State* L) {
    const int top = lua_gettop(L);
    const V* a = lua_to_primitive<V>(L, 1);
    if (!a || (top != 1 && top != 2)) return 0;
    return pushValue(L, NormalizeRobust(*a));
}

}  // namespace

void registerLuaVector3() {
    registerVectorCommon<V, toString>();
    registerPlanarAndSpatial<V>();
    metamethod<V, mulNumber<V>>("__mul");
    methods<V, set>("Set");
    methods<V, scale>("Scale");
    methods<V, binaryVector<Cross>>("Cross");
    methods<V, binaryVector<reflectVector>>("ReflectVector");
    methods<V, binaryVector<project>>("Project");
    methods<V, orthoNormalizeFast>("OrthoNormalizeFast");
    methods<V, orthoNormalize>("OrthoNormalize");
    methods<V, orthoNormalVectorFast>("OrthoNormalVectorFast");
    methods<V, rotateTowards>("RotateTowards");
    methods<V, slerp>("Slerp");
    methods<V, moveTowards>("MoveTowards");
    methods<V, normalizeFastest>("NormalizeFastest");
    methods<V, normalizeRobust>("NormalizeRobust");
    LuaPrimitive<V>::s_getters["x"] = readField<V, &V::x>;
    LuaPrimitive<V>::s_getters["y"] = readField<V, &V::y>;
    LuaPrimitive<V>::s_getters["z"] = readField<V, &V::z>;
    LuaPrimitive<V>::s_setters["x"] = writeField<&V::x>;
    LuaPrimitive<V>::s_setters["y"] = writeField<&V::y>;
    LuaPrimitive<V>::s_setters["z"] = writeField<&V::z>;
}

}  // namespace LustrinEngine
