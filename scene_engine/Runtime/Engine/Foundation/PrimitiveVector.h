#pragma once
// Typed arrays: a handle on reference-counted storage of one element type,
// kept packed in a std::vector<T>.  Copying a handle shares the storage.  The
// storage owns its vector, or borrows one from a reference-counted holder that
// it keeps alive (result records hand out their arrays this way, uncopied).
// Changing operations ignore indices outside the valid range; `get` outside
// it logs and answers the zero value.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Math/Matrix3x3f.h"
#include "foundation/Math/Matrix4x4f.h"
#include "foundation/Math/Quaternionf.h"
#include "foundation/Math/Vector2f.h"
#include "foundation/Math/Vector3f.h"
#include "foundation/Math/Vector4f.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"
#include "scene_engine/Runtime/Engine/Foundation/DJB2.h"
#include "scene_engine/Runtime/Engine/Foundation/Variant.h"
#include "scene_engine/Runtime/Engine/Foundation/Vector.h"

namespace LustrinEngine {

template <class T>
struct PrimitiveVectorTraits;
#define LTG_PRIMITIVE_VECTOR_TRAITS(T, TAG, NAME)      \
    template <>                                        \
    struct PrimitiveVectorTraits<T> {                  \
        static constexpr uint32_t tag = TAG;           \
        static constexpr const char* name = NAME;      \
    };
LTG_PRIMITIVE_VECTOR_TRAITS(signed char, VT_INT8_VECTOR, "Int8Vector")
LTG_PRIMITIVE_VECTOR_TRAITS(short, VT_INT16_VECTOR, "Int16Vector")
LTG_PRIMITIVE_VECTOR_TRAITS(int, VT_INT32_VECTOR, "Int32Vector")
LTG_PRIMITIVE_VECTOR_TRAITS(long long, VT_INT64_VECTOR, "Int64Vector")
LTG_PRIMITIVE_VECTOR_TRAITS(unsigned char, VT_UINT8_VECTOR, "UInt8Vector")
LTG_PRIMITIVE_VECTOR_TRAITS(unsigned short, VT_UINT16_VECTOR, "UInt16Vector")
LTG_PRIMITIVE_VECTOR_TRAITS(unsigned int, VT_UINT32_VECTOR, "UInt32Vector")
LTG_PRIMITIVE_VECTOR_TRAITS(float, VT_FLOAT_VECTOR, "FloatVector")
LTG_PRIMITIVE_VECTOR_TRAITS(double, VT_DOUBLE_VECTOR, "DoubleVector")
LTG_PRIMITIVE_VECTOR_TRAITS(std::string, VT_STRING_VECTOR, "StringVector")
LTG_PRIMITIVE_VECTOR_TRAITS(Vector2f, VT_VEC2_VECTOR, "Vec2Vector")
LTG_PRIMITIVE_VECTOR_TRAITS(Vector3f, VT_VEC3_VECTOR, "Vec3Vector")
LTG_PRIMITIVE_VECTOR_TRAITS(Vector4f, VT_VEC4_VECTOR, "Vec4Vector")
LTG_PRIMITIVE_VECTOR_TRAITS(Matrix3x3f, VT_MAT3_VECTOR, "Mat3Vector")
LTG_PRIMITIVE_VECTOR_TRAITS(Matrix4x4f, VT_MAT4_VECTOR, "Mat4Vector")
LTG_PRIMITIVE_VECTOR_TRAITS(Quaternionf, VT_QUAT_VECTOR, "QuatVector")
#undef LTG_PRIMITIVE_VECTOR_TRAITS

namespace pv_detail {

// Logs an index outside a typed array or Vector (level 10).
void logBadIndex(const char* what, int index, int size);

template <class T>
bool equal(const T& a, const T& b) {
    return a == b;
}
inline bool equal(const Matrix3x3f& a, const Matrix3x3f& b) { return CompareApproximately(a, b, 1e-5f); }
inline bool equal(const Matrix4x4f& a, const Matrix4x4f& b) { return CompareApproximately(a, b, 1e-5f); }

template <class T>
bool less(const T& a, const T& b) {
    if constexpr (std::is_arithmetic<T>::value || std::is_same<T, std::string>::value) {
        return a < b;
    } else {
        // No vector, quaternion or matrix is less than another.
        (void)a;
        (void)b;
        return false;
    }
}

template <class T>
std::string text(const T& v) {
    if constexpr (std::is_integral<T>::value && std::is_signed<T>::value) {
        return ToStdString((long long)v);
    } else if constexpr (std::is_integral<T>::value) {
        return ToStdString((unsigned long long)v);
    } else if constexpr (std::is_floating_point<T>::value) {
        return ToStdString(double(v));
    } else if constexpr (std::is_same<T, std::string>::value) {
        return v;
    } else {
        return ToStdString(v);
    }
}

template <class T>
T fromVariant(const Variant& v) {
    if constexpr (std::is_integral<T>::value) {
        return T(v.asInt64());
    } else if constexpr (std::is_floating_point<T>::value) {
        return T(v.asDouble());
    } else if constexpr (std::is_same<T, std::string>::value) {
        return v.toString();
    } else {
        return static_cast<T>(v);
    }
}

inline uint32_t chainFloats(const float* f, int n, uint32_t h) {
    for (int i = 0; i < n; ++i) h = DJB2::hash(double(f[i]), h);
    return h;
}

// The Variant hash of a typed array's elements.
template <class T>
uint32_t variantHash(const std::vector<T>& items) {
    uint32_t h = DJB2::kStart;
    for (const T& e : items) {
        if constexpr (std::is_same<T, signed char>::value || std::is_same<T, unsigned char>::value) {
            h = h * 33u + uint32_t(int32_t(static_cast<signed char>(e)));
        } else if constexpr (std::is_same<T, short>::value || std::is_same<T, unsigned short>::value) {
            h = h * 33u + uint32_t(int32_t(static_cast<short>(e)));
        } else if constexpr (std::is_same<T, int>::value || std::is_same<T, unsigned int>::value) {
            h = h * 33u + uint32_t(e);
        } else if constexpr (std::is_same<T, long long>::value) {
            h = DJB2::hash(e, h);
        } else if constexpr (std::is_floating_point<T>::value) {
            h = DJB2::hash(double(e), h);
        } else if constexpr (std::is_same<T, std::string>::value) {
            h = DJB2::hash(e.c_str(), h);
        } else if constexpr (std::is_same<T, Matrix3x3f>::value) {
            h = chainFloats(e.m_Data, 9, h);
        } else if constexpr (std::is_same<T, Matrix4x4f>::value) {
            h = chainFloats(e.m_Data, 16, h);
        } else {
            h = chainFloats(&e.x, int(sizeof(T) / sizeof(float)), h);
        }
    }
    return h;
}

}  // namespace pv_detail

template <class T>
class PrimitiveVectorPrivate : public RefBase {
public:
    PrimitiveVectorPrivate() : m_data(&m_own) {}
    PrimitiveVectorPrivate(std::shared_ptr<void> holder, std::vector<T>* borrowed)
        : m_holder(std::move(holder)), m_data(borrowed ? borrowed : &m_own) {}
    std::vector<T>& items() { return *m_data; }
    bool isBorrowed() const { return m_data != &m_own; }

private:
    std::vector<T> m_own;
    std::shared_ptr<void> m_holder;  // keeps a borrowed vector alive
    std::vector<T>* m_data;
};

template <class T>
class PrimitiveVector {
public:
    using value_type = T;
    using Private = PrimitiveVectorPrivate<T>;

    PrimitiveVector() : m_d(new Private()) { m_d->retain(); }
    PrimitiveVector(std::initializer_list<T> items) : PrimitiveVector() { m_d->items().assign(items); }
    explicit PrimitiveVector(std::vector<T> items) : PrimitiveVector() { m_d->items() = std::move(items); }
    // Shares an existing storage (takes one reference).
    explicit PrimitiveVector(Private* storage) : m_d(storage) {
        if (!m_d) m_d = new Private();
        m_d->retain();
    }
    PrimitiveVector(const PrimitiveVector& o) : m_d(o.m_d) { m_d->retain(); }
    PrimitiveVector& operator=(const PrimitiveVector& o) {
        if (o.m_d != m_d) {
            o.m_d->retain();
            m_d->release();
            m_d = o.m_d;
        }
        return *this;
    }
    ~PrimitiveVector() { m_d->release(); }

    // Views `items`, owned by `holder`, which stays alive while any handle does.
    template <class H>
    static PrimitiveVector borrow(const SharePtr<H>& holder, std::vector<T>* items) {
        H* h = holder.get();
        if (h) h->retain();
        std::shared_ptr<void> keep(static_cast<void*>(h), [h](void*) {
            if (h) h->release();
        });
        return PrimitiveVector(new Private(std::move(keep), items), AdoptTag());
    }
    template <class H>
    static PrimitiveVector borrow(std::shared_ptr<H> holder, std::vector<T>* items) {
        return PrimitiveVector(new Private(std::shared_ptr<void>(std::move(holder)), items), AdoptTag());
    }

    Private* storage() const { return m_d; }
    std::vector<T>& items() const { return m_d->items(); }
    int size() const { return int(items().size()); }
    bool empty() const { return items().empty(); }
    void resize(int n) {
        if (n >= 0) items().resize(size_t(n));
    }
    T& operator[](int i) const { return items()[size_t(i)]; }
    T get(int i) const {
        if (i < 0 || i >= size()) {
            pv_detail::logBadIndex(PrimitiveVectorTraits<T>::name, i, size());
            return T();
        }
        return items()[size_t(i)];
    }
    void set(int i, const T& v) {
        if (i >= 0 && i < size()) items()[size_t(i)] = v;
    }
    void pushBack(const T& v) { items().push_back(v); }
    void pushFront(const T& v) { insert(0, v); }
    void insert(int i, const T& v) {
        if (i >= 0 && i <= size()) items().insert(items().begin() + i, v);
    }
    T popBack() {
        if (empty()) return T();
        T v = items().back();
        items().pop_back();
        return v;
    }
    T popFront() {
        if (empty()) return T();
        T v = items().front();
        items().erase(items().begin());
        return v;
    }
    T front() const { return empty() ? T() : items().front(); }
    T back() const { return empty() ? T() : items().back(); }
    void remove(int i) {
        if (i >= 0 && i < size()) items().erase(items().begin() + i);
    }
    void erase(const T& v) {
        int i = find(v);
        if (i >= 0) remove(i);
    }
    void clear() { items().clear(); }
    int find(const T& v, int first = 0) const {
        if (first < 0) return -1;
        for (int i = first; i < size(); ++i)
            if (pv_detail::equal(v, items()[size_t(i)])) return i;
        return -1;
    }
    int rfind(const T& v, int first = -1) const {
        int n = size();
        if (n == 0) return -1;
        if (first < 0) first += n;
        if (first < 0 || first >= n) first = n - 1;
        for (int i = first; i >= 0; --i)
            if (pv_detail::equal(items()[size_t(i)], v)) return i;
        return -1;
    }
    int findLast(const T& v) const { return rfind(v, -1); }
    int count(const T& v) const {
        int c = 0;
        for (const T& e : items())
            if (pv_detail::equal(e, v)) ++c;
        return c;
    }
    bool has(const T& v) const { return find(v) != -1; }
    PrimitiveVector& sort() {
        if constexpr (std::is_arithmetic<T>::value || std::is_same<T, std::string>::value)
            std::sort(items().begin(), items().end(), [](const T& a, const T& b) { return pv_detail::less(a, b); });
        return *this;
    }
    PrimitiveVector& reverse() {
        std::reverse(items().begin(), items().end());
        return *this;
    }
    PrimitiveVector& shuffle() {
        for (int k = size(); k >= 2; --k) std::swap(items()[size_t(k - 1)], items()[size_t(std::rand() % k)]);
        return *this;
    }
    // DJB2 over the element bytes; over the element texts for strings.
    uint32_t hash() const {
        if constexpr (std::is_same<T, std::string>::value) {
            uint32_t h = DJB2::kStart;
            for (const std::string& s : items()) h = DJB2::hash(s.c_str(), h);
            return h;
        } else {
            return DJB2::hash(reinterpret_cast<const unsigned char*>(items().data()), int(items().size() * sizeof(T)),
                              DJB2::kStart);
        }
    }
    PrimitiveVector copyImpl() const { return PrimitiveVector(std::vector<T>(items())); }
    // Element equality of the storage (not handle identity).
    bool isEqual(const PrimitiveVector& o) const {
        if (o.size() != size()) return false;
        for (int i = 0; i < size(); ++i)
            if (!pv_detail::equal(items()[size_t(i)], o.items()[size_t(i)])) return false;
        return true;
    }
    bool operator==(const PrimitiveVector& o) const { return m_d == o.m_d; }

private:
    struct AdoptTag {};
    PrimitiveVector(Private* adopted, AdoptTag) : m_d(adopted) { m_d->retain(); }

    Private* m_d;
};

template <class T>
Variant::Variant(const PrimitiveVector<T>& array) {
    m_value.p = array.storage();
    array.storage()->retain();
    m_type = PrimitiveVectorTraits<T>::tag;
}

template <class T>
Variant::operator PrimitiveVector<T>() const {
    if (m_type == PrimitiveVectorTraits<T>::tag) return PrimitiveVector<T>(static_cast<PrimitiveVectorPrivate<T>*>(m_value.p));
    PrimitiveVector<T> out;
    if (m_type == VT_VECTOR) {
        Vector v = static_cast<Vector>(*this);
        for (int i = 0; i < v.size(); ++i) out.pushBack(pv_detail::fromVariant<T>(v[i]));
    }
    return out;
}

template <class T>
std::string ToStdString(const PrimitiveVector<T>& v) {
    std::string out = "[";
    for (int i = 0; i < v.size(); ++i) {
        if (i) out += ", ";
        out += pv_detail::text(v[i]);
    }
    return out + "]";
}

}  // namespace LustrinEngine

