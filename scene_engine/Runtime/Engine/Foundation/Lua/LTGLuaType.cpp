#include "scene_engine/Runtime/Engine/Foundation/Lua/LTGLuaType.h"

#include <lua.hpp>

#include <unordered_map>
#include <unordered_set>

#include "foundation/Math/Color.h"
#include "foundation/Math/Rect.h"
#include "foundation/log/LELogSystem.h"
#include "scene_engine/Runtime/Engine/Foundation/DynamicBitset.h"
#include "scene_engine/Runtime/Engine/Foundation/Geo/AABB.h"
#include "scene_engine/Runtime/Engine/Foundation/Geo/Ray.h"
#include "scene_engine/Runtime/Engine/Foundation/Guid.h"
#include "scene_engine/Runtime/Engine/Foundation/Map.h"
#include "scene_engine/Runtime/Engine/Foundation/PrimitiveVector.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Object.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTI.h"
#include "scene_engine/Runtime/Engine/Foundation/Script/ScriptManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Variant.h"
#include "scene_engine/Runtime/Engine/Foundation/Vector.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"

namespace LustrinEngine {

namespace {

char kClassKey;  // its address keys the metatable -> class id table

// Tables nested deeper than this are not converted (nor is a table that
// contains itself): a script must not make the host recurse without end.
constexpr int kMaxTableDepth = 100;

LuaUserData* newUserData(lua_State* L) {
    auto* ud = static_cast<LuaUserData*>(lua_newuserdata(L, sizeof(LuaUserData)));
    ud->type = nullptr;
    ud->owning = 0;
    ud->pointer = nullptr;
    ud->instanceId = 0;
    return ud;
}

// Sets the registry metatable `name` on the userdata at the top.  A class
// that was never bound has no collector to free the payload, so the payload
// is freed here and the userdata stays empty.
template <class T>
void finishValue(lua_State* L, LuaUserData* ud, const char* name) {
    lua_getfield(L, LUA_REGISTRYINDEX, name);
    if (lua_istable(L, -1)) {
        lua_setmetatable(L, -2);
        return;
    }
    lua_pop(L, 1);
    delete static_cast<T*>(ud->pointer);
    ud->pointer = nullptr;
}

template <class T>
void pushCopy(lua_State* L, const T& value, const char* name) {
    LuaUserData* ud = newUserData(L);
    ud->pointer = new T(value);
    finishValue<T>(L, ud, name);
}

template <class T>
void pushVariantAs(lua_State* L, const Variant& v) {
    lua_push(L, static_cast<T>(v));
}

using VariantPush = void (*)(lua_State*, const Variant&);

// The push function of each Variant kind; kinds without one push nil.
const std::unordered_map<uint32_t, VariantPush>& luaPushMethods() {
    static const std::unordered_map<uint32_t, VariantPush> table = {
        {VT_NIL, [](lua_State* L, const Variant&) { lua_pushnil(L); }},
        {VT_INT64, [](lua_State* L, const Variant& v) { lua_push(L, v.asInt64()); }},
        {VT_BOOL, [](lua_State* L, const Variant& v) { lua_push(L, static_cast<bool>(v)); }},
        {VT_DOUBLE, [](lua_State* L, const Variant& v) { lua_push(L, v.asDouble()); }},
        {VT_STRING, [](lua_State* L, const Variant& v) { lua_push(L, v.toString()); }},
        {VT_VECTOR2F, pushVariantAs<Vector2f>},
        {VT_VECTOR3F, pushVariantAs<Vector3f>},
        {VT_VECTOR4F, pushVariantAs<Vector4f>},
        {VT_MATRIX3X3F, pushVariantAs<Matrix3x3f>},
        {VT_MATRIX4X4F, pushVariantAs<Matrix4x4f>},
        {VT_QUATERNIONF, pushVariantAs<Quaternionf>},
        {VT_AABB, pushVariantAs<AABB>},
        {VT_RAY, pushVariantAs<Ray>},
        {VT_GUID, pushVariantAs<Guid>},
        {VT_COLOR, pushVariantAs<Color>},
        {VT_RECT, pushVariantAs<Rect>},
        {VT_DYNAMIC_BITSET, pushVariantAs<DynamicBitset>},
        {VT_ENUM,
         [](lua_State* L, const Variant& v) {
             const VariantEnum* e = v.getEnum();
             lua_push(L, e ? e->value : 0);
         }},
        {VT_INT8_VECTOR, pushVariantAs<PrimitiveVector<signed char>>},
        {VT_INT16_VECTOR, pushVariantAs<PrimitiveVector<short>>},
        {VT_INT32_VECTOR, pushVariantAs<PrimitiveVector<int>>},
        {VT_INT64_VECTOR, pushVariantAs<PrimitiveVector<long long>>},
        {VT_UINT8_VECTOR, pushVariantAs<PrimitiveVector<unsigned char>>},
        {VT_UINT16_VECTOR, pushVariantAs<PrimitiveVector<unsigned short>>},
        {VT_UINT32_VECTOR, pushVariantAs<PrimitiveVector<unsigned int>>},
        {VT_FLOAT_VECTOR, pushVariantAs<PrimitiveVector<float>>},
        {VT_DOUBLE_VECTOR, pushVariantAs<PrimitiveVector<double>>},
        {VT_STRING_VECTOR, pushVariantAs<PrimitiveVector<std::string>>},
        {VT_VEC2_VECTOR, pushVariantAs<PrimitiveVector<Vector2f>>},
        {VT_VEC3_VECTOR, pushVariantAs<PrimitiveVector<Vector3f>>},
        {VT_VEC4_VECTOR, pushVariantAs<PrimitiveVector<Vector4f>>},
        {VT_MAT3_VECTOR, pushVariantAs<PrimitiveVector<Matrix3x3f>>},
        {VT_MAT4_VECTOR, pushVariantAs<PrimitiveVector<Matrix4x4f>>},
        {VT_QUAT_VECTOR, pushVariantAs<PrimitiveVector<Quaternionf>>},
        {VT_VECTOR, pushVariantAs<Vector>},
        {VT_MAP, pushVariantAs<Map>},
        {VT_OBJECT, [](lua_State* L, const Variant& v) { lua_push(L, v.getObject()); }},
    };
    return table;
}

template <class T>
Variant copyOf(void* p) {
    return p ? Variant(*static_cast<T*>(p)) : Variant();
}

// The tables being converted now, and how deep the conversion is.
struct TableWalk {
    std::unordered_set<const void*> open;
    int depth = 0;
};

Variant toVariant(lua_State* L, int idx, TableWalk* walk);

Vector toVector(lua_State* L, int idx, TableWalk* walk) {
    Vector out;
    const int n = static_cast<int>(lua_objlen(L, idx));
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, idx, i);
        out.pushBack(toVariant(L, lua_gettop(L), walk));
        lua_pop(L, 1);
    }
    return out;
}

Map toMap(lua_State* L, int idx, TableWalk* walk) {
    Map out;
    lua_pushnil(L);
    while (lua_next(L, idx) != 0) {
        // A copy of the key is converted, so lua_next sees the key untouched.
        lua_pushvalue(L, -2);
        Variant key = toVariant(L, lua_gettop(L), walk);
        Variant value = toVariant(L, lua_gettop(L) - 1, walk);
        lua_pop(L, 2);
        out.set(key, value);
    }
    return out;
}

Variant tableToVariant(lua_State* L, int idx, TableWalk* walk) {
    const void* table = lua_topointer(L, idx);
    if (walk->depth >= kMaxTableDepth || walk->open.count(table) || !lua_checkstack(L, 4)) {
        LE_LOGT(LE_LOG_WARNING, LE_SCRIPT_TAG, "table nested too deep or containing itself read as nil");
        return Variant();
    }
    walk->open.insert(table);
    ++walk->depth;
    Variant out = lua_objlen(L, idx) != 0 ? Variant(toVector(L, idx, walk)) : Variant(toMap(L, idx, walk));
    --walk->depth;
    walk->open.erase(table);
    return out;
}

Variant userDataToVariant(lua_State* L, int idx) {
    const int id = lua_class_of(L, idx);
    if (id == LUA_CLASS_NONE) return Variant();
    auto* ud = static_cast<LuaUserData*>(lua_touserdata(L, idx));
    void* p = ud->pointer;
    switch (id) {
        case LUA_CLASS_OBJECT: {
            Object* object = lua_to_object(L, idx);
            return object ? Variant(object) : Variant();
        }
        case LUA_CLASS_VECTOR2F: return copyOf<Vector2f>(p);
        case LUA_CLASS_VECTOR3F: return copyOf<Vector3f>(p);
        case LUA_CLASS_VECTOR4F: return copyOf<Vector4f>(p);
        case LUA_CLASS_QUATERNIONF: return copyOf<Quaternionf>(p);
        case LUA_CLASS_MATRIX3X3F: return copyOf<Matrix3x3f>(p);
        case LUA_CLASS_MATRIX4X4F: return copyOf<Matrix4x4f>(p);
        case LUA_CLASS_RECT: return copyOf<Rect>(p);
        case LUA_CLASS_COLOR: return copyOf<Color>(p);
        case LUA_CLASS_AABB: return copyOf<AABB>(p);
        case LUA_CLASS_GUID: return copyOf<Guid>(p);
        case LUA_CLASS_DYNAMIC_BITSET: return copyOf<DynamicBitset>(p);
        case LUA_CLASS_RAY: return copyOf<Ray>(p);
        case LUA_CLASS_MAP: return copyOf<Map>(p);
        case LUA_CLASS_VECTOR: return copyOf<Vector>(p);
        case LUA_CLASS_INT8_VECTOR: return copyOf<PrimitiveVector<signed char>>(p);
        case LUA_CLASS_INT16_VECTOR: return copyOf<PrimitiveVector<short>>(p);
        case LUA_CLASS_INT32_VECTOR: return copyOf<PrimitiveVector<int>>(p);
        case LUA_CLASS_INT64_VECTOR: return copyOf<PrimitiveVector<long long>>(p);
        case LUA_CLASS_UINT8_VECTOR: return copyOf<PrimitiveVector<unsigned char>>(p);
        case LUA_CLASS_UINT16_VECTOR: return copyOf<PrimitiveVector<unsigned short>>(p);
        case LUA_CLASS_UINT32_VECTOR: return copyOf<PrimitiveVector<unsigned int>>(p);
        case LUA_CLASS_FLOAT_VECTOR: return copyOf<PrimitiveVector<float>>(p);
        case LUA_CLASS_DOUBLE_VECTOR: return copyOf<PrimitiveVector<double>>(p);
        case LUA_CLASS_STRING_VECTOR: return copyOf<PrimitiveVector<std::string>>(p);
        case LUA_CLASS_VEC2_VECTOR: return copyOf<PrimitiveVector<Vector2f>>(p);
        case LUA_CLASS_VEC3_VECTOR: return copyOf<PrimitiveVector<Vector3f>>(p);
        case LUA_CLASS_VEC4_VECTOR: return copyOf<PrimitiveVector<Vector4f>>(p);
        case LUA_CLASS_QUAT_VECTOR: return copyOf<PrimitiveVector<Quaternionf>>(p);
        default: return Variant();  // matrix arrays and singletons read as nil
    }
}

Variant toVariant(lua_State* L, int idx, TableWalk* walk) {
    switch (lua_type(L, idx)) {
        case LUA_TBOOLEAN: return Variant(lua_toboolean(L, idx) != 0);
        case LUA_TNUMBER: return Variant(static_cast<double>(lua_tonumber(L, idx)));
        case LUA_TSTRING: {
            size_t len = 0;
            const char* s = lua_tolstring(L, idx, &len);
            return Variant(std::string(s, len));
        }
        case LUA_TTABLE: return tableToVariant(L, idx, walk);
        case LUA_TUSERDATA: return userDataToVariant(L, idx);
        default: return Variant();
    }
}

}  // namespace

void lua_install_class_registry(lua_State* L) {
    lua_pushlightuserdata(L, &kClassKey);
    lua_newtable(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

void lua_register_class_metatable(lua_State* L, int classId) {
    const int mt = lua_gettop(L);
    lua_pushlightuserdata(L, &kClassKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, mt);
        lua_pushinteger(L, classId);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

int lua_class_of(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TUSERDATA || lua_objlen(L, idx) < sizeof(LuaUserData)) return LUA_CLASS_NONE;
    if (!lua_getmetatable(L, idx)) return LUA_CLASS_NONE;
    lua_pushlightuserdata(L, &kClassKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    int id = LUA_CLASS_NONE;
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, -2);
        lua_rawget(L, -2);
        id = static_cast<int>(lua_tointeger(L, -1));
        lua_pop(L, 1);
    }
    lua_pop(L, 2);
    return id;
}

bool lua_object_is(const Object* object, const RTTI* record) {
    return object && record && object->isInstanceOfRTTI(record);
}

Object* lua_to_object(lua_State* L, int idx) {
    if (lua_class_of(L, idx) != LUA_CLASS_OBJECT) return nullptr;
    auto* ud = static_cast<LuaUserData*>(lua_touserdata(L, idx));
    auto* object = static_cast<Object*>(ud->pointer);
    if (!object || ud->owning) return object;
    // A weak userdata names its object by id: a released object no longer
    // resolves, so the script reads nil rather than freed memory.
    Quorer* q = Quorer::current();
    ObjectManager* objects = q ? q->getObjectManager() : nullptr;
    return objects && objects->idToPointer(ud->instanceId) == object ? object : nullptr;
}

void* lua_to_ptr_of_class(lua_State* L, int idx, int classId) {
    if (classId == LUA_CLASS_OBJECT) return lua_to_object(L, idx);
    if (lua_class_of(L, idx) != classId) return nullptr;
    return static_cast<LuaUserData*>(lua_touserdata(L, idx))->pointer;
}

void lua_push(lua_State* L, bool v) { lua_pushboolean(L, v ? 1 : 0); }
void lua_push(lua_State* L, int v) { lua_pushinteger(L, v); }
void lua_push(lua_State* L, long long v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
void lua_push(lua_State* L, float v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
void lua_push(lua_State* L, double v) { lua_pushnumber(L, v); }
void lua_push(lua_State* L, const char* v) {
    if (v)
        lua_pushstring(L, v);
    else
        lua_pushnil(L);
}
void lua_push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
void lua_push(lua_State* L, const Vector2f& v) { pushCopy(L, v, "Vector2f"); }
void lua_push(lua_State* L, const Vector3f& v) { pushCopy(L, v, "Vector3f"); }
void lua_push(lua_State* L, const Vector4f& v) { pushCopy(L, v, "Vector4f"); }
void lua_push(lua_State* L, const Quaternionf& v) { pushCopy(L, v, "Quaternionf"); }
void lua_push(lua_State* L, const Rect& v) { pushCopy(L, v, "Rect"); }
void lua_push(lua_State* L, const Color& v) { pushCopy(L, v, "Color"); }
void lua_push(lua_State* L, const AABB& v) { pushCopy(L, v, "AABB"); }
void lua_push(lua_State* L, const Guid& v) { pushCopy(L, v, "Guid"); }
void lua_push(lua_State* L, const Matrix3x3f& v) { pushCopy(L, v, "Matrix3x3f"); }
void lua_push(lua_State* L, const Matrix4x4f& v) { pushCopy(L, v, "Matrix4x4f"); }
void lua_push(lua_State* L, const Ray& v) { pushCopy(L, v, "Ray"); }
void lua_push(lua_State* L, const DynamicBitset& v) { pushCopy(L, v, "DynamicBitset"); }
void lua_push(lua_State* L, const Map& v) { pushCopy(L, v, "Map"); }
void lua_push(lua_State* L, const Vector& v) { pushCopy(L, v, "Vector"); }

template <class T>
void lua_push(lua_State* L, const PrimitiveVector<T>& v) {
    pushCopy(L, v, PrimitiveVectorTraits<T>::name);
}
template void lua_push(lua_State*, const PrimitiveVector<signed char>&);
template void lua_push(lua_State*, const PrimitiveVector<short>&);
template void lua_push(lua_State*, const PrimitiveVector<int>&);
template void lua_push(lua_State*, const PrimitiveVector<long long>&);
template void lua_push(lua_State*, const PrimitiveVector<unsigned char>&);
template void lua_push(lua_State*, const PrimitiveVector<unsigned short>&);
template void lua_push(lua_State*, const PrimitiveVector<unsigned int>&);
template void lua_push(lua_State*, const PrimitiveVector<float>&);
template void lua_push(lua_State*, const PrimitiveVector<double>&);
template void lua_push(lua_State*, const PrimitiveVector<std::string>&);
template void lua_push(lua_State*, const PrimitiveVector<Vector2f>&);
template void lua_push(lua_State*, const PrimitiveVector<Vector3f>&);
template void lua_push(lua_State*, const PrimitiveVector<Vector4f>&);
template void lua_push(lua_State*, const PrimitiveVector<Quaternionf>&);
template void lua_push(lua_State*, const PrimitiveVector<Matrix3x3f>&);
template void lua_push(lua_State*, const PrimitiveVector<Matrix4x4f>&);

namespace {
void pushObject(lua_State* L, Object* object, bool strong) {
    if (!object) {
        lua_pushnil(L);
        return;
    }
    LuaUserData* ud = newUserData(L);
    ud->pointer = object;
    ud->instanceId = object->getInstanceId();
    RTTI* record = object->getRTTI();
    RTTI* root = RTTI::getObjectRTTI();
    lua_getfield(L, LUA_REGISTRYINDEX, record ? record->getName().c_str() : "");
    if (!lua_istable(L, -1) && root) {
        // A class bound after this interpreter was made: the root class's
        // metatable still collects it.
        lua_pop(L, 1);
        lua_getfield(L, LUA_REGISTRYINDEX, root->getName().c_str());
    }
    if (!lua_istable(L, -1)) {
        // No binding at all: an empty userdata that holds nothing.
        lua_pop(L, 1);
        ud->pointer = nullptr;
        return;
    }
    lua_setmetatable(L, -2);
    if (strong) {
        ud->owning = 1;
        object->retain();
    }
}
}  // namespace

void lua_push(lua_State* L, Object* object) { pushObject(L, object, true); }

void lua_push_weak(lua_State* L, Object* object) {
    pushObject(L, object, !object || object->getInstanceId() == 0);
}

void lua_push(lua_State* L, const Variant& v) {
    const auto& table = luaPushMethods();
    auto it = table.find(v.getType());
    if (it == table.end()) {
        lua_pushnil(L);
        return;
    }
    it->second(L, v);
}

template <>
bool lua_to<bool>(lua_State* L, int idx) {
    return lua_toboolean(L, idx) != 0;
}
template <>
float lua_to<float>(lua_State* L, int idx) {
    return static_cast<float>(lua_tonumber(L, idx));
}
template <>
double lua_to<double>(lua_State* L, int idx) {
    return static_cast<double>(lua_tonumber(L, idx));
}
template <>
std::string lua_to<std::string>(lua_State* L, int idx) {
    // lua_tolstring turns a number slot into a string: read a copy.
    const int t = lua_type(L, idx);
    if (t != LUA_TSTRING && t != LUA_TNUMBER) return std::string();
    lua_pushvalue(L, idx);
    size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    std::string out = s ? std::string(s, len) : std::string();
    lua_pop(L, 1);
    return out;
}
template <>
Variant lua_to<Variant>(lua_State* L, int idx) {
    TableWalk walk;
    return toVariant(L, idx < 0 && idx > LUA_REGISTRYINDEX ? lua_gettop(L) + idx + 1 : idx, &walk);
}
template <>
Vector lua_to<Vector>(lua_State* L, int idx) {
    if (!lua_istable(L, idx)) return Vector();
    idx = idx < 0 && idx > LUA_REGISTRYINDEX ? lua_gettop(L) + idx + 1 : idx;
    TableWalk walk;
    walk.open.insert(lua_topointer(L, idx));
    return toVector(L, idx, &walk);
}
template <>
Map lua_to<Map>(lua_State* L, int idx) {
    if (!lua_istable(L, idx)) return Map();
    idx = idx < 0 && idx > LUA_REGISTRYINDEX ? lua_gettop(L) + idx + 1 : idx;
    TableWalk walk;
    walk.open.insert(lua_topointer(L, idx));
    return toMap(L, idx, &walk);
}

}  // namespace LustrinEngine
