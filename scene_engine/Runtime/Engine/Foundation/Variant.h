#pragma once
// The engine's generic value: a tagged 64-bit payload.  Numbers and booleans
// sit in the payload; math values, strings, bitsets and enumeration values
// are owned heap copies; typed arrays, Vector and Map are shared
// reference-counted storage; an object is a retained pointer.
//
// Conversions never fail: each kind reads as every other kind with a stated
// default.  They are explicit so that comparisons of a Variant with a plain
// number never pick a conversion silently; write `static_cast<int>(v)`.

#include <cstdint>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIOf.h"

namespace LustrinEngine {

class Object;
class VectorPrivate;
class MapPrivate;

enum VariantType : uint32_t {
    VT_NIL = 0,
    VT_INT64 = 1,
    VT_BOOL = 2,
    VT_DOUBLE = 3,
    VT_STRING = 4,
    VT_VECTOR2F = 5,
    VT_VECTOR3F = 6,
    VT_VECTOR4F = 7,
    VT_MATRIX3X3F = 9,
    VT_MATRIX4X4F = 10,
    VT_QUATERNIONF = 11,
    VT_AABB = 12,
    VT_RAY = 13,
    VT_PLANE = 14,
    VT_GUID = 15,
    VT_COLOR = 16,
    VT_RECT = 17,
    VT_DYNAMIC_BITSET = 18,
    VT_ENUM = 19,
    VT_INT8_VECTOR = 20,
    VT_INT16_VECTOR = 21,
    VT_INT32_VECTOR = 22,
    VT_INT64_VECTOR = 23,
    VT_UINT8_VECTOR = 24,
    VT_UINT16_VECTOR = 25,
    VT_UINT32_VECTOR = 26,
    VT_FLOAT_VECTOR = 27,
    VT_DOUBLE_VECTOR = 28,
    VT_STRING_VECTOR = 29,
    VT_VEC2_VECTOR = 30,
    VT_VEC3_VECTOR = 31,
    VT_VEC4_VECTOR = 32,
    VT_MAT3_VECTOR = 34,
    VT_MAT4_VECTOR = 35,
    VT_QUAT_VECTOR = 36,
    VT_VECTOR = 40,
    VT_MAP = 41,
    VT_OBJECT = 42,
};

// Instance id -> clone, shared by one deep clone so an object referenced
// twice is cloned once.
using CloneTable = std::unordered_map<int64_t, Object*>;

// The payload of the enumeration kind.
struct VariantEnum {
    RTTI* rtti = nullptr;
    int value = 0;
};

class Variant {
public:
    Variant() { m_value.i = 0; }
    Variant(signed char v) : Variant((long long)v) {}
    Variant(unsigned char v) : Variant((long long)v) {}
    Variant(char v) : Variant((long long)v) {}
    Variant(short v) : Variant((long long)v) {}
    Variant(unsigned short v) : Variant((long long)v) {}
    Variant(int v) : Variant((long long)v) {}
    Variant(unsigned int v) : Variant((long long)v) {}
    Variant(long v) : Variant((long long)v) {}
    Variant(unsigned long v) : Variant((long long)v) {}
    Variant(unsigned long long v) : Variant((long long)v) {}
    Variant(long long v) : m_type(VT_INT64) { m_value.i = v; }
    Variant(bool v) : m_type(VT_BOOL) {
        m_value.i = 0;
        m_value.b = v;
    }
    Variant(double v) : m_type(VT_DOUBLE) { m_value.d = v; }
    Variant(float v) : Variant(double(v)) {}
    Variant(const char* text);
    Variant(char* text) : Variant(static_cast<const char*>(text)) {}
    Variant(const std::string& text);
    Variant(const Name& name);
    Variant(const Vector2f& v);
    Variant(const Vector3f& v);
    Variant(const Vector4f& v);
    Variant(const Quaternionf& v);
    Variant(const Matrix3x3f& v);
    Variant(const Matrix4x4f& v);
    Variant(const AABB& v);
    Variant(const Ray& v);
    Variant(const Plane& v);
    Variant(const Guid& v);
    Variant(const Color& v);
    Variant(const Rect& v);
    Variant(const DynamicBitset& v);
    // An enumeration value with its record (which may be null).
    Variant(RTTI* enumRtti, int value);
    template <class E, std::enable_if_t<std::is_enum<E>::value, int> = 0>
    Variant(E e) : Variant(RTTIOf<E>(), int(e)) {}
    template <class T>
    Variant(const PrimitiveVector<T>& array);  // PrimitiveVector.h
    Variant(const Vector& v);
    Variant(const Map& m);
    Variant(Object* object);
    Variant(std::nullptr_t) : Variant(static_cast<Object*>(nullptr)) {}

    Variant(const Variant& other) {
        if (other.m_type <= VT_DOUBLE) {
            m_value = other.m_value;
            m_type = other.m_type;
        } else {
            copyFrom(other);
        }
    }
    Variant& operator=(const Variant& other);
    ~Variant() { reset(); }

    VariantType getType() const { return VariantType(m_type); }
    bool isNil() const { return m_type == VT_NIL; }
    bool isObject() const { return m_type == VT_OBJECT; }

    void reset() {
        if (m_type > VT_DOUBLE) releasePayload();
        m_type = VT_NIL;
        m_value.i = 0;
    }
    // Takes the other's value by the ownership rules; the current value is
    // not freed (meant for empty Variants).
    void copyFrom(const Variant& other);
    Variant copy() const;
    Variant deepCopy() const;
    Variant clone() const;
    Variant cloneObject(CloneTable* table) const;

    Object* getObject() const { return m_type == VT_OBJECT ? static_cast<Object*>(m_value.p) : nullptr; }
    template <class T>
    T* cast() const;
    bool isNullptr() const { return m_type == VT_OBJECT && !m_value.p; }
    // Gives up the object reference without destroying the object.
    void setNullptr();
    Object* getObjectAndSetNullptr();
    bool isExternalObject() const;

    // Readings as other kinds (never fail).
    long long asInt64() const {
        switch (m_type) {
            case VT_INT64: return m_value.i;
            case VT_BOOL: return m_value.b ? 1 : 0;
            case VT_DOUBLE: return doubleToInt64(m_value.d);
            default: return slowInt64();
        }
    }
    double asDouble() const {
        switch (m_type) {
            case VT_INT64: return double(m_value.i);
            case VT_BOOL: return m_value.b ? 1.0 : 0.0;
            case VT_DOUBLE: return m_value.d;
            default: return slowDouble();
        }
    }
    std::string toString() const;
    const VariantEnum* getEnum() const { return m_type == VT_ENUM ? static_cast<const VariantEnum*>(m_value.p) : nullptr; }

    explicit operator long long() const { return asInt64(); }
    explicit operator long() const { return long(asInt64()); }
    explicit operator unsigned long long() const { return (unsigned long long)asInt64(); }
    explicit operator unsigned long() const { return (unsigned long)asInt64(); }
    explicit operator int() const { return int(asInt64()); }
    explicit operator unsigned int() const { return (unsigned int)asInt64(); }
    explicit operator short() const { return short(asInt64()); }
    explicit operator unsigned short() const { return (unsigned short)asInt64(); }
    explicit operator signed char() const { return (signed char)asInt64(); }
    explicit operator unsigned char() const { return (unsigned char)asInt64(); }
    explicit operator char() const { return char(asInt64()); }
    explicit operator double() const { return asDouble(); }
    explicit operator float() const { return float(asDouble()); }
    explicit operator bool() const { return !isZero(); }
    explicit operator std::string() const { return toString(); }
    explicit operator Name() const;
    explicit operator Vector2f() const;
    explicit operator Vector3f() const;
    explicit operator Vector4f() const;
    explicit operator Quaternionf() const;
    explicit operator Matrix3x3f() const;
    explicit operator Matrix4x4f() const;
    explicit operator Rect() const;
    explicit operator Color() const;
    explicit operator AABB() const;
    explicit operator Ray() const;
    explicit operator Plane() const;
    explicit operator Guid() const;
    explicit operator DynamicBitset() const;
    explicit operator Vector() const;
    explicit operator Map() const;
    explicit operator Object*() const { return getObject(); }
    template <class E, std::enable_if_t<std::is_enum<E>::value, int> = 0>
    explicit operator E() const {
        if (m_type == VT_DOUBLE) return E(doubleToInt64(m_value.d));
        if (m_type == VT_ENUM) return E(getEnum()->value);
        return E(0);
    }
    template <class T>
    explicit operator PrimitiveVector<T>() const;  // PrimitiveVector.h

    bool isEqual(const Variant& other) const;
    bool isLess(const Variant& other) const;
    bool operator==(const Variant& other) const { return isEqual(other); }
    bool operator!=(const Variant& other) const { return !isEqual(other); }
    bool operator<(const Variant& other) const { return isLess(other); }
    uint32_t hash() const;
    int size() const;
    bool isZero() const;

    // The raw payload word of a shared or heap kind (for the typed-array templates).
    void* payload() const { return m_value.p; }
    // Builds a Variant of a shared kind that takes one new reference on `storage`.
    static Variant fromShared(uint32_t type, void* storage);

private:
    static long long doubleToInt64(double d);
    long long slowInt64() const;
    double slowDouble() const;
    void releasePayload();
    template <class T>
    const T* heap() const {
        return static_cast<const T*>(m_value.p);
    }

    union {
        int64_t i;
        bool b;
        double d;
        void* p;
    } m_value;
    uint32_t m_type = VT_NIL;
};

bool operator>(const Variant& a, const Variant& b);

// Whether an object's class derives from a record (used by Variant::cast).
bool variantObjectIsA(const Object* object, RTTI* rtti);

template <class T>
T* Variant::cast() const {
    Object* o = getObject();
    if (!o || !variantObjectIsA(o, T::getRTTIStatic())) return nullptr;
    return static_cast<T*>(o);
}

// Text forms (the double formatting is "%g").
std::string ToStdString(int v);
std::string ToStdString(long long v);
std::string ToStdString(unsigned int v);
std::string ToStdString(unsigned long long v);
std::string ToStdString(bool v);
std::string ToStdString(double v);
std::string ToStdString(const std::string& v);
std::string ToStdString(const Variant& v);
std::string ToStdString(const Vector& v);
std::string ToStdString(const Map& v);
std::string ToStdString(const Vector2f& v);
std::string ToStdString(const Vector3f& v);
std::string ToStdString(const Vector4f& v);
std::string ToStdString(const Rect& v);
std::string ToStdString(const Color& v);
std::string ToStdString(const Quaternionf& v);
std::string ToStdString(const AABB& v);
std::string ToStdString(const Plane& v);
std::string ToStdString(const Guid& v);
std::string ToStdString(const Matrix3x3f& v);
std::string ToStdString(const Matrix4x4f& v);
std::string ToStdString(const DynamicBitset& v);
std::string ToStdString(const Object* v);
template <class T>
std::string ToStdString(const PrimitiveVector<T>& v);  // PrimitiveVector.h

// The Variant hash and the kind equality, for hash containers of Variants.
struct VariantHash {
    size_t operator()(const Variant& v) const { return v.hash(); }
};
struct VariantEqual {
    bool operator()(const Variant& a, const Variant& b) const { return a.isEqual(b); }
};

}  // namespace LustrinEngine
