// Registration of the value classes' dispatch tables, each filled by its own
// binding file; run once, before the first interpreter binds the classes.
#include <mutex>

#include "scene_engine/Runtime/Engine/Foundation/Lua/LTGLuaInternal.h"
#include "scene_engine/Runtime/Engine/Foundation/Lua/LTGLuaValueMath.h"

namespace LustrinEngine {

void registerLuaValueFields() {
    static std::once_flag once;
    std::call_once(once, [] {
        registerLuaVector2();
        registerLuaVector3();
        registerLuaVector4();
        registerLuaQuaternion();
        registerLuaMatrix3x3();
        registerLuaColor();
        registerLuaRect();
        registerLuaRay();
        registerLuaAABB();
        registerLuaGuid();
        registerLuaDynamicBitset();
    });
}

}  // namespace LustrinEngine
