#pragma once
// Conversions between engine values and script values.
//
// Every engine value a script sees is pushed by one lua_push overload, and
// every script value the engine reads goes through lua_to<T> or lua_to_ptr<T>.
// Script-side forms:
// - value objects (vectors, matrices, colours, ...): a full userdata owning a
//   heap copy of the value;
// - containers and typed arrays: a full userdata owning a heap handle that
//   shares the engine container's storage;
// - engine objects: a full userdata that owns one reference (strong) or only
//   names the object by instance id (weak; it reads as nil once the object is
//   gone).
// Kinds are recognised by the identity of their metatable, never by a field a
// script could change.  Conversions never raise and never log: values of an
// unexpected kind become nil, 0, false, "" or null.

#include <cstdint>
#include <string>

struct lua_State;

namespace LustrinEngine {

class Object;
class Variant;
class Vector;
class Map;
class DynamicBitset;
struct Vector2f;
struct Vector3f;
struct Vector4f;
struct Quaternionf;
struct Matrix3x3f;
struct Matrix4x4f;
struct Rect;
struct Color;
struct AABB;
struct Ray;
struct Guid;
template <class T>
class PrimitiveVector;

// The script class ids (the "_class" field of each class metatable).
enum LuaClass : int {
    LUA_CLASS_NONE = 0,
    LUA_CLASS_OBJECT = 1,
    LUA_CLASS_VECTOR2F = 2,
    LUA_CLASS_VECTOR3F = 3,
    LUA_CLASS_VECTOR4F = 4,
    LUA_CLASS_QUATERNIONF = 5,
    LUA_CLASS_MATRIX3X3F = 6,
    LUA_CLASS_MATRIX4X4F = 7,
    LUA_CLASS_RECT = 8,
    LUA_CLASS_COLOR = 9,
    LUA_CLASS_AABB = 10,
    LUA_CLASS_GUID = 11,
    LUA_CLASS_MAP = 12,
    LUA_CLASS_VECTOR = 13,
    LUA_CLASS_INT8_VECTOR = 14,
    LUA_CLASS_INT16_VECTOR = 15,
    LUA_CLASS_INT32_VECTOR = 16,
    LUA_CLASS_INT64_VECTOR = 17,
    LUA_CLASS_UINT8_VECTOR = 18,
    LUA_CLASS_UINT16_VECTOR = 19,
    LUA_CLASS_UINT32_VECTOR = 20,
    LUA_CLASS_FLOAT_VECTOR = 21,
    LUA_CLASS_DOUBLE_VECTOR = 22,
    LUA_CLASS_STRING_VECTOR = 23,
    LUA_CLASS_VEC2_VECTOR = 24,
    LUA_CLASS_VEC3_VECTOR = 25,
    LUA_CLASS_VEC4_VECTOR = 26,
    LUA_CLASS_QUAT_VECTOR = 27,
    LUA_CLASS_DYNAMIC_BITSET = 28,
    LUA_CLASS_RAY = 29,
    // Kinds of this host that scripts cannot name: the matrix typed arrays
    // (collected, otherwise opaque) and the engine singletons.
    LUA_CLASS_MAT3_VECTOR = 30,
    LUA_CLASS_MAT4_VECTOR = 31,
    LUA_CLASS_SINGLETON = 32,
};

// The script-side record of objects and values: three machine words, the
// third the payload pointer, followed by the instance id that a weak object
// userdata must still resolve to.
struct LuaUserData {
    void* type;        // always null
    int32_t owning;    // 1: owns one reference on the object
    void* pointer;     // the object, the value copy or the container handle
    int64_t instanceId;
};

// The class id of the value at idx, recognised by its metatable (LUA_CLASS_NONE
// for anything that is not one of this host's userdata).
int lua_class_of(lua_State* L, int idx);
// Registers a metatable (at the top of the stack) as the metatable of a class id.
void lua_register_class_metatable(lua_State* L, int classId);
// Creates the kind table of a new interpreter.
void lua_install_class_registry(lua_State* L);

// Engine to script; each pushes exactly one value.
void lua_push(lua_State* L, bool v);
void lua_push(lua_State* L, int v);
void lua_push(lua_State* L, long long v);
void lua_push(lua_State* L, float v);
void lua_push(lua_State* L, double v);
void lua_push(lua_State* L, const char* v);
void lua_push(lua_State* L, const std::string& v);
void lua_push(lua_State* L, const Vector2f& v);
void lua_push(lua_State* L, const Vector3f& v);
void lua_push(lua_State* L, const Vector4f& v);
void lua_push(lua_State* L, const Quaternionf& v);
void lua_push(lua_State* L, const Rect& v);
void lua_push(lua_State* L, const Color& v);
void lua_push(lua_State* L, const AABB& v);
void lua_push(lua_State* L, const Guid& v);
void lua_push(lua_State* L, const Matrix3x3f& v);
void lua_push(lua_State* L, const Matrix4x4f& v);
void lua_push(lua_State* L, const Ray& v);
void lua_push(lua_State* L, const DynamicBitset& v);
void lua_push(lua_State* L, const Map& v);
void lua_push(lua_State* L, const Vector& v);
template <class T>
void lua_push(lua_State* L, const PrimitiveVector<T>& v);
// A strong object userdata (one more reference); null pushes nil.
void lua_push(lua_State* L, Object* object);
void lua_push(lua_State* L, const Variant& v);
// A weak object userdata (no reference); objects without an instance id are
// pushed strong, since nothing could tell later whether they still live.
void lua_push_weak(lua_State* L, Object* object);

// Script to engine.
template <class T>
T lua_to(lua_State* L, int idx);
template <>
bool lua_to<bool>(lua_State* L, int idx);
template <>
float lua_to<float>(lua_State* L, int idx);
template <>
double lua_to<double>(lua_State* L, int idx);
template <>
std::string lua_to<std::string>(lua_State* L, int idx);
template <>
Variant lua_to<Variant>(lua_State* L, int idx);
template <>
Vector lua_to<Vector>(lua_State* L, int idx);
template <>
Map lua_to<Map>(lua_State* L, int idx);

// The live engine object at idx (a weak userdata whose object is gone gives
// null), or null when the value is not an engine object userdata.
Object* lua_to_object(lua_State* L, int idx);
// The payload pointer of the userdata at idx when its class id is classId.
void* lua_to_ptr_of_class(lua_State* L, int idx, int classId);

// The script class id of an engine type; engine object classes are id 1.
template <class T>
struct LuaClassOf {
    static constexpr int id = LUA_CLASS_OBJECT;
};
#define LTG_LUA_CLASS_OF(T, ID)            \
    template <>                            \
    struct LuaClassOf<T> {                 \
        static constexpr int id = ID;      \
    };
LTG_LUA_CLASS_OF(Vector2f, LUA_CLASS_VECTOR2F)
LTG_LUA_CLASS_OF(Vector3f, LUA_CLASS_VECTOR3F)
LTG_LUA_CLASS_OF(Vector4f, LUA_CLASS_VECTOR4F)
LTG_LUA_CLASS_OF(Quaternionf, LUA_CLASS_QUATERNIONF)
LTG_LUA_CLASS_OF(Matrix3x3f, LUA_CLASS_MATRIX3X3F)
LTG_LUA_CLASS_OF(Matrix4x4f, LUA_CLASS_MATRIX4X4F)
LTG_LUA_CLASS_OF(Rect, LUA_CLASS_RECT)
LTG_LUA_CLASS_OF(Color, LUA_CLASS_COLOR)
LTG_LUA_CLASS_OF(AABB, LUA_CLASS_AABB)
LTG_LUA_CLASS_OF(Guid, LUA_CLASS_GUID)
LTG_LUA_CLASS_OF(Map, LUA_CLASS_MAP)
LTG_LUA_CLASS_OF(Vector, LUA_CLASS_VECTOR)
LTG_LUA_CLASS_OF(DynamicBitset, LUA_CLASS_DYNAMIC_BITSET)
LTG_LUA_CLASS_OF(Ray, LUA_CLASS_RAY)
LTG_LUA_CLASS_OF(PrimitiveVector<signed char>, LUA_CLASS_INT8_VECTOR)
LTG_LUA_CLASS_OF(PrimitiveVector<short>, LUA_CLASS_INT16_VECTOR)
LTG_LUA_CLASS_OF(PrimitiveVector<int>, LUA_CLASS_INT32_VECTOR)
LTG_LUA_CLASS_OF(PrimitiveVector<long long>, LUA_CLASS_INT64_VECTOR)
LTG_LUA_CLASS_OF(PrimitiveVector<unsigned char>, LUA_CLASS_UINT8_VECTOR)
LTG_LUA_CLASS_OF(PrimitiveVector<unsigned short>, LUA_CLASS_UINT16_VECTOR)
LTG_LUA_CLASS_OF(PrimitiveVector<unsigned int>, LUA_CLASS_UINT32_VECTOR)
LTG_LUA_CLASS_OF(PrimitiveVector<float>, LUA_CLASS_FLOAT_VECTOR)
LTG_LUA_CLASS_OF(PrimitiveVector<double>, LUA_CLASS_DOUBLE_VECTOR)
LTG_LUA_CLASS_OF(PrimitiveVector<std::string>, LUA_CLASS_STRING_VECTOR)
LTG_LUA_CLASS_OF(PrimitiveVector<Vector2f>, LUA_CLASS_VEC2_VECTOR)
LTG_LUA_CLASS_OF(PrimitiveVector<Vector3f>, LUA_CLASS_VEC3_VECTOR)
LTG_LUA_CLASS_OF(PrimitiveVector<Vector4f>, LUA_CLASS_VEC4_VECTOR)
LTG_LUA_CLASS_OF(PrimitiveVector<Quaternionf>, LUA_CLASS_QUAT_VECTOR)
LTG_LUA_CLASS_OF(PrimitiveVector<Matrix3x3f>, LUA_CLASS_MAT3_VECTOR)
LTG_LUA_CLASS_OF(PrimitiveVector<Matrix4x4f>, LUA_CLASS_MAT4_VECTOR)
#undef LTG_LUA_CLASS_OF

class RTTI;
// Whether an object's class is the record's class or derives from it.
bool lua_object_is(const Object* object, const RTTI* record);

// The payload of the userdata at idx when it is of T's script class: a
// live object for engine classes (checked against T's record), the value copy
// or container handle otherwise; null for anything else.
template <class T>
T* lua_to_ptr(lua_State* L, int idx) {
    if constexpr (LuaClassOf<T>::id == LUA_CLASS_OBJECT) {
        Object* object = lua_to_object(L, idx);
        return object && lua_object_is(object, T::getRTTIStatic()) ? static_cast<T*>(object) : nullptr;
    } else {
        return static_cast<T*>(lua_to_ptr_of_class(L, idx, LuaClassOf<T>::id));
    }
}

}  // namespace LustrinEngine
