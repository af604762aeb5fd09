#include "scene_engine/Runtime/Engine/Foundation/Script/LustrinUtil.h"

namespace LustrinEngine {

namespace {

// Component i of a vector, 0 past its size.
inline float comp(const Vector2f& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : 0.0f; }
inline float comp(const Vector3f& v, int i) { return i < 3 ? v[i] : 0.0f; }
inline float comp(const Vector4f& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : i == 2 ? v.z : v.w; }
template <class V>
V make(float x, float y, float z, float w);
template <>
Vector2f make<Vector2f>(float x, float y, float, float) { return Vector2f(x, y); }
template <>
Vector3f make<Vector3f>(float x, float y, float z, float) { return Vector3f(x, y, z); }
template <>
Vector4f make<Vector4f>(float x, float y, float z, float w) { return Vector4f(x, y, z, w); }

template <class S, class D>
void convert(const PrimitiveVector<S>& src, PrimitiveVector<D>& dst) {
    std::vector<D> out;
    out.reserve(size_t(src.size()));
    for (const S& s : src.items()) out.push_back(make<D>(comp(s, 0), comp(s, 1), comp(s, 2), comp(s, 3)));
    dst.items() = std::move(out);
}

}  // namespace

void LustrinUtil::vec2VectorToVec4Vector(const PrimitiveVector<Vector2f>& s, PrimitiveVector<Vector4f>& d) { convert(s, d); }
void LustrinUtil::vec3VectorToVec4Vector(const PrimitiveVector<Vector3f>& s, PrimitiveVector<Vector4f>& d) { convert(s, d); }
void LustrinUtil::vec4VectorToVec2Vector(const PrimitiveVector<Vector4f>& s, PrimitiveVector<Vector2f>& d) { convert(s, d); }
void LustrinUtil::vec4VectorToVec3Vector(const PrimitiveVector<Vector4f>& s, PrimitiveVector<Vector3f>& d) { convert(s, d); }
void LustrinUtil::vec2VectorToVec3Vector(const PrimitiveVector<Vector2f>& s, PrimitiveVector<Vector3f>& d) { convert(s, d); }
void LustrinUtil::vec3VectorToVec2Vector(const PrimitiveVector<Vector3f>& s, PrimitiveVector<Vector2f>& d) { convert(s, d); }

}  // namespace LustrinEngine
