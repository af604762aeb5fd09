#include "render_core/framework/value/Variant.h"

#include <utility>

#include "foundation/log/VQELog.h"
#include "render_core/core/Color.h"
#include "render_core/core/Mat3.h"
#include "render_core/core/Mat4.h"
#include "render_core/core/Quat.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"
#include "render_core/core/Vec4.h"

namespace VRC {

namespace {

template <class T>
T* make(const T& v) {
    return new T(v);
}

}  // namespace

Variant::Variant(bool v) : m_type(TYPE_BOOL) { m_value.b = v; }
Variant::Variant(int v) : m_type(TYPE_INT) { m_value.i = v; }
Variant::Variant(unsigned int v) : m_type(TYPE_UINT) { m_value.u = v; }
Variant::Variant(float v) : m_type(TYPE_FLOAT) { m_value.f = v; }
Variant::Variant(double v) : m_type(TYPE_DOUBLE) { m_value.d = v; }
Variant::Variant(const Vec2& v) : m_type(TYPE_VEC2) { m_value.p = make(v); }
Variant::Variant(const Vec3& v) : m_type(TYPE_VEC3) { m_value.p = make(v); }
Variant::Variant(const Vec4& v) : m_type(TYPE_VEC4) { m_value.p = make(v); }
Variant::Variant(const Quat& v) : m_type(TYPE_QUAT) { m_value.p = make(v); }
Variant::Variant(const Color& v) : m_type(TYPE_COLOR) { m_value.p = make(v); }
Variant::Variant(const Mat3& v) : m_type(TYPE_MAT3) { m_value.p = make(v); }
Variant::Variant(const Mat4& v) : m_type(TYPE_MAT4) { m_value.p = make(v); }
Variant::Variant(const std::string& v) : m_type(TYPE_STRING) { m_value.p = make(v); }
Variant::Variant(const char* v) : m_type(TYPE_STRING) {
    m_value.p = new std::string(v ? v : "");
}
Variant::Variant(const VariantList& v) : m_type(TYPE_LIST) { m_value.p = make(v); }
Variant::Variant(void* v) : m_type(TYPE_POINTER) { m_value.p = v; }

Variant::Variant(const Variant& o) { copyFrom(o); }

Variant::Variant(Variant&& o) noexcept : m_type(o.m_type), m_value(o.m_value) {
    o.m_type = TYPE_EMPTY;
    o.m_value.p = nullptr;
}

Variant& Variant::operator=(const Variant& o) {
    if (this == &o) return *this;
    // Copy first: o may live inside our own list, which release() frees.
    Variant copy(o);
    *this = std::move(copy);
    return *this;
}

Variant& Variant::operator=(Variant&& o) noexcept {
    if (this == &o) return *this;
    Type type = o.m_type;
    Payload value = o.m_value;
    o.m_type = TYPE_EMPTY;
    o.m_value.p = nullptr;
    release();
    m_type = type;
    m_value = value;
    return *this;
}

void Variant::copyFrom(const Variant& o) {
    m_type = o.m_type;
    m_value.p = nullptr;
    if (!o.owns()) {
        m_value = o.m_value;
        return;
    }
    if (!o.m_value.p) {
        assign();
        return;
    }
    switch (o.m_type) {
        case TYPE_VEC2: m_value.p = make(*static_cast<const Vec2*>(o.m_value.p)); break;
        case TYPE_VEC3: m_value.p = make(*static_cast<const Vec3*>(o.m_value.p)); break;
        case TYPE_VEC4: m_value.p = make(*static_cast<const Vec4*>(o.m_value.p)); break;
        case TYPE_QUAT: m_value.p = make(*static_cast<const Quat*>(o.m_value.p)); break;
        case TYPE_COLOR: m_value.p = make(*static_cast<const Color*>(o.m_value.p)); break;
        case TYPE_MAT3: m_value.p = make(*static_cast<const Mat3*>(o.m_value.p)); break;
        case TYPE_MAT4: m_value.p = make(*static_cast<const Mat4*>(o.m_value.p)); break;
        case TYPE_STRING: m_value.p = make(*static_cast<const std::string*>(o.m_value.p)); break;
        case TYPE_LIST: m_value.p = make(*static_cast<const VariantList*>(o.m_value.p)); break;
        default: break;
    }
}

void Variant::release() {
    if (!owns() || !m_value.p) return;
    void* p = m_value.p;
    m_value.p = nullptr;
    switch (m_type) {
        case TYPE_VEC2: delete static_cast<Vec2*>(p); break;
        case TYPE_VEC3: delete static_cast<Vec3*>(p); break;
        case TYPE_VEC4: delete static_cast<Vec4*>(p); break;
        case TYPE_QUAT: delete static_cast<Quat*>(p); break;
        case TYPE_COLOR: delete static_cast<Color*>(p); break;
        case TYPE_MAT3: delete static_cast<Mat3*>(p); break;
        case TYPE_MAT4: delete static_cast<Mat4*>(p); break;
        case TYPE_STRING: delete static_cast<std::string*>(p); break;
        case TYPE_LIST: delete static_cast<VariantList*>(p); break;
        default: break;
    }
}

void Variant::assign() {
    if (!owns() || m_value.p) return;
    switch (m_type) {
        case TYPE_VEC2: m_value.p = new Vec2(); break;
        case TYPE_VEC3: m_value.p = new Vec3(); break;
        case TYPE_VEC4: m_value.p = new Vec4(); break;
        case TYPE_QUAT: m_value.p = new Quat(); break;
        case TYPE_COLOR: m_value.p = new Color(); break;
        case TYPE_MAT3: m_value.p = new Mat3(Mat3::IDENTITY); break;
        case TYPE_MAT4: m_value.p = new Mat4(Mat4::IDENTITY); break;
        case TYPE_STRING: m_value.p = new std::string(); break;
        case TYPE_LIST: m_value.p = new VariantList(); break;
        default: break;
    }
}

const void* Variant::owned(Type wanted) const {
    if (m_type == wanted && m_value.p) return m_value.p;
    VQE_LOGE("Variant holds kind %u, read as kind %u", static_cast<unsigned>(m_type),
             static_cast<unsigned>(wanted));
    return nullptr;
}

bool Variant::asBool() const {
    switch (m_type) {
        case TYPE_BOOL: return m_value.b;
        case TYPE_INT: return m_value.i != 0;
        case TYPE_UINT: return m_value.u != 0;
        case TYPE_FLOAT: return m_value.f != 0.0f;
        case TYPE_DOUBLE: return m_value.d != 0.0;
        default: return false;
    }
}

double Variant::asDouble() const {
    switch (m_type) {
        case TYPE_BOOL: return m_value.b ? 1.0 : 0.0;
        case TYPE_INT: return m_value.i;
        case TYPE_UINT: return m_value.u;
        case TYPE_FLOAT: return m_value.f;
        case TYPE_DOUBLE: return m_value.d;
        default: return 0.0;
    }
}

int Variant::asInt() const {
    if (m_type == TYPE_INT) return m_value.i;
    if (m_type == TYPE_UINT) return static_cast<int>(m_value.u);
    double d = asDouble();
    // Out-of-range conversion would be undefined.
    if (!(d > -2147483649.0 && d < 2147483648.0)) return 0;
    return static_cast<int>(d);
}

unsigned int Variant::asUInt() const {
    if (m_type == TYPE_UINT) return m_value.u;
    if (m_type == TYPE_INT) return static_cast<unsigned int>(m_value.i);
    double d = asDouble();
    if (!(d > -1.0 && d < 4294967296.0)) return 0;
    return static_cast<unsigned int>(d);
}

float Variant::asFloat() const { return m_type == TYPE_FLOAT ? m_value.f : static_cast<float>(asDouble()); }

void* Variant::asPointer() const { return m_type == TYPE_POINTER ? m_value.p : nullptr; }

namespace {

template <class T>
const T& orDefault(const void* p) {
    static const T fallback{};
    return p ? *static_cast<const T*>(p) : fallback;
}

const Mat3& mat3OrIdentity(const void* p) {
    return p ? *static_cast<const Mat3*>(p) : Mat3::IDENTITY;
}

const Mat4& mat4OrIdentity(const void* p) {
    return p ? *static_cast<const Mat4*>(p) : Mat4::IDENTITY;
}

}  // namespace

const Vec2& Variant::asVec2() const { return orDefault<Vec2>(owned(TYPE_VEC2)); }
const Vec3& Variant::asVec3() const { return orDefault<Vec3>(owned(TYPE_VEC3)); }
const Vec4& Variant::asVec4() const { return orDefault<Vec4>(owned(TYPE_VEC4)); }
const Quat& Variant::asQuat() const { return orDefault<Quat>(owned(TYPE_QUAT)); }
const Color& Variant::asColor() const { return orDefault<Color>(owned(TYPE_COLOR)); }
const Mat3& Variant::asMat3() const { return mat3OrIdentity(owned(TYPE_MAT3)); }
const Mat4& Variant::asMat4() const { return mat4OrIdentity(owned(TYPE_MAT4)); }
const std::string& Variant::asString() const { return orDefault<std::string>(owned(TYPE_STRING)); }
const Variant::VariantList& Variant::asVariantList() const {
    return orDefault<VariantList>(owned(TYPE_LIST));
}

Variant::VariantList& Variant::asVariantList() {
    if (m_type == TYPE_LIST) {
        assign();
        return *static_cast<VariantList*>(m_value.p);
    }
    owned(TYPE_LIST);  // logs the mismatch
    thread_local VariantList scratch;
    scratch.clear();
    return scratch;
}

bool Variant::operator==(const Variant& o) const {
    if (m_type != o.m_type) return false;
    if (owns()) {
        if (!m_value.p || !o.m_value.p) return m_value.p == o.m_value.p;
    }
    switch (m_type) {
        case TYPE_EMPTY: return false;
        case TYPE_BOOL: return m_value.b == o.m_value.b;
        case TYPE_INT: return m_value.i == o.m_value.i;
        case TYPE_UINT: return m_value.u == o.m_value.u;
        case TYPE_FLOAT: return m_value.f == o.m_value.f;
        case TYPE_DOUBLE: return m_value.d == o.m_value.d;
        case TYPE_VEC2: return *static_cast<const Vec2*>(m_value.p) == *static_cast<const Vec2*>(o.m_value.p);
        case TYPE_VEC3: return *static_cast<const Vec3*>(m_value.p) == *static_cast<const Vec3*>(o.m_value.p);
        case TYPE_VEC4: return *static_cast<const Vec4*>(m_value.p) == *static_cast<const Vec4*>(o.m_value.p);
        case TYPE_QUAT: return *static_cast<const Quat*>(m_value.p) == *static_cast<const Quat*>(o.m_value.p);
        case TYPE_COLOR: return *static_cast<const Color*>(m_value.p) == *static_cast<const Color*>(o.m_value.p);
        case TYPE_MAT3: return *static_cast<const Mat3*>(m_value.p) == *static_cast<const Mat3*>(o.m_value.p);
        case TYPE_MAT4: return *static_cast<const Mat4*>(m_value.p) == *static_cast<const Mat4*>(o.m_value.p);
        case TYPE_STRING:
            return *static_cast<const std::string*>(m_value.p) == *static_cast<const std::string*>(o.m_value.p);
        case TYPE_LIST:
            return *static_cast<const VariantList*>(m_value.p) == *static_cast<const VariantList*>(o.m_value.p);
        case TYPE_POINTER: return m_value.p == o.m_value.p;
    }
    return false;
}

}  // namespace VRC
