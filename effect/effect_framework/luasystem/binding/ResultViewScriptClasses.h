#pragma once
// The detection results' part of the script module: the result views
// ("LuaFaceInfo" ... "LuaClothesSegInfo"), the values they hand out
// ("LuaKeyPoint", "LuaKeyPoint3D", "vqe_rect", "vqe_fpoint", "FaceBeautyScore",
// the opaque "vqe_face_info_st") and the bounded arrays ("floatArray",
// "ushortArray" with floatArray_frompointer).
//
// Views reach scripts owned: Lua frees a view when it collects it, so a script
// may keep one as long as it likes.  What a view hands out is a copy, or an
// array that keeps the view's data alive.

#include "effect/effect_framework/luasystem/LuaPlus.h"

struct lua_State;
class BaseLuaObject;

namespace VQE {
namespace script {

// Called once by the module's own registration.
void registerResultViewScriptClasses();

// Gives a new view (from generateLuaObject or a handler) to the state: the
// returned handle is an instance that owns it.  Nil (and the view deleted)
// when the view is null or its class is not bound.
LuaPlus::LuaObject adoptView(lua_State* L, BaseLuaObject* view);

}  // namespace script
}  // namespace VQE
