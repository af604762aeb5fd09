// Engine objects in scripts: every reflected class and enum under "Quor",
// with one shared constructor, property reader and writer, method closure,
// equality and collector.
#include <lua.hpp>

#include <deque>
#include <vector>

#include "foundation/log/LELogSystem.h"
#include "scene_engine/Runtime/Engine/Foundation/Lua/LTGLuaInternal.h"
#include "scene_engine/Runtime/Engine/Foundation/Lua/LTGLuaManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Lua/LTGLuaType.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTI.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Script/Script.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Scene.h"

namespace LustrinEngine {

namespace {

constexpr int kMethodArgs = 8;

// Creates an object of the class named by upvalue 1 and returns it strong.
int constructObject(lua_State* L) {
    return luaGuarded([L] {
        const char* name = lua_tostring(L, lua_upvalueindex(1));
        RTTI* record = name ? RTTI::getRTTI(name) : nullptr;
        if (!record || record->getKind() != RTTI_KIND_CLASS) return 0;
        // Made through the instance's registry when there is one, so the
        // object has an id (weak references to it can tell when it dies).
        Quorer* q = Quorer::current();
        ObjectManager* objects = q ? q->getObjectManager() : nullptr;
        if (objects) {
            Object* made = objects->createObject(record->getName(), 0);
            if (!made) return 0;
            lua_push(L, made);
            return 1;
        }
        Variant made = record->createInstance();
        if (!made.getObject()) return 0;
        lua_push(L, made.getObject());
        return 1;
    });
}

int objectReader(lua_State* L) {
    return luaGuarded([L] {
        Object* object = lua_to_object(L, 1);
        if (!object || lua_type(L, 2) != LUA_TSTRING) return 0;
        const char* key = lua_tostring(L, 2);
        if (pushLuaProperty(L, object, key, true)) return 1;
        RTTI* record = object->getRTTI();
        if (record && record->getMethod(Name(key), true)) {
            pushLuaMethodClosure(L, key);
            return 1;
        }
        if (object->isInstanceOf(Name("Scene")) && std::string(key) == "tween") {
            LuaManager* manager = LuaManager::fromState(L);
            const int ref = manager ? manager->getTweenRef(static_cast<Scene*>(object)) : -1;
            if (ref < 0) return 0;
            lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
            return 1;
        }
        std::function<const Variant&()> dynamic = object->getObjectPropertyGetter(Name(key));
        if (!dynamic) return 0;
        Variant value = dynamic();
        lua_push(L, value);
        return 1;
    });
}

int objectWriter(lua_State* L) {
    return luaGuarded([L] {
        Object* object = lua_to_object(L, 1);
        if (!object || lua_type(L, 2) != LUA_TSTRING) return 0;
        const char* key = lua_tostring(L, 2);
        Variant value = lua_to<Variant>(L, 3);
        RTTI* record = object->getRTTI();
        Property* p = record ? record->getProperty(Name(key), true) : nullptr;
        if (p) {
            if (Method* setter = p->getSetter()) setter->call(object, value);
            return 0;
        }
        std::function<void(const Variant&)> dynamic = object->getObjectPropertySetter(Name(key));
        if (dynamic) {
            dynamic(value);
            return 0;
        }
        LE_LOGT(LE_LOG_ERROR, LE_SCRIPT_TAG, "error:'%s' is not a property of %s.", key,
                record ? record->getName().c_str() : "");
        return 0;
    });
}

int methodClosure(lua_State* L) {
    return luaGuarded([L] {
        const char* name = lua_tostring(L, lua_upvalueindex(1));
        Object* object = lua_to_object(L, 1);
        if (!object) {
            LE_LOGT(LE_LOG_ERROR, LE_SCRIPT_TAG, "Call method '%s' with invalid object", name ? name : "");
            return 0;
        }
        return callLuaMethod(L, object, name, 2);
    });
}

int objectEquals(lua_State* L) {
    auto* a = static_cast<LuaUserData*>(lua_touserdata(L, 1));
    auto* b = static_cast<LuaUserData*>(lua_touserdata(L, 2));
    lua_pushboolean(L, a && b && a->pointer == b->pointer);
    return 1;
}

int objectCollector(lua_State* L) {
    return luaGuarded([L] {
        auto* ud = static_cast<LuaUserData*>(lua_touserdata(L, 1));
        if (!ud) {
            LE_LOGT(LE_LOG_ERROR, LE_SCRIPT_TAG, "Invalid type in GC.");
            return 0;
        }
        if (ud->owning && ud->pointer) {
            auto* object = static_cast<Object*>(ud->pointer);
            ud->pointer = nullptr;
            ud->owning = 0;
            object->release();
        }
        return 0;
    });
}

// ScriptUtils.getLuaObj(script): the script record's instance table.
int getLuaObj(lua_State* L) {
    return luaGuarded([L] {
        if (lua_gettop(L) != 1) return 0;
        Object* object = lua_to_object(L, 1);
        Script* script = object && object->isInstanceOfRTTI(Script::getRTTIStatic()) ? static_cast<Script*>(object)
                                                                                        : nullptr;
        if (!script || script->getRef() < 0) return 0;
        lua_rawgeti(L, LUA_REGISTRYINDEX, script->getRef());
        return 1;
    });
}

void setFunction(lua_State* L, int table, const char* name, lua_CFunction f) {
    lua_pushcfunction(L, f);
    lua_setfield(L, table, name);
}

void bindEnums(lua_State* L, int quor) {
    RTTIManager* rtti = QuorerManager::instance() ? QuorerManager::instance()->getRTTIManager() : nullptr;
    if (!rtti) return;
    for (RTTI* record : rtti->getEnumRttis()) {
        lua_newtable(L);
        for (const auto& entry : record->getEnumEntries()) {
            lua_pushinteger(L, entry.second);
            lua_setfield(L, -2, entry.first.c_str());
        }
        lua_setfield(L, quor, record->getName().c_str());
    }
}

void bindClass(lua_State* L, int quor, RTTI* record) {
    const char* name = record->getName().c_str();
    lua_newtable(L);
    const int cls = lua_gettop(L);
    lua_pushstring(L, name);
    lua_pushcclosure(L, constructObject, 1);
    lua_setfield(L, cls, "new");
    luaL_newmetatable(L, name);
    const int mt = lua_gettop(L);
    lua_pushinteger(L, LUA_CLASS_OBJECT);
    lua_setfield(L, mt, "_class");
    lua_pushstring(L, name);
    lua_pushcclosure(L, constructObject, 1);
    lua_setfield(L, mt, "__call");
    setFunction(L, mt, "__index", objectReader);
    setFunction(L, mt, "__newindex", objectWriter);
    setFunction(L, mt, "__eq", objectEquals);
    setFunction(L, mt, "__gc", objectCollector);
    lua_pushvalue(L, mt);
    lua_register_class_metatable(L, LUA_CLASS_OBJECT);
    lua_pop(L, 1);
    lua_setmetatable(L, cls);
    lua_setfield(L, quor, name);
}

}  // namespace

void pushLuaMethodClosure(lua_State* L, const char* name) {
    lua_pushstring(L, name);
    lua_pushcclosure(L, methodClosure, 1);
}

bool pushLuaProperty(lua_State* L, Object* object, const char* key, bool weakTest) {
    RTTI* record = object->getRTTI();
    Property* p = record ? record->getProperty(Name(key), true) : nullptr;
    if (!p) return false;
    Variant value = p->getGetter() ? p->getGetter()->call(object) : Variant();
    if (weakTest && value.isObject() && p->hasFlag(PROPERTY_WEAK_IN_SCRIPT))
        lua_push_weak(L, value.getObject());
    else
        lua_push(L, value);
    return true;
}

int callLuaMethod(lua_State* L, Object* object, const char* name, int first) {
    RTTI* record = object->getRTTI();
    Method* method = record && name ? record->getMethod(Name(name), true) : nullptr;
    if (!method) return 0;
    const int provided = lua_gettop(L) - first + 1;
    const int declared = static_cast<int>(method->getArgs().size());
    const std::vector<Variant>& defaults = method->getDefaultValues();
    const int withDefault = declared - static_cast<int>(defaults.size());
    Variant args[kMethodArgs];
    if (provided > declared) {
        // Extra arguments are dropped: the declared ones still arrive.
        LE_LOGT(LE_LOG_DEBUG, LE_SCRIPT_TAG, " %s args need %d but %d provided", name, declared, provided);
    }
    for (int i = 0; i < declared && i < kMethodArgs; ++i) {
        if (i < provided)
            args[i] = lua_to<Variant>(L, first + i);
        else if (i >= withDefault && i - withDefault < static_cast<int>(defaults.size()))
            args[i] = defaults[static_cast<size_t>(i - withDefault)];
    }
    Variant result = method->call(object, args[0], args[1], args[2], args[3], args[4], args[5], args[6], args[7]);
    lua_push(L, result);
    return 1;
}

void bindLuaObjectClasses(lua_State* L) {
    const int top = lua_gettop(L);
    lua_getglobal(L, "Quor");
    const int quor = lua_gettop(L);
    bindEnums(L, quor);
    RTTI* root = RTTI::getObjectRTTI();
    std::deque<RTTI*> queue;
    if (root) queue.push_back(root);
    while (!queue.empty()) {
        RTTI* record = queue.front();
        queue.pop_front();
        for (RTTI* child : record->getChildren()) queue.push_back(child);
        bindClass(L, quor, record);
    }
    lua_settop(L, top);
}

void bindLuaScriptUtils(lua_State* L) {
    const int top = lua_gettop(L);
    lua_getglobal(L, "Quor");
    lua_newtable(L);
    setFunction(L, lua_gettop(L), "getLuaObj", getLuaObj);
    lua_setfield(L, -2, "ScriptUtils");
    lua_newtable(L);
    lua_setfield(L, -2, "Macros");
    lua_settop(L, top);
}

}  // namespace LustrinEngine
