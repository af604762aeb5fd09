#include "scene_engine/Runtime/Engine/Foundation/Variant.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/Math/Color.h"
#include "foundation/Math/Rect.h"
#include "scene_engine/Runtime/Engine/Foundation/DJB2.h"
#include "scene_engine/Runtime/Engine/Foundation/DynamicBitset.h"
#include "scene_engine/Runtime/Engine/Foundation/Geo/AABB.h"
#include "scene_engine/Runtime/Engine/Foundation/Geo/Plane.h"
#include "scene_engine/Runtime/Engine/Foundation/Geo/Ray.h"
#include "scene_engine/Runtime/Engine/Foundation/Guid.h"
#include "scene_engine/Runtime/Engine/Foundation/Map.h"
#include "scene_engine/Runtime/Engine/Foundation/Name.h"
#include "scene_engine/Runtime/Engine/Foundation/PrimitiveVector.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Object.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTI.h"
#include "scene_engine/Runtime/Engine/Foundation/Vector.h"

namespace LustrinEngine {

// Every typed-array kind with its element type, for the generic switches.
#define LTG_FOR_EACH_TYPED_ARRAY(X)      \
    X(VT_INT8_VECTOR, signed char)       \
    X(VT_INT16_VECTOR, short)            \
    X(VT_INT32_VECTOR, int)              \
    X(VT_INT64_VECTOR, long long)        \
    X(VT_UINT8_VECTOR, unsigned char)    \
    X(VT_UINT16_VECTOR, unsigned short)  \
    X(VT_UINT32_VECTOR, unsigned int)    \
    X(VT_FLOAT_VECTOR, float)            \
    X(VT_DOUBLE_VECTOR, double)          \
    X(VT_STRING_VECTOR, std::string)     \
    X(VT_VEC2_VECTOR, Vector2f)          \
    X(VT_VEC3_VECTOR, Vector3f)          \
    X(VT_VEC4_VECTOR, Vector4f)          \
    X(VT_MAT3_VECTOR, Matrix3x3f)        \
    X(VT_MAT4_VECTOR, Matrix4x4f)        \
    X(VT_QUAT_VECTOR, Quaternionf)

namespace {

bool isTypedArray(uint32_t t) { return t >= VT_INT8_VECTOR && t <= VT_QUAT_VECTOR && t != 33; }
bool isShared(uint32_t t) { return isTypedArray(t) || t == VT_VECTOR || t == VT_MAP; }

std::string formatDouble(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

std::string joinFloats(const float* f, int n) {
    std::string out = "(";
    for (int i = 0; i < n; ++i) {
        if (i) out += ", ";
        out += formatDouble(double(f[i]));
    }
    return out + ")";
}

uint32_t chain(const float* f, int n) { return pv_detail::chainFloats(f, n, DJB2::kStart); }

bool sameFloats(const float* a, const float* b, int n) {
    for (int i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

template <class T>
void* heapCopy(const void* p) {
    return new T(*static_cast<const T*>(p));
}

template <class T>
uint32_t typedArrayHash(void* storage) {
    return pv_detail::variantHash(static_cast<PrimitiveVectorPrivate<T>*>(storage)->items());
}

template <class T>
int typedArraySize(void* storage) {
    return int(static_cast<PrimitiveVectorPrivate<T>*>(storage)->items().size());
}

template <class T>
Variant typedArrayCopy(void* storage) {
    return Variant(PrimitiveVector<T>(static_cast<PrimitiveVectorPrivate<T>*>(storage)).copyImpl());
}

template <class T>
std::string typedArrayText(void* storage) {
    return ToStdString(PrimitiveVector<T>(static_cast<PrimitiveVectorPrivate<T>*>(storage)));
}

bool matrixNearIdentity(const float* m, int n) {
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            float ident = r == c ? 1.0f : 0.0f;
            if (!(std::fabs(m[r + c * n] - ident) < 1e-5f)) return false;
        }
    return true;
}

}  // namespace

// ---- construction and ownership ---------------------------------------------

Variant::Variant(const char* text) : m_type(VT_STRING) { m_value.p = new std::string(text ? text : ""); }
Variant::Variant(const std::string& text) : m_type(VT_STRING) { m_value.p = new std::string(text); }
Variant::Variant(const Name& name) : m_type(VT_STRING) { m_value.p = new std::string(name.str()); }
Variant::Variant(const Vector2f& v) : m_type(VT_VECTOR2F) { m_value.p = new Vector2f(v); }
Variant::Variant(const Vector3f& v) : m_type(VT_VECTOR3F) { m_value.p = new Vector3f(v); }
Variant::Variant(const Vector4f& v) : m_type(VT_VECTOR4F) { m_value.p = new Vector4f(v); }
Variant::Variant(const Quaternionf& v) : m_type(VT_QUATERNIONF) { m_value.p = new Quaternionf(v); }
Variant::Variant(const Matrix3x3f& v) : m_type(VT_MATRIX3X3F) { m_value.p = new Matrix3x3f(v); }
Variant::Variant(const Matrix4x4f& v) : m_type(VT_MATRIX4X4F) { m_value.p = new Matrix4x4f(v); }
Variant::Variant(const AABB& v) : m_type(VT_AABB) { m_value.p = new AABB(v); }
Variant::Variant(const Ray& v) : m_type(VT_RAY) { m_value.p = new Ray(v); }
Variant::Variant(const Plane& v) : m_type(VT_PLANE) { m_value.p = new Plane(v); }
Variant::Variant(const Guid& v) : m_type(VT_GUID) { m_value.p = new Guid(v); }
Variant::Variant(const Color& v) : m_type(VT_COLOR) { m_value.p = new Color(v); }
Variant::Variant(const Rect& v) : m_type(VT_RECT) { m_value.p = new Rect(v); }
Variant::Variant(const DynamicBitset& v) : m_type(VT_DYNAMIC_BITSET) { m_value.p = new DynamicBitset(v); }
Variant::Variant(RTTI* enumRtti, int value) : m_type(VT_ENUM) { m_value.p = new VariantEnum{enumRtti, value}; }
Variant::Variant(const Vector& v) : m_type(VT_VECTOR) {
    m_value.p = v.storage();
    v.storage()->retain();
}
Variant::Variant(const Map& m) : m_type(VT_MAP) {
    m_value.p = m.storage();
    m.storage()->retain();
}
Variant::Variant(Object* object) : m_type(VT_OBJECT) {
    m_value.p = object;
    if (object) object->retain();
}

Variant Variant::fromShared(uint32_t type, void* storage) {
    Variant v;
    if (!storage || !isShared(type)) return v;
    static_cast<RefBase*>(storage)->retain();
    v.m_type = type;
    v.m_value.p = storage;
    return v;
}

Variant& Variant::operator=(const Variant& other) {
    if (this != &other) {
        // Copy first: `other` may live inside what this Variant holds.
        Variant keep(other);
        reset();
        copyFrom(keep);
    }
    return *this;
}

void Variant::releasePayload() {
    void* p = m_value.p;
    switch (m_type) {
        case VT_STRING: delete static_cast<std::string*>(p); break;
        case VT_VECTOR2F: delete static_cast<Vector2f*>(p); break;
        case VT_VECTOR3F: delete static_cast<Vector3f*>(p); break;
        case VT_VECTOR4F: delete static_cast<Vector4f*>(p); break;
        case VT_MATRIX3X3F: delete static_cast<Matrix3x3f*>(p); break;
        case VT_MATRIX4X4F: delete static_cast<Matrix4x4f*>(p); break;
        case VT_QUATERNIONF: delete static_cast<Quaternionf*>(p); break;
        case VT_AABB: delete static_cast<AABB*>(p); break;
        case VT_RAY: delete static_cast<Ray*>(p); break;
        case VT_PLANE: delete static_cast<Plane*>(p); break;
        case VT_GUID: delete static_cast<Guid*>(p); break;
        case VT_COLOR: delete static_cast<Color*>(p); break;
        case VT_RECT: delete static_cast<Rect*>(p); break;
        case VT_DYNAMIC_BITSET: delete static_cast<DynamicBitset*>(p); break;
        case VT_ENUM: delete static_cast<VariantEnum*>(p); break;
        case VT_OBJECT:
            if (p) static_cast<Object*>(p)->release();
            break;
        default:
            if (isShared(m_type) && p) static_cast<RefBase*>(p)->release();
            break;
    }
}

void Variant::copyFrom(const Variant& other) {
    m_type = other.m_type;
    const void* p = other.m_value.p;
    switch (other.m_type) {
        case VT_STRING: m_value.p = heapCopy<std::string>(p); break;
        case VT_VECTOR2F: m_value.p = heapCopy<Vector2f>(p); break;
        case VT_VECTOR3F: m_value.p = heapCopy<Vector3f>(p); break;
        case VT_VECTOR4F: m_value.p = heapCopy<Vector4f>(p); break;
        case VT_MATRIX3X3F: m_value.p = heapCopy<Matrix3x3f>(p); break;
        case VT_MATRIX4X4F: m_value.p = heapCopy<Matrix4x4f>(p); break;
        case VT_QUATERNIONF: m_value.p = heapCopy<Quaternionf>(p); break;
        case VT_AABB: m_value.p = heapCopy<AABB>(p); break;
        case VT_RAY: m_value.p = heapCopy<Ray>(p); break;
        case VT_PLANE: m_value.p = heapCopy<Plane>(p); break;
        case VT_GUID: m_value.p = heapCopy<Guid>(p); break;
        case VT_COLOR: m_value.p = heapCopy<Color>(p); break;
        case VT_RECT: m_value.p = heapCopy<Rect>(p); break;
        case VT_DYNAMIC_BITSET: m_value.p = heapCopy<DynamicBitset>(p); break;
        case VT_ENUM: m_value.p = heapCopy<VariantEnum>(p); break;
        case VT_OBJECT:
            m_value.p = other.m_value.p;
            if (m_value.p) static_cast<Object*>(m_value.p)->retain();
            break;
        default:
            m_value = other.m_value;
            if (isShared(m_type) && m_value.p) static_cast<RefBase*>(m_value.p)->retain();
            break;
    }
}

Variant Variant::copy() const {
    if (isTypedArray(m_type)) return deepCopy();
    if (m_type == VT_VECTOR) return Variant(static_cast<Vector>(*this).copy());
    if (m_type == VT_MAP) return Variant(static_cast<Map>(*this).copy());
    return *this;
}

Variant Variant::deepCopy() const {
    switch (m_type) {
#define LTG_COPY_CASE(TAG, T) \
    case TAG: return typedArrayCopy<T>(m_value.p);
        LTG_FOR_EACH_TYPED_ARRAY(LTG_COPY_CASE)
#undef LTG_COPY_CASE
        case VT_VECTOR: return Variant(static_cast<Vector>(*this).deepCopy());
        case VT_MAP: return Variant(static_cast<Map>(*this).deepCopy());
        default: return *this;
    }
}

Variant Variant::clone() const {
    if (isTypedArray(m_type)) return deepCopy();
    if (m_type == VT_VECTOR) return Variant(static_cast<Vector>(*this).clone());
    if (m_type == VT_MAP) return Variant(static_cast<Map>(*this).clone());
    if (m_type == VT_OBJECT) {
        Object* o = getObject();
        return Variant(o ? o->_clone() : nullptr);
    }
    return *this;
}

Variant Variant::cloneObject(CloneTable* table) const {
    if (m_type == VT_OBJECT) {
        Object* o = getObject();
        return Variant(o ? o->cloneObject(table) : nullptr);
    }
    if (m_type == VT_VECTOR) return Variant(static_cast<Vector>(*this).cloneObject(table));
    if (m_type == VT_MAP) return Variant(static_cast<Map>(*this).cloneObject(table));
    return clone();
}

void Variant::setNullptr() {
    if (m_type == VT_OBJECT && m_value.p) {
        static_cast<Object*>(m_value.p)->reduce();
        m_value.p = nullptr;
    }
}

Object* Variant::getObjectAndSetNullptr() {
    if (m_type != VT_OBJECT) return nullptr;
    Object* o = static_cast<Object*>(m_value.p);
    setNullptr();
    return o;
}

bool Variant::isExternalObject() const {
    switch (m_type) {
        case VT_OBJECT: return m_value.p && static_cast<Object*>(m_value.p)->isExternal();
        case VT_VECTOR: {
            Vector v = static_cast<Vector>(*this);
            return !v.empty() && v[0].isExternalObject();
        }
        case VT_MAP: {
            Map m = static_cast<Map>(*this);
            if (m.empty()) return false;
            return m.find(m.getKeys().front()).isExternalObject();
        }
        default: return false;
    }
}

bool variantObjectIsA(const Object* object, RTTI* rtti) { return object && object->isInstanceOfRTTI(rtti); }

// ---- readings ---------------------------------------------------------------

long long Variant::doubleToInt64(double d) {
    // Out-of-range and NaN values would be undefined in a plain cast.
    if (!(d == d)) return 0;
    if (d >= 9.2233720368547758e18) return INT64_MAX;
    if (d <= -9.2233720368547758e18) return INT64_MIN;
    return (long long)d;
}

long long Variant::slowInt64() const {
    if (m_type == VT_STRING) return std::atoll(heap<std::string>()->c_str());
    if (m_type == VT_ENUM) return heap<VariantEnum>()->value;
    return 0;
}

double Variant::slowDouble() const {
    if (m_type == VT_STRING) return std::atof(heap<std::string>()->c_str());
    return 0.0;
}

Variant::operator Name() const { return Name(toString()); }
Variant::operator Vector2f() const { return m_type == VT_VECTOR2F ? *heap<Vector2f>() : Vector2f(); }
Variant::operator Vector3f() const { return m_type == VT_VECTOR3F ? *heap<Vector3f>() : Vector3f(); }
Variant::operator Vector4f() const { return m_type == VT_VECTOR4F ? *heap<Vector4f>() : Vector4f(); }
Variant::operator Quaternionf() const { return m_type == VT_QUATERNIONF ? *heap<Quaternionf>() : Quaternionf(); }
Variant::operator Matrix3x3f() const { return m_type == VT_MATRIX3X3F ? *heap<Matrix3x3f>() : Matrix3x3f(); }
Variant::operator Matrix4x4f() const { return m_type == VT_MATRIX4X4F ? *heap<Matrix4x4f>() : Matrix4x4f(); }
Variant::operator Rect() const { return m_type == VT_RECT ? *heap<Rect>() : Rect(); }
Variant::operator Color() const { return m_type == VT_COLOR ? *heap<Color>() : Color(); }
Variant::operator AABB() const { return m_type == VT_AABB ? *heap<AABB>() : AABB(); }
Variant::operator Ray() const { return m_type == VT_RAY ? *heap<Ray>() : Ray(); }
Variant::operator Plane() const { return m_type == VT_PLANE ? *heap<Plane>() : Plane(); }
Variant::operator Guid() const { return m_type == VT_GUID ? *heap<Guid>() : Guid(); }
Variant::operator DynamicBitset() const { return m_type == VT_DYNAMIC_BITSET ? *heap<DynamicBitset>() : DynamicBitset(); }
Variant::operator Vector() const {
    return m_type == VT_VECTOR ? Vector(static_cast<VectorPrivate*>(m_value.p)) : Vector();
}
Variant::operator Map() const { return m_type == VT_MAP ? Map(static_cast<MapPrivate*>(m_value.p)) : Map(); }

// ---- comparison, hash, size, truth ------------------------------------------

bool Variant::isEqual(const Variant& o) const {
    const void* a = m_value.p;
    const void* b = o.m_value.p;
    switch (m_type) {
        case VT_INT64: return o.m_type == VT_INT64 && m_value.i == o.m_value.i;
        case VT_BOOL: return o.m_type == VT_BOOL && m_value.b == o.m_value.b;
        case VT_DOUBLE: return o.m_type == VT_DOUBLE && m_value.d == o.m_value.d;
        case VT_STRING: return o.m_type == VT_STRING && *heap<std::string>() == *o.heap<std::string>();
        case VT_ENUM:
            if (o.m_type == VT_OBJECT) return o.m_value.p == nullptr;
            return o.m_type == VT_ENUM && heap<VariantEnum>()->rtti == o.heap<VariantEnum>()->rtti &&
                   heap<VariantEnum>()->value == o.heap<VariantEnum>()->value;
        case VT_OBJECT: return o.m_type == VT_OBJECT && a == b;
        default: break;
    }
    if (o.m_type != m_type) return false;
    switch (m_type) {
        case VT_VECTOR2F: return sameFloats(&heap<Vector2f>()->x, &o.heap<Vector2f>()->x, 2);
        case VT_VECTOR3F: return sameFloats(&heap<Vector3f>()->x, &o.heap<Vector3f>()->x, 3);
        case VT_VECTOR4F: return sameFloats(&heap<Vector4f>()->x, &o.heap<Vector4f>()->x, 4);
        case VT_QUATERNIONF: return sameFloats(&heap<Quaternionf>()->x, &o.heap<Quaternionf>()->x, 4);
        case VT_COLOR: return *heap<Color>() == *o.heap<Color>();
        case VT_RECT: return *heap<Rect>() == *o.heap<Rect>();
        case VT_PLANE:
            return heap<Plane>()->normal == o.heap<Plane>()->normal && heap<Plane>()->d == o.heap<Plane>()->d;
        case VT_MATRIX3X3F: return CompareApproximately(*heap<Matrix3x3f>(), *o.heap<Matrix3x3f>(), 1e-5f);
        case VT_MATRIX4X4F: return CompareApproximately(*heap<Matrix4x4f>(), *o.heap<Matrix4x4f>(), 1e-5f);
        case VT_AABB: return heap<AABB>()->min == o.heap<AABB>()->min && heap<AABB>()->max == o.heap<AABB>()->max;
        case VT_RAY:
            return heap<Ray>()->origin == o.heap<Ray>()->origin && heap<Ray>()->direction == o.heap<Ray>()->direction;
        case VT_GUID: return *heap<Guid>() == *o.heap<Guid>();
        case VT_DYNAMIC_BITSET: return *heap<DynamicBitset>() == *o.heap<DynamicBitset>();
        default: return isShared(m_type) && a == b;
    }
}

bool Variant::isLess(const Variant& o) const {
    switch (m_type) {
        case VT_INT64: return m_value.i < o.asInt64();
        case VT_BOOL: return !m_value.b && !o.isZero();
        case VT_DOUBLE: return m_value.d < o.asDouble();
        case VT_STRING: return *heap<std::string>() < o.toString();
        case VT_ENUM: return o.m_type == VT_ENUM && heap<VariantEnum>()->value < o.heap<VariantEnum>()->value;
        case VT_OBJECT: {
            const void* other = o.m_type == VT_OBJECT ? o.m_value.p : nullptr;
            return reinterpret_cast<uintptr_t>(m_value.p) < reinterpret_cast<uintptr_t>(other);
        }
        default: return isShared(m_type) && o.m_type == m_type && size() < o.size();
    }
}

bool operator>(const Variant& a, const Variant& b) { return !a.isLess(b) && !a.isEqual(b); }

uint32_t Variant::hash() const {
    switch (m_type) {
        case VT_INT64: return DJB2::hash((long long)m_value.i, DJB2::kStart);
        case VT_BOOL: return m_value.b ? 1u : 0u;
        case VT_DOUBLE: return DJB2::hash(m_value.d, DJB2::kStart);
        case VT_STRING: return DJB2::hash(heap<std::string>()->c_str(), DJB2::kStart);
        case VT_VECTOR2F: return chain(&heap<Vector2f>()->x, 2);
        case VT_VECTOR3F: return chain(&heap<Vector3f>()->x, 3);
        case VT_VECTOR4F: return chain(&heap<Vector4f>()->x, 4);
        case VT_QUATERNIONF: return chain(&heap<Quaternionf>()->x, 4);
        case VT_PLANE: return DJB2::hash(double(heap<Plane>()->d), chain(&heap<Plane>()->normal.x, 3));
        case VT_COLOR: return chain(&heap<Color>()->r, 4);
        case VT_RECT: return chain(&heap<Rect>()->x, 4);
        case VT_MATRIX3X3F: return chain(heap<Matrix3x3f>()->m_Data, 9);
        case VT_MATRIX4X4F: return chain(heap<Matrix4x4f>()->m_Data, 16);
        case VT_AABB: {
            const AABB* b = heap<AABB>();
            return pv_detail::chainFloats(&b->max.x, 3, chain(&b->min.x, 3));
        }
        case VT_GUID: {
            const Guid* g = heap<Guid>();
            return DJB2::hash((long long)g->data[1], DJB2::hash((long long)g->data[0], DJB2::kStart));
        }
        case VT_DYNAMIC_BITSET: {
            const DynamicBitset* bits = heap<DynamicBitset>();
            uint32_t h = DJB2::kStart * 33u + uint32_t(bits->size());
            for (int i = 0; i < bits->blockCount(); ++i) h = h * 33u + bits->blocks()[i];
            return h;
        }
        case VT_ENUM: {
            const VariantEnum* e = heap<VariantEnum>();
            return uint32_t(e->value) + 33u * (e->rtti ? e->rtti->getName().getHash() : 0u);
        }
#define LTG_HASH_CASE(TAG, T) \
    case TAG: return typedArrayHash<T>(m_value.p);
            LTG_FOR_EACH_TYPED_ARRAY(LTG_HASH_CASE)
#undef LTG_HASH_CASE
        case VT_VECTOR: return static_cast<Vector>(*this).hash();
        case VT_MAP: return static_cast<Map>(*this).hash();
        default: return 0;
    }
}

int Variant::size() const {
    switch (m_type) {
#define LTG_SIZE_CASE(TAG, T) \
    case TAG: return typedArraySize<T>(m_value.p);
        LTG_FOR_EACH_TYPED_ARRAY(LTG_SIZE_CASE)
#undef LTG_SIZE_CASE
        case VT_VECTOR: return int(static_cast<VectorPrivate*>(m_value.p)->items.size());
        case VT_MAP: return int(static_cast<MapPrivate*>(m_value.p)->entries.size());
        default: return -1;
    }
}

bool Variant::isZero() const {
    switch (m_type) {
        case VT_INT64: return m_value.i == 0;
        case VT_DOUBLE: return m_value.d == 0.0;
        case VT_BOOL: return !m_value.b;
        case VT_STRING: {
            const std::string& s = *heap<std::string>();
            return s.empty() || s == "false";
        }
        case VT_VECTOR2F: return *heap<Vector2f>() == Vector2f();
        case VT_VECTOR3F: return *heap<Vector3f>() == Vector3f();
        case VT_VECTOR4F: return *heap<Vector4f>() == Vector4f();
        case VT_COLOR: return *heap<Color>() == Color();
        case VT_RECT: return *heap<Rect>() == Rect();
        case VT_QUATERNIONF: return *heap<Quaternionf>() == Quaternionf(0, 0, 0, 1);
        case VT_MATRIX3X3F: return matrixNearIdentity(heap<Matrix3x3f>()->m_Data, 3);
        case VT_MATRIX4X4F: return matrixNearIdentity(heap<Matrix4x4f>()->m_Data, 4);
        case VT_DYNAMIC_BITSET: return heap<DynamicBitset>()->size() == 0;
        default: return isShared(m_type) && size() == 0;
    }
}

// ---- text -------------------------------------------------------------------

std::string Variant::toString() const {
    switch (m_type) {
        case VT_NIL: return "nil";
        case VT_INT64: return ToStdString((long long)m_value.i);
        case VT_BOOL: return ToStdString(m_value.b);
        case VT_DOUBLE: return ToStdString(m_value.d);
        case VT_STRING: return *heap<std::string>();
        case VT_VECTOR2F: return ToStdString(*heap<Vector2f>());
        case VT_VECTOR3F: return ToStdString(*heap<Vector3f>());
        case VT_VECTOR4F: return ToStdString(*heap<Vector4f>());
        case VT_QUATERNIONF: return ToStdString(*heap<Quaternionf>());
        case VT_RECT: return ToStdString(*heap<Rect>());
        case VT_COLOR: return ToStdString(*heap<Color>());
        case VT_PLANE: return ToStdString(*heap<Plane>());
        case VT_MATRIX3X3F: return ToStdString(*heap<Matrix3x3f>());
        case VT_MATRIX4X4F: return ToStdString(*heap<Matrix4x4f>());
        case VT_AABB: return ToStdString(*heap<AABB>());
        case VT_GUID: return ToStdString(*heap<Guid>());
        case VT_DYNAMIC_BITSET: return ToStdString(*heap<DynamicBitset>());
        case VT_ENUM: {
            // A value without a record, or one its record does not name, is
            // written as its number.
            const VariantEnum* e = heap<VariantEnum>();
            if (e->rtti) {
                Name n = e->rtti->getEnumName(e->value);
                if (!n.isEmpty()) return n.str();
            }
            return ToStdString(e->value);
        }
#define LTG_TEXT_CASE(TAG, T) \
    case TAG: return typedArrayText<T>(m_value.p);
            LTG_FOR_EACH_TYPED_ARRAY(LTG_TEXT_CASE)
#undef LTG_TEXT_CASE
        case VT_VECTOR: return ToStdString(static_cast<Vector>(*this));
        case VT_MAP: return ToStdString(static_cast<Map>(*this));
        case VT_OBJECT: return ToStdString(getObject());
        default: return std::string();
    }
}

std::string ToStdString(int v) { return std::to_string(v); }
std::string ToStdString(long long v) { return std::to_string(v); }
std::string ToStdString(unsigned int v) { return std::to_string(v); }
std::string ToStdString(unsigned long long v) { return std::to_string(v); }
std::string ToStdString(bool v) { return v ? "true" : "false"; }
std::string ToStdString(double v) { return formatDouble(v); }
std::string ToStdString(const std::string& v) { return v; }
std::string ToStdString(const Variant& v) { return v.toString(); }
std::string ToStdString(const Vector& v) {
    std::string out = "[";
    for (int i = 0; i < v.size(); ++i) {
        if (i) out += ", ";
        out += v[i].toString();
    }
    return out + "]";
}
std::string ToStdString(const Map& m) {
    std::string out = "{";
    bool first = true;
    for (const Variant& k : m.getKeys()) {
        if (!first) out += ", ";
        first = false;
        out += "(" + k.toString() + ", " + m.find(k).toString() + ")";
    }
    return out + "}";
}
std::string ToStdString(const Vector2f& v) { return joinFloats(&v.x, 2); }
std::string ToStdString(const Vector3f& v) { return joinFloats(&v.x, 3); }
std::string ToStdString(const Vector4f& v) { return joinFloats(&v.x, 4); }
std::string ToStdString(const Rect& v) { return joinFloats(&v.x, 4); }
std::string ToStdString(const Color& v) { return joinFloats(&v.r, 4); }
std::string ToStdString(const Quaternionf& v) { return joinFloats(&v.x, 4); }
std::string ToStdString(const Plane& v) {
    float f[4] = {v.normal.x, v.normal.y, v.normal.z, v.d};
    return joinFloats(f, 4);
}
std::string ToStdString(const AABB& v) { return "(" + joinFloats(&v.min.x, 3) + ", " + joinFloats(&v.max.x, 3) + ")"; }
std::string ToStdString(const Guid& v) {
    unsigned char bytes[16];
    std::memcpy(bytes, v.data, sizeof bytes);
    std::string out;
    char hex[4];
    for (int i = 0; i < 16; ++i) {
        if (i) out += "-";
        std::snprintf(hex, sizeof hex, "%02X", unsigned(bytes[i]));
        out += hex;
    }
    return out;
}
std::string ToStdString(const Matrix3x3f& v) { return joinFloats(v.m_Data, 9); }
std::string ToStdString(const Matrix4x4f& v) { return joinFloats(v.m_Data, 16); }
std::string ToStdString(const DynamicBitset& v) {
    std::string out = "[";
    for (int i = 0; i < v.size(); ++i) {
        if (i) out += ", ";
        out += v.test(i) ? "1" : "0";
    }
    return out + "]";
}
std::string ToStdString(const Object* v) { return v ? v->toString() : std::string("null"); }

}  // namespace LustrinEngine
