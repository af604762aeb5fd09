#include "scene_engine/Runtime/Engine/LustrinFramework/Material/Uniform.h"

#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"

namespace LustrinEngine {

LTG_ENUM_RTTI(UniformType, LTGUniformType, "UniformType", "LTGUniformType",
              addEnum("REAL", 0); addEnum("VEC2", 1); addEnum("VEC3", 2); addEnum("VEC4", 3); addEnum("MAT3", 4);
              addEnum("MAt4", 5); addEnum("REAL_ARRAY", 6); addEnum("VEC2_ARRAY", 7); addEnum("VEC3_ARRAY", 8);
              addEnum("VEC4_ARRAY", 9); addEnum("SAMPLER", 10);)

LTG_ENUM_RTTI(UniformBinding, LTGUniformBinding, "UniformBinding", "LTGUniformBinding",
              addEnum("NONE", 0); addEnum("RENDER_WIDTH", 1); addEnum("RENDER_HEIGHT", 2); addEnum("SIM_TIME", 3);
              addEnum("SIM_SIN_TIME", 4); addEnum("CAMERA_WORLD_POS", 5); addEnum("CAMERA_NEAR_FAR", 6);
              addEnum("MODEL_MATRIX", 7); addEnum("MODEL_VIEW_MATRIX", 8);
              addEnum("MODEL_VIEW_PROJECTION_MATRIX", 9); addEnum("VIEW_MATRIX", 10); addEnum("INV_VIEW_MATRIX", 11);
              addEnum("PROJECTION_MATRIX", 12); addEnum("NORMAL_MATRIX", 13); addEnum("NORMAL_WORLD_MATRIX", 14);
              addEnum("BONE_MATRIXES", 15);)

LTG_CLASS_RTTI(Uniform, Object, "Uniform", "LustrinEngine::Uniform",
               Method::bind(Method::sig("clone"), &Uniform::clone);)

#define LTG_UNIFORM_VALUE_RTTI(ClassName)                                                        \
    LTG_CLASS_RTTI(ClassName, Uniform, #ClassName, "LustrinEngine::" #ClassName,                 \
                   Property::bind("value", &ClassName::getValue, &ClassName::setValue, 7);)

LTG_UNIFORM_VALUE_RTTI(UniformReal)
LTG_UNIFORM_VALUE_RTTI(UniformVec2)
LTG_UNIFORM_VALUE_RTTI(UniformVec3)
LTG_UNIFORM_VALUE_RTTI(UniformVec4)
LTG_UNIFORM_VALUE_RTTI(UniformMat3)
LTG_UNIFORM_VALUE_RTTI(UniformMat4)
LTG_UNIFORM_VALUE_RTTI(UniformRealArray)
LTG_UNIFORM_VALUE_RTTI(UniformVec2Array)
LTG_UNIFORM_VALUE_RTTI(UniformVec3Array)
LTG_UNIFORM_VALUE_RTTI(UniformVec4Array)

#undef LTG_UNIFORM_VALUE_RTTI

LTG_CLASS_RTTI(UniformSampler, Uniform, "UniformSampler", "LustrinEngine::UniformSampler",
               Property::bind("filter", &UniformSampler::getFilterMode, &UniformSampler::setFilterMode, 7);
               Property::bind("wrapMode", &UniformSampler::getWrapMode, &UniformSampler::setWrapMode, 7);
               Property::bind("texture", &UniformSampler::getTexture, &UniformSampler::setTexture, 7);)

LTG_CLASS_RTTI(UniformAutoBinding, Uniform, "UniformAutoBinding", "LustrinEngine::UniformAutoBinding",
               Property::bind("bindingType", &UniformAutoBinding::getBindingType,
                              &UniformAutoBinding::setBindingType, 7);)

// A sampler's or binding's copy is a fresh default object: it shares no texture.
Object* UniformSampler::_clone() { return new UniformSampler(); }

Object* UniformAutoBinding::_clone() { return new UniformAutoBinding(); }

}  // namespace LustrinEngine
