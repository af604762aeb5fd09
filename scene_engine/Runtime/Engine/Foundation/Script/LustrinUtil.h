#pragma once
// Conversions between typed arrays of 2-, 3- and 4-component vectors.  Each
// replaces the destination's contents in place, so every handle sharing its
// storage sees the result; missing components become 0.

#include "foundation/Math/Vector2f.h"
#include "foundation/Math/Vector3f.h"
#include "foundation/Math/Vector4f.h"
#include "scene_engine/Runtime/Engine/Foundation/PrimitiveVector.h"

namespace LustrinEngine {

class LustrinUtil {
public:
    static void vec2VectorToVec4Vector(const PrimitiveVector<Vector2f>& src, PrimitiveVector<Vector4f>& dst);
    static void vec3VectorToVec4Vector(const PrimitiveVector<Vector3f>& src, PrimitiveVector<Vector4f>& dst);
    static void vec4VectorToVec2Vector(const PrimitiveVector<Vector4f>& src, PrimitiveVector<Vector2f>& dst);
    static void vec4VectorToVec3Vector(const PrimitiveVector<Vector4f>& src, PrimitiveVector<Vector3f>& dst);
    static void vec2VectorToVec3Vector(const PrimitiveVector<Vector2f>& src, PrimitiveVector<Vector3f>& dst);
    static void vec3VectorToVec2Vector(const PrimitiveVector<Vector3f>& src, PrimitiveVector<Vector2f>& dst);
};

}  // namespace LustrinEngine
