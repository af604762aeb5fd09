#include "effect/effect_framework/luasystem/binding/CalvorineModule.h"

#include <mutex>
#include <vector>

#include "effect/api/vqe_effect_version.h"
#include "effect/effect_framework/luasystem/BaseLuaObject.h"
#include "effect/effect_framework/luasystem/binding/ChainScriptClasses.h"
#include "effect/effect_framework/luasystem/binding/EventScriptClasses.h"
#include "effect/effect_framework/luasystem/binding/RenderCoreScriptClasses.h"
#include "effect/effect_framework/luasystem/binding/ResultViewScriptClasses.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"
#include "foundation/log/VQELog.h"

namespace VQE {
namespace script {

namespace {

int calvLogLevel(lua_State* L) {
    int level = 0;
    if (!checkArgCount(L, 2, 2) || !ScriptValue<int>::get(L, 1, level)) return raiseError(L);
    if (lua_type(L, 2) != LUA_TSTRING) {
        pushArgError(L, 2, "char const *");
        return raiseError(L);
    }
    VQE_LOG(level, "%s", lua_tostring(L, 2));
    return 0;
}

int calvPrint(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    if (lua_type(L, 1) != LUA_TSTRING && lua_type(L, 1) != LUA_TNUMBER) {
        pushArgError(L, 1, "char const *");
        return raiseError(L);
    }
    VQE_LOG(4, "%s", lua_tostring(L, 1));
    return 0;
}

int calvGetSDKVersion(lua_State* L) {
    if (!checkArgCount(L, 0, 0)) return raiseError(L);
    char version[7] = {0};  // per call, so concurrent states never share it
    if (vqe_effect_get_sdk_version(version, sizeof(version)) != 0) version[0] = '\0';
    lua_pushstring(L, version);
    return 1;
}

int calvAutoCast(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    BaseLuaObject* obj = getSelf<BaseLuaObject>(L, 1);
    if (!obj) return raiseError(L);
    const ScriptClass* cls = ScriptModule::instance().findClass(obj->getClassName());
    void* p = (cls && cls->fromBaseLuaObject) ? cls->fromBaseLuaObject(obj) : nullptr;
    if (!p) {
        lua_pushfstring(L, "Error in %s: no bound class for '%s'", functionName(L), obj->getClassName());
        return raiseError(L);
    }
    pushInstance(L, cls, p, false);
    return 1;
}

// Coordinate pairs live in a Lua table {x1, y1, x2, y2, ...} changed in place; a
// count beyond the table's pairs is an error, never a write past the data.
template <bool kScale>
int calvVertexOp(lua_State* L) {
    int count = 0;
    float x = 0.f, y = 0.f;
    if (!checkArgCount(L, 4, 4)) return raiseError(L);
    if (!lua_istable(L, 1)) {
        pushArgError(L, 1, "float *");
        return raiseError(L);
    }
    if (!ScriptValue<int>::get(L, 2, count) || !ScriptValue<float>::get(L, 3, x) ||
        !ScriptValue<float>::get(L, 4, y))
        return raiseError(L);
    if (count <= 0) return 0;
    int pairs = static_cast<int>(lua_objlen(L, 1) / 2);
    if (count > pairs) {
        lua_pushfstring(L, "Error in %s: count %d exceeds the %d coordinate pairs given", functionName(L), count, pairs);
        return raiseError(L);
    }
    for (int i = 1; i <= 2 * count; ++i) {
        lua_rawgeti(L, 1, i);
        if (lua_type(L, -1) != LUA_TNUMBER) {
            lua_pop(L, 1);
            pushArgError(L, 1, "float *");
            return raiseError(L);
        }
        lua_pop(L, 1);
    }
    for (int i = 0; i < count; ++i) {
        for (int k = 0; k < 2; ++k) {
            int idx = 2 * i + 1 + k;
            lua_rawgeti(L, 1, idx);
            float v = static_cast<float>(lua_tonumber(L, -1));
            lua_pop(L, 1);
            float f = k == 0 ? x : y;
            v = kScale ? v * f : v + f;
            lua_pushnumber(L, v);
            lua_rawseti(L, 1, idx);
        }
    }
    return 0;
}

}  // namespace

void registerCalvorineBuiltins() {
    static std::once_flag once;
    std::call_once(once, [] {
        ScriptModule& m = ScriptModule::instance();
        m.addFunction("LOG_LEVEL", calvLogLevel);
        m.addFunction("print", calvPrint);
        m.addFunction("getSDKVersion", calvGetSDKVersion);
        m.addFunction("autoCastBaseLuaObject", calvAutoCast);
        m.addFunction("scaleVertex2DfPtr", calvVertexOp<true>);
        m.addFunction("translateVertex2DfPtr", calvVertexOp<false>);
        ClassBuilder<BaseLuaObject>("BaseLuaObject", "BaseLuaObject").constructor().done();
        registerEventScriptClasses();
        registerRenderCoreScriptClasses();
        registerChainScriptClasses();
        registerResultViewScriptClasses();
    });
}

}  // namespace script
}  // namespace VQE

extern "C" int luaopen_Calvorine(lua_State* L) {
    VQE::script::registerCalvorineBuiltins();
    return VQE::script::ScriptModule::instance().open(L);
}

LuaPlus::LuaObject GetEffectLuaObject(lua_State* L, const char* className, void* object) {
    if (!L || !object) return LuaPlus::LuaObject();
    const VQE::script::ScriptClass* cls = VQE::script::ScriptModule::instance().findClass(className);
    if (!cls) return LuaPlus::LuaObject();
    if (!cls->wrapsNativePointer) {
        VQE_LOG(6, "GetEffectLuaObject: class %s is not wrapped from a bare pointer", className);
        return LuaPlus::LuaObject();
    }
    int top = lua_gettop(L);
    if (cls->retain) {
        // A reference-counted object: the instance holds its own reference.
        cls->retain(object);
        VQE::script::pushInstance(L, cls, object, true);
    } else {
        VQE::script::pushInstance(L, cls, object, false);
    }
    LuaPlus::LuaObject out;
    if (!lua_isnil(L, -1)) out = LuaPlus::LuaObject(L, -1);
    lua_settop(L, top);
    return out;
}
