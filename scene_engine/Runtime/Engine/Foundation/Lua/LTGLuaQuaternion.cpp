// The script class "Quaternionf": constructors, fields, metamethods and its
// method table of 19 entries.  Field writes, Set and inverse on a proxy
// change the property storage directly.
#include <lua.hpp>

#include "foundation/Math/Quaternionf.h"
#include "foundation/Math/Rotation.h"
#include "scene_engine/Runtime/Engine/Foundation/Lua/LTGLuaValueMath.h"

namespace LustrinEngine {

namespace {

using namespace luamath;
using Q = Quaternionf;

int toString(lua_State* L) { return tostring<Q>(L, "Quaternionf"); }

int mul(lua_State* L) {
    const Q* a = lua_to_primitive<Q>(L, 1);
    const Q* b = lua_to_primitive<Q>(L, 2);
    if (!a || !b) return 0;
    return pushValue(L, *a * *b);
}

// Static: called on a value (one argument) it answers nothing.
int identity(lua_State* L) { return lua_gettop(L) == 0 ? pushValue(L, Q::identity()) : 0; }

// Conjugates self in place, which inverts a unit quaternion.
int inverse(lua_State* L) {
    Q* q = lua_to_primitive<Q>(L, 1);
    if (q && lua_gettop(L) == 1) *q = Conjugate(*q);
    return 0;
}

int eulerToQuaternion(lua_State* L) {
    const Vector3f* e = lua_to_primitive<Vector3f>(L, 1);
    return e ? pushValue(L, EulerToQuaternion(*e)) : 0;
}

int quaternionToEuler(lua_State* L) {
    const Q* q = lua_to_primitive<Q>(L, 1);
    return q ? pushValue(L, QuaternionToEuler(*q)) : 0;
}

int fromToQuaternionSafe(lua_State* L) {
    const Vector3f* from = lua_to_primitive<Vector3f>(L, 1);
    const Vector3f* to = lua_to_primitive<Vector3f>(L, 2);
    if (!from || !to || lua_gettop(L) != 2) return 0;
    return pushValue(L, FromToQuaternionSafe(*from, *to));
}

// The identity when the look rotation fails.
int lookRotationToQuaternion(lua_State* L) {
    const Vector3f* forward = lua_to_primitive<Vector3f>(L, 1);
    const Vector3f* up = lua_to_primitive<Vector3f>(L, 2);
    if (!forward || !up || lua_gettop(L) != 2) return 0;
    Q q = Q::identity();
    if (!LookRotationToQuaternion(*forward, *up, &q)) q = Q::identity();
    return pushValue(L, q);
}

int rotateVectorByQuat(lua_State* L) {
    const Q* q = lua_to_primitive<Q>(L, 1);
    const Vector3f* v = lua_to_primitive<Vector3f>(L, 2);
    if (!q || !v || lua_gettop(L) != 2) return 0;
    return pushValue(L, RotateVectorByQuat(*q, *v));
}

int slerp(lua_State* L) {
    const Q* a = lua_to_primitive<Q>(L, 1);
    const Q* b = lua_to_primitive<Q>(L, 2);
    if (!a || !b || lua_gettop(L) != 3) return 0;
    return pushValue(L, Slerp(*a, *b, number(L, 3)));
}

int axisAngleToQuaternion(lua_State* L) {
    const Vector3f* axis = lua_to_primitive<Vector3f>(L, 1);
    if (!axis || lua_gettop(L) != 2) return 0;
    return pushValue(L, AxisAngleToQuaternion(*axis, number(L, 2)));
}

}  // namespace

void registerLuaQuaternion() {
    LuaPrimitive<Q>::s_construct = construct<Q>;
    metamethod<Q, add<Q>>("__add");
    metamethod<Q, sub<Q>>("__sub");
    metamethod<Q, mul>("__mul");
    metamethod<Q, unm<Q>>("__unm");
    metamethod<Q, eq<Q>>("__eq");
    metamethod<Q, toString>("__tostring");
    methods<Q, setDirect<Q>>("Set");
    method<Q, identity>("identity");
    method<Q, inverse>("inverse");
    methods<Q, eulerToQuaternion>("EulerToQuaternion");
    methods<Q, quaternionToEuler>("QuaternionToEuler");
    method<Q, copy<Q>>("copy");
    methods<Q, fromToQuaternionSafe>("FromToQuaternionSafe");
    methods<Q, lookRotationToQuaternion>("LookRotationToQuaternion");
    methods<Q, rotateVectorByQuat>("RotateVectorByQuat");
    methods<Q, slerp>("Slerp");
    methods<Q, axisAngleToQuaternion>("AxisAngleToQuaternion");
    LuaPrimitive<Q>::s_getters["x"] = readField<Q, &Q::x>;
    LuaPrimitive<Q>::s_getters["y"] = readField<Q, &Q::y>;
    LuaPrimitive<Q>::s_getters["z"] = readField<Q, &Q::z>;
    LuaPrimitive<Q>::s_getters["w"] = readField<Q, &Q::w>;
    LuaPrimitive<Q>::s_setters["x"] = writeFieldDirect<Q, &Q::x>;
    LuaPrimitive<Q>::s_setters["y"] = writeFieldDirect<Q, &Q::y>;
    LuaPrimitive<Q>::s_setters["z"] = writeFieldDirect<Q, &Q::z>;
    LuaPrimitive<Q>::s_setters["w"] = writeFieldDirect<Q, &Q::w>;
}

}  // namespace LustrinEngine
