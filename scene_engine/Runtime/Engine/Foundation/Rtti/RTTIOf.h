#pragma once
// RTTIOf<T>(): the reflection record of a type.  const, references, pointers
// and SharePtr are stripped; a type with an `_RTTIOf(const T*)` overload
// (primitive value types and reflected enumerations, found by ordinary lookup
// or beside the type) uses it, a class with getRTTIStatic uses that, and
// anything else has no record (null).

#include <cstdint>
#include <string>
#include <type_traits>

namespace LustrinEngine {

class RTTI;
class Name;
class Vector;
class Map;
class Variant;
class DynamicBitset;
class Matrix3x3f;
class Matrix4x4f;
struct Vector2f;
struct Vector3f;
struct Vector4f;
struct Quaternionf;
struct Rect;
struct Color;
struct AABB;
struct Plane;
struct Ray;
struct Guid;
struct LocalRef;
struct ExternalRef;
template <class T>
class PrimitiveVector;
template <class T>
class SharePtr;

// Primitive value types (their records live in PrimitiveRtti.cpp).  Every
// integer type reads as "Int64", float as "Double", a Name as "String".
RTTI* _RTTIOf(const bool*);
RTTI* _RTTIOf(const char*);
RTTI* _RTTIOf(const signed char*);
RTTI* _RTTIOf(const unsigned char*);
RTTI* _RTTIOf(const short*);
RTTI* _RTTIOf(const unsigned short*);
RTTI* _RTTIOf(const int*);
RTTI* _RTTIOf(const unsigned int*);
RTTI* _RTTIOf(const long*);
RTTI* _RTTIOf(const unsigned long*);
RTTI* _RTTIOf(const long long*);
RTTI* _RTTIOf(const unsigned long long*);
RTTI* _RTTIOf(const float*);
RTTI* _RTTIOf(const double*);
RTTI* _RTTIOf(const std::string*);
RTTI* _RTTIOf(const Name*);
RTTI* _RTTIOf(const Vector*);
RTTI* _RTTIOf(const Map*);
RTTI* _RTTIOf(const Variant*);
RTTI* _RTTIOf(const Vector2f*);
RTTI* _RTTIOf(const Vector3f*);
RTTI* _RTTIOf(const Vector4f*);
RTTI* _RTTIOf(const Quaternionf*);
RTTI* _RTTIOf(const Rect*);
RTTI* _RTTIOf(const Color*);
RTTI* _RTTIOf(const Matrix3x3f*);
RTTI* _RTTIOf(const Matrix4x4f*);
RTTI* _RTTIOf(const DynamicBitset*);
RTTI* _RTTIOf(const AABB*);
RTTI* _RTTIOf(const Plane*);
RTTI* _RTTIOf(const Ray*);
RTTI* _RTTIOf(const Guid*);
RTTI* _RTTIOf(const LocalRef*);
RTTI* _RTTIOf(const ExternalRef*);
RTTI* _RTTIOf(const PrimitiveVector<signed char>*);
RTTI* _RTTIOf(const PrimitiveVector<short>*);
RTTI* _RTTIOf(const PrimitiveVector<int>*);
RTTI* _RTTIOf(const PrimitiveVector<long long>*);
RTTI* _RTTIOf(const PrimitiveVector<unsigned char>*);
RTTI* _RTTIOf(const PrimitiveVector<unsigned short>*);
RTTI* _RTTIOf(const PrimitiveVector<unsigned int>*);
RTTI* _RTTIOf(const PrimitiveVector<float>*);
RTTI* _RTTIOf(const PrimitiveVector<double>*);
RTTI* _RTTIOf(const PrimitiveVector<std::string>*);
RTTI* _RTTIOf(const PrimitiveVector<Vector2f>*);
RTTI* _RTTIOf(const PrimitiveVector<Vector3f>*);
RTTI* _RTTIOf(const PrimitiveVector<Vector4f>*);
RTTI* _RTTIOf(const PrimitiveVector<Quaternionf>*);
RTTI* _RTTIOf(const PrimitiveVector<Matrix3x3f>*);
RTTI* _RTTIOf(const PrimitiveVector<Matrix4x4f>*);

namespace rtti_detail {

template <class T>
struct Strip {
    using type = std::remove_cv_t<std::remove_reference_t<T>>;
};
template <class T>
struct Strip<T*> : Strip<T> {};
template <class T>
struct Strip<T* const> : Strip<T> {};
template <class T>
struct Strip<SharePtr<T>> : Strip<T> {};
template <class T>
struct Strip<const SharePtr<T>> : Strip<T> {};

template <class T>
auto pick(int) -> decltype(_RTTIOf(static_cast<const T*>(nullptr))) {
    return _RTTIOf(static_cast<const T*>(nullptr));
}
template <class T>
auto pick(long) -> decltype(T::getRTTIStatic()) {
    return T::getRTTIStatic();
}
template <class T>
RTTI* pick(...) {
    return nullptr;
}

}  // namespace rtti_detail

template <class T>
RTTI* RTTIOf() {
    using U = typename rtti_detail::Strip<typename rtti_detail::Strip<T>::type>::type;
    if constexpr (std::is_void<U>::value) {
        return nullptr;
    } else {
        return rtti_detail::pick<U>(0);
    }
}

}  // namespace LustrinEngine
