#pragma once
// One named, typed shader value: a float, vector, matrix, an array of them,
// a texture sampler, or an automatic binding to an engine value.  The
// shader-side name is the object's name; `id` is the renderer device
// property id the value is set under (-1: none yet, set nowhere).  Setting
// a value notifies nobody: consumers read the fields when they render.

#include <cstdint>

#include "foundation/Math/Matrix3x3f.h"
#include "foundation/Math/Matrix4x4f.h"
#include "foundation/Math/Vector2f.h"
#include "foundation/Math/Vector3f.h"
#include "foundation/Math/Vector4f.h"
#include "foundation/Thread/SharePtr.h"
#include "scene_engine/Runtime/Engine/Foundation/PrimitiveVector.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Object.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/Texture.h"

namespace LustrinEngine {

// "MAt4" is how files and scripts spell the 4×4 matrix kind.
enum class LTGUniformType : int32_t {
    REAL = 0,
    VEC2 = 1,
    VEC3 = 2,
    VEC4 = 3,
    MAT3 = 4,
    MAt4 = 5,
    REAL_ARRAY = 6,
    VEC2_ARRAY = 7,
    VEC3_ARRAY = 8,
    VEC4_ARRAY = 9,
    SAMPLER = 10,
};
// The type an automatic binding carries: no value kind.
constexpr LTGUniformType kUniformAutoBindingType = LTGUniformType(11);

enum class LTGUniformBinding : int32_t {
    NONE = 0,
    RENDER_WIDTH = 1,
    RENDER_HEIGHT = 2,
    SIM_TIME = 3,
    SIM_SIN_TIME = 4,
    CAMERA_WORLD_POS = 5,
    CAMERA_NEAR_FAR = 6,
    MODEL_MATRIX = 7,
    MODEL_VIEW_MATRIX = 8,
    MODEL_VIEW_PROJECTION_MATRIX = 9,
    VIEW_MATRIX = 10,
    INV_VIEW_MATRIX = 11,
    PROJECTION_MATRIX = 12,
    NORMAL_MATRIX = 13,
    NORMAL_WORLD_MATRIX = 14,
    BONE_MATRIXES = 15,
};

RTTI* _RTTIOf(const LTGUniformType*);
RTTI* _RTTIOf(const LTGUniformBinding*);

class Uniform : public Object {
    LTG_DECLARE_RTTI(Uniform)
public:
    explicit Uniform(LTGUniformType type = LTGUniformType::REAL) : m_uniformType(type) {}
    LTGUniformType getUniformType() const { return m_uniformType; }
    int32_t getId() const { return m_id; }
    void setId(int32_t id) { m_id = id; }
    // The script's "clone": the object's own copy operation.
    Object* clone() { return _clone(); }

protected:
    ~Uniform() override = default;

    LTGUniformType m_uniformType;
    int32_t m_id = -1;
};

namespace uniform_detail {
template <class T>
void copyValue(T& to, const T& from) {
    to = from;
}
// Lists share storage on assignment; a uniform keeps its own elements.
template <class T>
void copyValue(PrimitiveVector<T>& to, const PrimitiveVector<T>& from) {
    if (to.storage() != from.storage()) to.items() = from.items();
}
}  // namespace uniform_detail

#define LTG_UNIFORM_VALUE_CLASS(ClassName, ValueType, TypeValue, Initial) \
    class ClassName : public Uniform {                                    \
        LTG_DECLARE_RTTI(ClassName)                                       \
    public:                                                               \
        ClassName() : Uniform(TypeValue), m_value(Initial) {}             \
        const ValueType& getValue() const { return m_value; }             \
        void setValue(const ValueType& v) { uniform_detail::copyValue(m_value, v); } \
                                                                          \
    protected:                                                            \
        ~ClassName() override = default;                                  \
                                                                          \
    private:                                                              \
        ValueType m_value;                                                \
    };

LTG_UNIFORM_VALUE_CLASS(UniformReal, float, LTGUniformType::REAL, 0.0f)
LTG_UNIFORM_VALUE_CLASS(UniformVec2, Vector2f, LTGUniformType::VEC2, Vector2f(0, 0))
LTG_UNIFORM_VALUE_CLASS(UniformVec3, Vector3f, LTGUniformType::VEC3, Vector3f(0, 0, 0))
LTG_UNIFORM_VALUE_CLASS(UniformVec4, Vector4f, LTGUniformType::VEC4, Vector4f(0, 0, 0, 0))
LTG_UNIFORM_VALUE_CLASS(UniformMat3, Matrix3x3f, LTGUniformType::MAT3, Matrix3x3f())
LTG_UNIFORM_VALUE_CLASS(UniformMat4, Matrix4x4f, LTGUniformType::MAt4, Matrix4x4f())
LTG_UNIFORM_VALUE_CLASS(UniformRealArray, PrimitiveVector<float>, LTGUniformType::REAL_ARRAY, PrimitiveVector<float>())
LTG_UNIFORM_VALUE_CLASS(UniformVec2Array, PrimitiveVector<Vector2f>, LTGUniformType::VEC2_ARRAY,
                        PrimitiveVector<Vector2f>())
LTG_UNIFORM_VALUE_CLASS(UniformVec3Array, PrimitiveVector<Vector3f>, LTGUniformType::VEC3_ARRAY,
                        PrimitiveVector<Vector3f>())
LTG_UNIFORM_VALUE_CLASS(UniformVec4Array, PrimitiveVector<Vector4f>, LTGUniformType::VEC4_ARRAY,
                        PrimitiveVector<Vector4f>())

#undef LTG_UNIFORM_VALUE_CLASS

// A texture with its sampling; its copy is a default sampler without texture.
class UniformSampler : public Uniform {
    LTG_DECLARE_RTTI(UniformSampler)
public:
    UniformSampler() : Uniform(LTGUniformType::SAMPLER) {}
    LTGFilterMode getFilterMode() const { return m_filterMode; }
    void setFilterMode(LTGFilterMode m) { m_filterMode = m; }
    LTGWrapMode getWrapMode() const { return m_wrapMode; }
    void setWrapMode(LTGWrapMode m) { m_wrapMode = m; }
    Texture* getTexture() const { return m_texture.get(); }
    void setTexture(Texture* t) { m_texture = t; }
    Object* _clone() override;

protected:
    ~UniformSampler() override = default;

private:
    LTGFilterMode m_filterMode = LTGFilterMode::LINEAR;
    LTGWrapMode m_wrapMode = LTGWrapMode::CLAMP;
    SharePtr<Texture> m_texture;
};

// Names an engine value; carries none of its own.
class UniformAutoBinding : public Uniform {
    LTG_DECLARE_RTTI(UniformAutoBinding)
public:
    UniformAutoBinding() : Uniform(kUniformAutoBindingType) {}
    LTGUniformBinding getBindingType() const { return m_bindingType; }
    void setBindingType(LTGUniformBinding b) { m_bindingType = b; }
    Object* _clone() override;

protected:
    ~UniformAutoBinding() override = default;

private:
    LTGUniformBinding m_bindingType = LTGUniformBinding::NONE;
};

}  // namespace LustrinEngine
