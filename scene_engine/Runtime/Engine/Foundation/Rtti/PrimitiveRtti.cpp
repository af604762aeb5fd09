// The records of the value types a property, argument or result can carry:
// kind 1, no members, no pool; `createInstance` gives the type's default.

#include "scene_engine/Runtime/Engine/Foundation/Rtti/PrimitiveRtti.h"

#include <cfloat>

#include "foundation/Math/Color.h"
#include "foundation/Math/Rect.h"
#include "scene_engine/Runtime/Engine/Foundation/DynamicBitset.h"
#include "scene_engine/Runtime/Engine/Foundation/Geo/AABB.h"
#include "scene_engine/Runtime/Engine/Foundation/Geo/Plane.h"
#include "scene_engine/Runtime/Engine/Foundation/Geo/Ray.h"
#include "scene_engine/Runtime/Engine/Foundation/Guid.h"
#include "scene_engine/Runtime/Engine/Foundation/Map.h"
#include "scene_engine/Runtime/Engine/Foundation/PrimitiveVector.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"
#include "scene_engine/Runtime/Engine/Foundation/Vector.h"

namespace LustrinEngine {

#define LTG_PRIMITIVE_RTTI(REG, TYPE, TYPE_NAME, DEFAULT)                                  \
    class REG##RTTI : public RTTIType<TYPE, TYPE, REG##RTTI> {                              \
    public:                                                                                 \
        REG##RTTI() : RTTIType(Name(#REG), Name(TYPE_NAME)) { m_kind = RTTI_KIND_PRIMITIVE; } \
        Variant createInstance() override { return DEFAULT; }                               \
    };                                                                                      \
    RTTI* _RTTIOf(const TYPE*) { return REG##RTTI::instance(#REG); }

LTG_PRIMITIVE_RTTI(Int64, long long, "int64_t", Variant((long long)0))
LTG_PRIMITIVE_RTTI(Bool, bool, "bool", Variant(false))
// A double default is an integer zero, which reads as 0.0.
LTG_PRIMITIVE_RTTI(Double, double, "double", Variant((long long)0))
LTG_PRIMITIVE_RTTI(String, std::string, "std::string", Variant(""))
LTG_PRIMITIVE_RTTI(Vector, Vector, "Vector", Variant(Vector()))
LTG_PRIMITIVE_RTTI(Map, Map, "Map", Variant(Map()))
LTG_PRIMITIVE_RTTI(Variant, Variant, "Variant", Variant())
LTG_PRIMITIVE_RTTI(Vector2f, Vector2f, "Vector2f", Variant(Vector2f()))
LTG_PRIMITIVE_RTTI(Vector3f, Vector3f, "Vector3f", Variant(Vector3f()))
LTG_PRIMITIVE_RTTI(Vector4f, Vector4f, "Vector4f", Variant(Vector4f()))
LTG_PRIMITIVE_RTTI(Quaternionf, Quaternionf, "Quaternionf", Variant(Quaternionf(0, 0, 0, 1)))
LTG_PRIMITIVE_RTTI(Rect, Rect, "Rect", Variant(Rect()))
LTG_PRIMITIVE_RTTI(Color, Color, "Color", Variant(Color()))
LTG_PRIMITIVE_RTTI(Matrix3x3f, Matrix3x3f, "Matrix3x3f", Variant(Matrix3x3f()))
LTG_PRIMITIVE_RTTI(Matrix4x4f, Matrix4x4f, "Matrix4x4f", Variant(Matrix4x4f()))
LTG_PRIMITIVE_RTTI(DynamicBitset, DynamicBitset, "DynamicBitset", Variant(DynamicBitset()))
LTG_PRIMITIVE_RTTI(AABB, AABB, "AABB", Variant(AABB()))
LTG_PRIMITIVE_RTTI(Plane, Plane, "Plane", Variant(Plane()))
LTG_PRIMITIVE_RTTI(Guid, Guid, "Guid", Variant(Guid()))
LTG_PRIMITIVE_RTTI(Ray, Ray, "Ray", Variant(Ray()))
LTG_PRIMITIVE_RTTI(Int8Vector, PrimitiveVector<signed char>, "Int8Vector", Variant(PrimitiveVector<signed char>()))
LTG_PRIMITIVE_RTTI(Int16Vector, PrimitiveVector<short>, "Int16Vector", Variant(PrimitiveVector<short>()))
LTG_PRIMITIVE_RTTI(Int32Vector, PrimitiveVector<int>, "Int32Vector", Variant(PrimitiveVector<int>()))
LTG_PRIMITIVE_RTTI(Int64Vector, PrimitiveVector<long long>, "Int64Vector", Variant(PrimitiveVector<long long>()))
LTG_PRIMITIVE_RTTI(UInt8Vector, PrimitiveVector<unsigned char>, "UInt8Vector",
                   Variant(PrimitiveVector<unsigned char>()))
LTG_PRIMITIVE_RTTI(UInt16Vector, PrimitiveVector<unsigned short>, "UInt16Vector",
                   Variant(PrimitiveVector<unsigned short>()))
LTG_PRIMITIVE_RTTI(UInt32Vector, PrimitiveVector<unsigned int>, "UInt32Vector",
                   Variant(PrimitiveVector<unsigned int>()))
LTG_PRIMITIVE_RTTI(FloatVector, PrimitiveVector<float>, "FloatVector", Variant(PrimitiveVector<float>()))
LTG_PRIMITIVE_RTTI(DoubleVector, PrimitiveVector<double>, "DoubleVector", Variant(PrimitiveVector<double>()))
LTG_PRIMITIVE_RTTI(StringVector, PrimitiveVector<std::string>, "StringVector",
                   Variant(PrimitiveVector<std::string>()))
LTG_PRIMITIVE_RTTI(Vec2Vector, PrimitiveVector<Vector2f>, "Vec2Vector", Variant(PrimitiveVector<Vector2f>()))
LTG_PRIMITIVE_RTTI(Vec3Vector, PrimitiveVector<Vector3f>, "Vec3Vector", Variant(PrimitiveVector<Vector3f>()))
LTG_PRIMITIVE_RTTI(Vec4Vector, PrimitiveVector<Vector4f>, "Vec4Vector", Variant(PrimitiveVector<Vector4f>()))
LTG_PRIMITIVE_RTTI(QuatVector, PrimitiveVector<Quaternionf>, "QuatVector", Variant(PrimitiveVector<Quaternionf>()))
LTG_PRIMITIVE_RTTI(Mat3Vector, PrimitiveVector<Matrix3x3f>, "Mat3Vector", Variant(PrimitiveVector<Matrix3x3f>()))
LTG_PRIMITIVE_RTTI(Mat4Vector, PrimitiveVector<Matrix4x4f>, "Mat4Vector", Variant(PrimitiveVector<Matrix4x4f>()))
LTG_PRIMITIVE_RTTI(LocalRef, LocalRef, "LocalRef", Variant((long long)0))
LTG_PRIMITIVE_RTTI(ExternalRef, ExternalRef, "ExternalRef", Variant((long long)0))
#undef LTG_PRIMITIVE_RTTI

// Further native types share the records above: integers read as "Int64",
// float as "Double", a Name as "String".
RTTI* _RTTIOf(const char*) { return _RTTIOf(static_cast<const long long*>(nullptr)); }
RTTI* _RTTIOf(const signed char*) { return _RTTIOf(static_cast<const long long*>(nullptr)); }
RTTI* _RTTIOf(const unsigned char*) { return _RTTIOf(static_cast<const long long*>(nullptr)); }
RTTI* _RTTIOf(const short*) { return _RTTIOf(static_cast<const long long*>(nullptr)); }
RTTI* _RTTIOf(const unsigned short*) { return _RTTIOf(static_cast<const long long*>(nullptr)); }
RTTI* _RTTIOf(const int*) { return _RTTIOf(static_cast<const long long*>(nullptr)); }
RTTI* _RTTIOf(const unsigned int*) { return _RTTIOf(static_cast<const long long*>(nullptr)); }
RTTI* _RTTIOf(const long*) { return _RTTIOf(static_cast<const long long*>(nullptr)); }
RTTI* _RTTIOf(const unsigned long*) { return _RTTIOf(static_cast<const long long*>(nullptr)); }
RTTI* _RTTIOf(const unsigned long long*) { return _RTTIOf(static_cast<const long long*>(nullptr)); }
RTTI* _RTTIOf(const float*) { return _RTTIOf(static_cast<const double*>(nullptr)); }
RTTI* _RTTIOf(const Name*) { return _RTTIOf(static_cast<const std::string*>(nullptr)); }

}  // namespace LustrinEngine
