// The script class "Matrix3x3f": constructors (nine numbers row by row, or
// none for the identity), the product, approximate equality, the column
// text form and its method table of 46 entries.  Functions that change self
// or an output argument write its storage directly (a proxy's setter does not
// run).  Rows, columns and column indices outside 0..2 give no result.
#include <lua.hpp>

#include "foundation/Math/Matrix3x3f.h"
#include "foundation/Math/Rotation.h"
#include "scene_engine/Runtime/Engine/Foundation/Lua/LTGLuaValueMath.h"

namespace LustrinEngine {

namespace {

using namespace luamath;
using M = Matrix3x3f;

int construct(lua_State* L, int first) {
    const int count = lua_gettop(L) - first + 1;
    if (count == 0) return pushValue(L, M());
    if (count != 9) return 0;
    M m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m.Get(r, c) = number(L, first + 3 * r + c);
    return pushValue(L, m);
}

int mul(lua_State* L) {
    const M* a = lua_to_primitive<M>(L, 1);
    const M* b = lua_to_primitive<M>(L, 2);
    if (!a || !b) return 0;
    return pushValue(L, *a * *b);
}

int equal(lua_State* L) {
    const M* a = lua_to_primitive<M>(L, 1);
    const M* b = lua_to_primitive<M>(L, 2);
    return pushBool(L, a && b && CompareApproximately(*a, *b, Vector3f::epsilon));
}

// One printed line per column, the later ones indented by eleven blanks.
int toString(lua_State* L) {
    const M* m = lua_to_primitive<M>(L, 1);
    if (!m) return pushBool(L, true);
    double e[9];
    for (int i = 0; i < 9; ++i) e[i] = static_cast<double>((*m)[i]);
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "Matrix3x3f(%.5f, %.5f, %.5f,\n           %.5f, %.5f, %.5f,\n           %.5f, %.5f, %.5f)", e[0],
                  e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8]);
    lua_pushstring(L, buf);
    return 1;
}

// A row, column or column index: a number within 0..2.
bool index(lua_State* L, int idx, int* out) {
    if (!lua_isnumber(L, idx)) return false;
    const lua_Number v = lua_tonumber(L, idx);
    if (!(v >= 0 && v < 3)) return false;
    *out = int(v);
    return true;
}

// self plus exactly `extra` further arguments.
M* self(lua_State* L, int extra) { return lua_gettop(L) == extra + 1 ? lua_to_primitive<M>(L, 1) : nullptr; }

int set(lua_State* L) {
    M* m = self(L, 3);
    int r, c;
    if (m && index(L, 2, &r) && index(L, 3, &c) && lua_isnumber(L, 4)) m->Get(r, c) = number(L, 4);
    return 0;
}
int get(lua_State* L) {
    const M* m = self(L, 2);
    int r, c;
    if (!m || !index(L, 2, &r) || !index(L, 3, &c)) return 0;
    return pushNumber(L, m->Get(r, c));
}
int getColumn(lua_State* L) {
    const M* m = self(L, 1);
    int c;
    if (!m || !index(L, 2, &c)) return 0;
    return pushValue(L, m->GetColumn(c));
}
int multiplyVector3(lua_State* L) {
    const M* m = self(L, 1);
    const Vector3f* v = lua_to_primitive<Vector3f>(L, 2);
    return m && v ? pushValue(L, m->MultiplyVector3(*v)) : 0;
}
int multiplyVector3Transpose(lua_State* L) {
    const M* m = self(L, 1);
    const Vector3f* v = lua_to_primitive<Vector3f>(L, 2);
    if (!m || !v) return 0;
    M t = *m;
    return pushValue(L, t.Transpose().MultiplyVector3(*v));
}
int getDeterminant(lua_State* L) {
    const M* m = self(L, 0);
    return m ? pushNumber(L, m->GetDeterminant()) : 0;
}
int transpose(lua_State* L) {
    M* m = self(L, 0);
    if (!m) return 0;
    m->Transpose();
    return pushSelf(L);
}
int invert(lua_State* L) {
    M* m = self(L, 0);
    return m ? pushBool(L, m->Invert()) : 0;
}
int invertTranspose(lua_State* L) {
    if (M* m = self(L, 0)) m->InvertTranspose();
    return 0;
}
int setIdentity(lua_State* L) {
    M* m = self(L, 0);
    if (!m) return 0;
    m->SetIdentity();
    return pushSelf(L);
}
int setZero(lua_State* L) {
    M* m = self(L, 0);
    if (!m) return 0;
    m->SetZero();
    return pushSelf(L);
}
int setFromToRotation(lua_State* L) {
    M* m = self(L, 2);
    const Vector3f* from = lua_to_primitive<Vector3f>(L, 2);
    const Vector3f* to = lua_to_primitive<Vector3f>(L, 3);
    if (!m || !from || !to) return 0;
    m->SetFromToRotation(*from, *to);
    return pushSelf(L);
}
int setAxisAngle(lua_State* L) {
    M* m = self(L, 2);
    const Vector3f* axis = lua_to_primitive<Vector3f>(L, 2);
    if (!m || !axis) return 0;
    m->SetAxisAngle(*axis, number(L, 3));
    return pushSelf(L);
}
template <M& (M::*F)(const Vector3f&, const Vector3f&, const Vector3f&)>
int setBasis(lua_State* L) {
    M* m = self(L, 3);
    const Vector3f* x = lua_to_primitive<Vector3f>(L, 2);
    const Vector3f* y = lua_to_primitive<Vector3f>(L, 3);
    const Vector3f* z = lua_to_primitive<Vector3f>(L, 4);
    if (!m || !x || !y || !z) return 0;
    (m->*F)(*x, *y, *z);
    return pushSelf(L);
}
template <M& (M::*F)(const Vector3f&)>
int withVector(lua_State* L) {
    M* m = self(L, 1);
    const Vector3f* s = lua_to_primitive<Vector3f>(L, 2);
    if (!m || !s) return 0;
    (m->*F)(*s);
    return pushSelf(L);
}
int isIdentity(lua_State* L) {
    const int top = lua_gettop(L);
    const M* m = lua_to_primitive<M>(L, 1);
    if (!m || (top != 1 && top != 2)) return 0;
    return pushBool(L, m->IsIdentity(top == 2 ? number(L, 2) : Vector3f::epsilon));
}
int lookRotationToMatrix(lua_State* L) {
    const Vector3f* forward = lua_to_primitive<Vector3f>(L, 1);
    const Vector3f* up = lua_to_primitive<Vector3f>(L, 2);
    M* out = lua_to_primitive<M>(L, 3);
    if (!forward || !up || !out) return 0;
    return pushBool(L, LookRotationToMatrix(*forward, *up, out));
}
int matrixToEuler(lua_State* L) {
    const M* m = lua_to_primitive<M>(L, 1);
    Vector3f* out = lua_to_primitive<Vector3f>(L, 2);
    if (!m || !out) return 0;
    return pushBool(L, MatrixToEuler(*m, *out));
}
int eulerToMatrix(lua_State* L) {
    const Vector3f* e = lua_to_primitive<Vector3f>(L, 1);
    M* out = lua_to_primitive<M>(L, 2);
    if (e && out) EulerToMatrix(*e, *out);
    return 0;
}
int orthoNormalize(lua_State* L) {
    if (M* m = lua_to_primitive<M>(L, 1)) m->OrthoNormalize();
    return 0;
}

}  // namespace

void registerLuaMatrix3x3() {
    LuaPrimitive<M>::s_construct = construct;
    metamethod<M, mul>("__mul");
    metamethod<M, equal>("__eq");
    metamethod<M, toString>("__tostring");
    methods<M, set>("Set");
    methods<M, get>("Get");
    methods<M, getColumn>("GetColumn");
    methods<M, multiplyVector3>("MultiplyVector3");
    methods<M, multiplyVector3Transpose>("MultiplyVector3Transpose");
    methods<M, multiplyVector3Transpose>("MultiplyPoint3Transpose");
    methods<M, getDeterminant>("GetDeterminant");
    methods<M, transpose>("Transpose");
    methods<M, invert>("Invert");
    methods<M, invertTranspose>("InvertTranspose");
    methods<M, setIdentity>("SetIdentity");
    methods<M, setZero>("SetZero");
    methods<M, setFromToRotation>("SetFromToRotation");
    methods<M, setAxisAngle>("SetAxisAngle");
    methods<M, setBasis<&M::SetOrthoNormalBasis>>("SetOrthoNormalBasis");
    methods<M, setBasis<&M::SetOrthoNormalBasisInverse>>("SetOrthoNormalBasisInverse");
    methods<M, withVector<&M::SetScale>>("SetScale");
    methods<M, withVector<&M::Scale>>("Scale");
    methods<M, isIdentity>("IsIdentity");
    methods<M, lookRotationToMatrix>("LookRotationToMatrix");
    methods<M, matrixToEuler>("MatrixToEuler");
    methods<M, eulerToMatrix>("EulerToMatrix");
    methods<M, orthoNormalize>("OrthoNormalize");
}

}  // namespace LustrinEngine
