#pragma once
// Pieces shared by the binding files of the math value classes (vectors,
// quaternions, matrices, colours ...): method registration under both
// spellings, argument reading and the component-wise functions every vector
// class has.  Included by those binding files only.
//
// Conventions: a value argument of the wrong kind (another class, a number,
// nil) makes the function return no result and change nothing; numbers are
// read with the host's number conversion (anything else reads as 0); no
// function raises a script error.

#include <cmath>
#include <cstdio>
#include <string>

#include "foundation/Math/Color.h"
#include "foundation/Math/Quaternionf.h"
#include "foundation/Math/Rect.h"
#include "foundation/Math/Vector2f.h"
#include "foundation/Math/Vector3f.h"
#include "foundation/Math/Vector4f.h"

#include "scene_engine/Runtime/Engine/Foundation/Lua/LTGLuaInternal.h"
#include "scene_engine/Runtime/Engine/Foundation/Lua/LTGLuaPrimitive.h"

namespace LustrinEngine {
namespace luamath {

// Thin interpreter calls, so that this header stays free of the interpreter's.
int argumentCount(lua_State* L);
int pushSelf(lua_State* L);
void pushFunction(lua_State* L, LuaFunction f);
bool isNumber(lua_State* L, int idx);

// The entry a dispatch table holds: pushes the C function F, which runs
// behind the exception guard.
template <LuaFunction F>
int guarded(lua_State* L) {
    return luaGuarded([L] { return F(L); });
}
template <LuaFunction F>
int pusher(lua_State* L) {
    pushFunction(L, guarded<F>);
    return 1;
}

template <class T, LuaFunction F>
void method(const char* name) {
    LuaPrimitive<T>::s_methods[name] = pusher<F>;
}
// "Dot" and "dot": the second spelling is the first with a lower-case initial.
template <class T, LuaFunction F>
void methods(const char* name) {
    std::string lower(name);
    lower[0] = static_cast<char>(lower[0] - 'A' + 'a');
    LuaPrimitive<T>::s_methods[name] = pusher<F>;
    LuaPrimitive<T>::s_methods[lower] = pusher<F>;
}
template <class T, LuaFunction F>
void metamethod(const char* name) {
    LuaPrimitive<T>::s_meta_methods[name] = pusher<F>;
}

inline float number(lua_State* L, int idx) { return lua_to<float>(L, idx); }
inline int pushNumber(lua_State* L, float v) {
    lua_push(L, static_cast<double>(v));
    return 1;
}
inline int pushBool(lua_State* L, bool v) {
    lua_push(L, v);
    return 1;
}
template <class T>
int pushValue(lua_State* L, const T& v) {
    lua_push(L, v);
    return 1;
}

// Component access of the plain float value types (standard-layout structs
// of consecutive floats).
template <class T>
struct Components;
template <>
struct Components<Vector2f> {
    static constexpr int n = 2;
};
template <>
struct Components<Vector3f> {
    static constexpr int n = 3;
};
template <>
struct Components<Vector4f> {
    static constexpr int n = 4;
};
template <>
struct Components<Quaternionf> {
    static constexpr int n = 4;
};
template <>
struct Components<Color> {
    static constexpr int n = 4;
};
template <>
struct Components<Rect> {
    static constexpr int n = 4;
};
template <class T>
float& at(T& v, int i) {
    return reinterpret_cast<float*>(&v)[i];
}
template <class T>
float at(const T& v, int i) {
    return reinterpret_cast<const float*>(&v)[i];
}

template <class T, class F>
T map(const T& a, F f) {
    T r;
    for (int i = 0; i < Components<T>::n; ++i) at(r, i) = f(at(a, i), i);
    return r;
}

// new(x, y ...) with exactly all components, or new() for zero.
template <class T>
int construct(lua_State* L, int first) {
    const int count = argumentCount(L) - first + 1;
    if (count == 0) return pushValue(L, T());
    if (count != Components<T>::n) return 0;
    T v;
    for (int i = 0; i < Components<T>::n; ++i) at(v, i) = number(L, first + i);
    return pushValue(L, v);
}

template <class T>
int add(lua_State* L) {
    const T* a = lua_to_primitive<T>(L, 1);
    const T* b = lua_to_primitive<T>(L, 2);
    if (!a || !b) return 0;
    return pushValue(L, map(*a, [b](float c, int i) { return c + at(*b, i); }));
}
template <class T>
int sub(lua_State* L) {
    const T* a = lua_to_primitive<T>(L, 1);
    const T* b = lua_to_primitive<T>(L, 2);
    if (!a || !b) return 0;
    return pushValue(L, map(*a, [b](float c, int i) { return c - at(*b, i); }));
}
template <class T>
int unm(lua_State* L) {
    const T* a = lua_to_primitive<T>(L, 1);
    if (!a) return 0;
    return pushValue(L, map(*a, [](float c, int) { return -c; }));
}
// The right operand is read as a number, so a vector there counts as 0.
template <class T>
int mulNumber(lua_State* L) {
    const T* a = lua_to_primitive<T>(L, 1);
    if (!a) return 0;
    const float s = number(L, 2);
    return pushValue(L, map(*a, [s](float c, int) { return c * s; }));
}
template <class T>
int div(lua_State* L) {
    const T* a = lua_to_primitive<T>(L, 1);
    if (!a) return 0;
    const float s = number(L, 2);
    return pushValue(L, map(*a, [s](float c, int) { return c / s; }));
}
template <class T>
int eq(lua_State* L) {
    const T* a = lua_to_primitive<T>(L, 1);
    const T* b = lua_to_primitive<T>(L, 2);
    if (!a || !b) return pushBool(L, false);
    for (int i = 0; i < Components<T>::n; ++i)
        if (!(at(*a, i) == at(*b, i))) return pushBool(L, false);
    return pushBool(L, true);
}
// "Vector3f(1.00000, -2.50000, 0.00000)"; anything else prints as true.
template <class T>
int tostringWith(lua_State* L, const char* name, const char* format);
template <class T>
int tostring(lua_State* L, const char* name) {
    return tostringWith<T>(L, name, "%.5f");
}

template <class T>
int dot(lua_State* L) {
    const T* a = lua_to_primitive<T>(L, 1);
    const T* b = lua_to_primitive<T>(L, 2);
    if (!a || !b) return 0;
    return pushNumber(L, Dot(*a, *b));
}
// b·t + self·(1 − t), component-wise, t unclamped.
template <class T>
int lerp(lua_State* L) {
    const T* a = lua_to_primitive<T>(L, 1);
    const T* b = lua_to_primitive<T>(L, 2);
    if (!a || !b) return 0;
    const float t = number(L, 3);
    return pushValue(L, map(*a, [b, t](float c, int i) { return at(*b, i) * t + c * (1.0f - t); }));
}
template <class T>
int copy(lua_State* L) {
    const T* a = lua_to_primitive<T>(L, 1);
    if (!a) return 0;
    return pushValue(L, *a);
}
// "Name(%.5f, ...)" with `format` for each component; anything else prints as true.
template <class T>
int tostringWith(lua_State* L, const char* name, const char* format) {
    const T* a = lua_to_primitive<T>(L, 1);
    if (!a) return pushBool(L, true);
    std::string text(name);
    text += '(';
    char buf[96];
    for (int i = 0; i < Components<T>::n; ++i) {
        if (i) text += ", ";
        std::snprintf(buf, sizeof buf, format, static_cast<double>(at(*a, i)));
        text += buf;
    }
    text += ')';
    lua_push(L, text);
    return 1;
}

// Writes straight into the value's storage (a proxy's property storage
// without its setter); missing components read as 0.
template <class T>
int setDirect(lua_State* L) {
    T* a = lua_to_primitive<T>(L, 1);
    if (!a) return 0;
    for (int i = 0; i < Components<T>::n; ++i) at(*a, i) = number(L, 2 + i);
    return 0;
}
template <class T, float T::*Field>
int readField(lua_State* L) {
    const T* a = lua_to_primitive<T>(L, 1);
    if (!a) return 0;
    return pushNumber(L, (*a).*Field);
}
template <class T, float T::*Field>
int writeFieldDirect(lua_State* L) {
    T* a = lua_to_primitive<T>(L, 1);
    if (a) (*a).*Field = number(L, 3);
    return 0;
}

// ---- the functions "Vector2f" and "Vector3f" share

constexpr float kEpsilon = 0.00001f;

template <class T>
float sqrMagnitudeOf(const T& a) {
    return Dot(a, a);
}
template <class T>
int sqrMagnitude(lua_State* L) {
    const T* a = lua_to_primitive<T>(L, 1);
    return a ? pushNumber(L, sqrMagnitudeOf(*a)) : 0;
}
template <class T>
int magnitude(lua_State* L) {
    const T* a = lua_to_primitive<T>(L, 1);
    return a ? pushNumber(L, Magnitude(*a)) : 0;
}
template <class T>
int inverse(lua_State* L) {
    const T* a = lua_to_primitive<T>(L, 1);
    return a ? pushValue(L, map(*a, [](float c, int) { return 1.0f / c; })) : 0;
}
// A zero vector gives not-a-number components.
template <class T>
int normalize(lua_State* L) {
    const T* a = lua_to_primitive<T>(L, 1);
    return a ? pushValue(L, Normalize(*a)) : 0;
}
// self / |self| above epsilon, else the fallback (zero when not given).
template <class T>
int normalizeSafe(lua_State* L) {
    const int top = argumentCount(L);
    const T* a = lua_to_primitive<T>(L, 1);
    if (!a || (top != 1 && top != 2)) return 0;
    T fallback;
    if (top == 2) {
        const T* d = lua_to_primitive<T>(L, 2);
        if (!d) return 0;
        fallback = *d;
    }
    const float len = Magnitude(*a);
    if (!(len > kEpsilon)) return pushValue(L, fallback);
    return pushValue(L, map(*a, [len](float c, int) { return c / len; }));
}
// Where b's component is not less than self's (equal or NaN), self's is kept.
template <class T>
int minOf(lua_State* L) {
    const T* a = lua_to_primitive<T>(L, 1);
    const T* b = lua_to_primitive<T>(L, 2);
    if (!a || !b) return 0;
    return pushValue(L, map(*a, [b](float c, int i) { return at(*b, i) < c ? at(*b, i) : c; }));
}
template <class T>
int maxOf(lua_State* L) {
    const T* a = lua_to_primitive<T>(L, 1);
    const T* b = lua_to_primitive<T>(L, 2);
    if (!a || !b) return 0;
    return pushValue(L, map(*a, [b](float c, int i) { return c < at(*b, i) ? at(*b, i) : c; }));
}
// |b − self|² < e² (strict), e defaulting to epsilon.
template <class T>
int compareApproximately(lua_State* L) {
    const int top = argumentCount(L);
    const T* a = lua_to_primitive<T>(L, 1);
    const T* b = lua_to_primitive<T>(L, 2);
    if (!a || !b || (top != 2 && top != 3)) return 0;
    const float e = top == 3 ? number(L, 3) : kEpsilon;
    const T d = map(*b, [a](float c, int i) { return c - at(*a, i); });
    return pushBool(L, sqrMagnitudeOf(d) < e * e);
}
template <class T>
int isNormalized(lua_State* L) {
    const int top = argumentCount(L);
    const T* a = lua_to_primitive<T>(L, 1);
    if (!a || (top != 1 && top != 2)) return 0;
    const float e = top == 2 ? number(L, 2) : kEpsilon;
    return pushBool(L, std::fabs(sqrMagnitudeOf(*a) - 1.0f) < e);
}
// Only negative components flip, so −0 stays −0.
template <class T>
int abs(lua_State* L) {
    const T* a = lua_to_primitive<T>(L, 1);
    return a ? pushValue(L, map(*a, [](float c, int) { return c < 0.0f ? -c : c; })) : 0;
}
template <class T>
int isFinite(lua_State* L) {
    const T* a = lua_to_primitive<T>(L, 1);
    if (!a) return 0;
    for (int i = 0; i < Components<T>::n; ++i)
        if (!std::isfinite(at(*a, i))) return pushBool(L, false);
    return pushBool(L, true);
}
// self·(1/√s); a zero vector is multiplied by 0 instead.
template <class T>
int normalizeFast(lua_State* L) {
    const T* a = lua_to_primitive<T>(L, 1);
    if (!a) return 0;
    const float s = sqrMagnitudeOf(*a);
    const float k = s == 0.0f ? 0.0f : 1.0f / std::sqrt(s);
    return pushValue(L, map(*a, [k](float c, int) { return c * k; }));
}
template <class T>
int distance(lua_State* L) {
    const T* a = lua_to_primitive<T>(L, 1);
    const T* b = lua_to_primitive<T>(L, 2);
    if (!a || !b) return 0;
    return pushNumber(L, Magnitude(map(*a, [b](float c, int i) { return c - at(*b, i); })));
}

// The entries "Vector2f" and "Vector3f" share, besides Set and Scale.
template <class T>
void registerPlanarAndSpatial() {
    methods<T, sqrMagnitude<T>>("SqrMagnitude");
    methods<T, magnitude<T>>("Magnitude");
    methods<T, inverse<T>>("Inverse");
    methods<T, normalize<T>>("Normalize");
    methods<T, normalizeSafe<T>>("NormalizeSafe");
    method<T, minOf<T>>("min");
    method<T, maxOf<T>>("max");
    methods<T, compareApproximately<T>>("CompareApproximately");
    methods<T, isNormalized<T>>("IsNormalized");
    methods<T, abs<T>>("Abs");
    methods<T, isFinite<T>>("IsFinite");
    methods<T, normalizeFast<T>>("NormalizeFast");
    methods<T, distance<T>>("Distance");
}

// The entries every vector class has: six metamethods (the product is the
// class's own), Dot, Lerp, copy and the component fields.
template <class T, LuaFunction ToString>
void registerVectorCommon() {
    metamethod<T, add<T>>("__add");
    metamethod<T, sub<T>>("__sub");
    metamethod<T, unm<T>>("__unm");
    metamethod<T, div<T>>("__div");
    metamethod<T, eq<T>>("__eq");
    metamethod<T, ToString>("__tostring");
    methods<T, dot<T>>("Dot");
    methods<T, lerp<T>>("Lerp");
    method<T, copy<T>>("copy");
    LuaPrimitive<T>::s_construct = construct<T>;
}

}  // namespace luamath

// Registration of each binding file's tables; run once from registerLuaValueFields.
void registerLuaVector2();
void registerLuaVector3();
void registerLuaVector4();
void registerLuaQuaternion();
void registerLuaMatrix3x3();
void registerLuaColor();
void registerLuaRect();
void registerLuaRay();
void registerLuaAABB();
void registerLuaGuid();
void registerLuaDynamicBitset();

}  // namespace LustrinEngine
