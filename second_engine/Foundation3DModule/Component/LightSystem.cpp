#include "second_engine/Foundation3DModule/Component/LightSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render_core/core/Command.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/RenderPipeline.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/RenderTarget.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/TextureManager.h"
#include "render_core/core/TextureState.h"
#include "render_core/core/ToString.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"
#include "second_engine/Entity.h"
#include "second_engine/Foundation3DModule/Component/Light.h"
#include "second_engine/Foundation3DModule/Component/Mesh.h"
#include "second_engine/Foundation3DModule/Component/ShadowBlur.h"
#include "second_engine/Foundation3DModule/Component/Skin.h"
#include "second_engine/MaterialSystem.h"
#include "second_engine/RenderContext.h"
#include "second_engine/Scene.h"

namespace QuorEngine {

namespace {

enum Kind { K_FLOAT, K_VEC2, K_VEC3, K_MAT4, K_TEXTURE };

struct UniformSpec {
    const char* name;
    Kind kind;
    bool array;
    float init;  // every float of a float array's elements (vectors start at zero)
};

const UniformSpec kDirectionalUniforms[] = {
    {"_LE_DIRECTIONAL_LIGHTS_ENABLED_", K_FLOAT, true, 0.0f},
    {"_LE_DIRECTIONAL_LIGHTS_DIRECTION_", K_VEC3, true, 0.0f},
    {"_LE_DIRECTIONAL_LIGHTS_COLOR_", K_VEC3, true, 0.0f},
    {"_LE_DIRECTIONAL_LIGHTS_INTENSITY_", K_FLOAT, true, 0.0f},
    {"_LE_DIRECTIONAL_LIGHT0_MATRIX_", K_MAT4, false, 0.0f},
    {"_LE_DIRECTIONAL_LIGHT0_SHADOW_MATRIX_", K_MAT4, false, 0.0f},
    {"_LE_DIRECTIONAL_LIGHT0_SHADOW_ENABLED_", K_FLOAT, false, 0.0f},
    {"_LE_DIRECTIONAL_LIGHT0_SHADOW_BIAS_", K_FLOAT, false, 0.0f},
    {"_LE_DIRECTIONAL_LIGHT0_SHADOW_STRENGTH_", K_FLOAT, false, 0.0f},
    {"_LE_DIRECTIONAL_LIGHT0_SHADOW_SOFT_", K_FLOAT, false, 0.0f},
    {"_LE_DIRECTIONAL_LIGHT0_SHADOW_SOFTNESS_", K_FLOAT, false, 0.0f},
    {"_LE_DIRECTIONAL_LIGHT0_SHADOW_INIT_STRENGTH_", K_FLOAT, false, 0.0f},
    {"_LE_DIRECTIONAL_LIGHT0_SHADOW_TEXTURE_", K_TEXTURE, false, 0.0f},
    {"_LE_DIRECTIONAL_LIGHT0_SHADOW_TEXTURE_SIZE_", K_VEC2, false, 0.0f},
    {"_LE_DIRECTIONAL_LIGHT0_COOKIE_MATRIX_", K_MAT4, false, 0.0f},
    {"_LE_DIRECTIONAL_LIGHT0_COOKIE_TEXTURE_", K_TEXTURE, false, 0.0f},
};

const UniformSpec kPointUniforms[] = {
    {"_LE_POINT_LIGHTS_ENABLED_", K_FLOAT, true, 0.0f},
    {"_LE_POINT_LIGHTS_POSITION_", K_VEC3, true, 0.0f},
    {"_LE_POINT_LIGHTS_COLOR_", K_VEC3, true, 0.0f},
    {"_LE_POINT_LIGHTS_INTENSITY_", K_FLOAT, true, 0.0f},
    {"_LE_POINT_LIGHTS_ATTENUATION_RANGE_INV_", K_FLOAT, true, 0.0f},
    {"_LE_POINT_LIGHT0_COOKIE_MATRIX_", K_MAT4, false, 0.0f},
    {"_LE_POINT_LIGHT0_COOKIE_TEXTURE_", K_TEXTURE, false, 0.0f},
};

const UniformSpec kSpotUniforms[] = {
    {"_LE_SPOT_LIGHTS_ENABLED_", K_FLOAT, true, 1.0f},
    {"_LE_SPOT_LIGHTS_DIRECTION_", K_VEC3, true, 0.0f},
    {"_LE_SPOT_LIGHTS_POSITION_", K_VEC3, true, 0.0f},
    {"_LE_SPOT_LIGHTS_COLOR_", K_VEC3, true, 0.0f},
    {"_LE_SPOT_LIGHTS_INTENSITY_", K_FLOAT, true, 1.0f},
    {"_LE_SPOT_LIGHTS_INNER_ANGLE_COS_", K_FLOAT, true, 1.0f},
    {"_LE_SPOT_LIGHTS_OUTER_ANGLE_COS_", K_FLOAT, true, 1.0f},
    {"_LE_SPOT_LIGHTS_ATTENUATION_RANGE_INV_", K_FLOAT, true, 1.0f},
    {"_LE_SPOT_LIGHT0_COOKIE_MATRIX_", K_MAT4, false, 0.0f},
    {"_LE_SPOT_LIGHT0_COOKIE_TEXTURE_", K_TEXTURE, false, 0.0f},
};

const char* const kShadowTexture = "_LE_DIRECTIONAL_LIGHT0_SHADOW_TEXTURE_";
const char* const kShadowTextureSize = "_LE_DIRECTIONAL_LIGHT0_SHADOW_TEXTURE_SIZE_";

const char* kStaticShadowVertex =
    "attribute vec3 attPosition;\n"
    "uniform mat4 u_ModelViewProjectMat;\n"
    "varying vec4 v_position;\n"
    "void main() {\n"
    "  v_position = u_ModelViewProjectMat * vec4(attPosition, 1.0);\n"
    "  gl_Position = v_position;\n"
    "}\n";

const char* kSkinnedShadowVertex4 =
    "attribute vec3 attPosition;\n"
    "attribute vec4 attBoneIds;\n"
    "attribute vec4 attWeights;\n"
    "attribute vec3 attPositionOffset;\n"
    "uniform mat4 u_ModelViewProjectMat;\n"
    "uniform mat4 u_BoneMates[50];\n"
    "varying vec4 v_position;\n"
    "void main() {\n"
    "  vec4 p = vec4(attPosition + attPositionOffset, 1.0);\n"
    "  mat4 skin = u_BoneMates[int(attBoneIds.x)] * attWeights.x\n"
    "            + u_BoneMates[int(attBoneIds.y)] * attWeights.y\n"
    "            + u_BoneMates[int(attBoneIds.z)] * attWeights.z\n"
    "            + u_BoneMates[int(attBoneIds.w)] * attWeights.w;\n"
    "  v_position = u_ModelViewProjectMat * (skin * p);\n"
    "  gl_Position = v_position;\n"
    "}\n";

// Eight (bone, weight) pairs, each packed in one component as bone * 1024 + weight * 1023.
const char* kSkinnedShadowVertex8 =
    "attribute vec3 attPosition;\n"
    "attribute vec4 attBoneIds;\n"
    "attribute vec4 attWeights;\n"
    "attribute vec3 attPositionOffset;\n"
    "uniform mat4 u_ModelViewProjectMat;\n"
    "uniform mat4 u_BoneMates[50];\n"
    "varying vec4 v_position;\n"
    "mat4 pair(float c) {\n"
    "  int v = int(c * 65535.0);\n"
    "  int bone = v / 1024;\n"
    "  float w = float(v - bone * 1024) / 1023.0;\n"
    "  return u_BoneMates[bone] * w;\n"
    "}\n"
    "void main() {\n"
    "  vec4 p = vec4(attPosition + attPositionOffset, 1.0);\n"
    "  mat4 skin = pair(attBoneIds.x) + pair(attBoneIds.y) + pair(attBoneIds.z) + pair(attBoneIds.w)\n"
    "            + pair(attWeights.x) + pair(attWeights.y) + pair(attWeights.z) + pair(attWeights.w);\n"
    "  v_position = u_ModelViewProjectMat * (skin * p);\n"
    "  gl_Position = v_position;\n"
    "}\n";

const char* kShadowFragment256 =
    "precision highp float;\n"
    "varying vec4 v_position;\n"
    "void main() {\n"
    "  float d = v_position.z / v_position.w * 0.5 + 0.5;\n"
    "  const float s = 256.0;\n"
    "  vec4 res = fract(d * vec4(s * s * s, s * s, s, 1.0));\n"
    "  res -= res.xxyz * vec4(0.0, 1.0 / s, 1.0 / s, 1.0 / s);\n"
    "  gl_FragColor = res;\n"
    "}\n";

const char* kShadowFragment255 =
    "precision highp float;\n"
    "varying vec4 v_position;\n"
    "uniform vec2 u_LightZNearFar;\n"
    "void main() {\n"
    "  float d = v_position.z / v_position.w * 0.5 + 0.5;\n"
    "  const float s = 255.0;\n"
    "  vec4 res = fract(d * vec4(s * s * s, s * s, s, 1.0));\n"
    "  res -= res.xxyz * vec4(0.0, 1.0 / s, 1.0 / s, 1.0 / s);\n"
    "  gl_FragColor = res;\n"
    "}\n";

const VRC::Name& directionalName() { return DirectionalLight::classTypeStatic(); }
const VRC::Name& pointName() { return PointLight::classTypeStatic(); }
const VRC::Name& spotName() { return SpotLight::classTypeStatic(); }

VRC::DataBuffer* dataOf(LightSystem::LightSettings& s, const char* name) {
    auto it = s.uniforms.find(name);
    return it == s.uniforms.end() ? nullptr : static_cast<VRC::DataBuffer*>(it->second.get());
}

VRC::TextureState* textureOf(LightSystem::LightSettings& s, const char* name) {
    auto it = s.uniforms.find(name);
    return it == s.uniforms.end() ? nullptr : static_cast<VRC::TextureState*>(it->second.get());
}

// Writes `n` floats into element `index` of an array uniform (ignored out of range).
void setElement(LightSystem::LightSettings& s, const char* name, size_t index, const float* v, size_t n) {
    VRC::DataBuffer* u = dataOf(s, name);
    if (!u || !u->getData() || u->getElementSize() != n * sizeof(float) || index >= u->getArraySize()) return;
    std::memcpy(static_cast<float*>(u->getData()) + index * n, v, n * sizeof(float));
    u->setDataDirty(true);
}

void setElement(LightSystem::LightSettings& s, const char* name, size_t index, float v) {
    setElement(s, name, index, &v, 1);
}

void setElement(LightSystem::LightSettings& s, const char* name, size_t index, const VRC::Vec3& v) {
    const float f[3] = {v.x, v.y, v.z};
    setElement(s, name, index, f, 3);
}

void zeroArray(LightSystem::LightSettings& s, const char* name) {
    VRC::DataBuffer* u = dataOf(s, name);
    if (!u || !u->getData()) return;
    std::memset(u->getData(), 0, u->getDataSize());
    u->setDataDirty(true);
}

template <class T>
void setValue(LightSystem::LightSettings& s, const char* name, const T& value) {
    if (VRC::DataBuffer* u = dataOf(s, name)) u->setData(value);
}

const VRC::Mat4& worldOf(const Component* c) { return c->getEntity()->getTransform().getWorldMatrix(); }

VRC::Vec3 translationOf(const VRC::Mat4& m) { return VRC::Vec3(m.m[12], m.m[13], m.m[14]); }

VRC::Vec3 forwardOf(const Component* c) {
    return c->getEntity()->getTransform().getWorldOrientation() * VRC::Vec3(0.0f, 0.0f, -1.0f);
}

VRC::Vec3 rgbOf(const Light* l) { return VRC::Vec3(l->m_color.r, l->m_color.g, l->m_color.b); }

VRC::Mat4 inverseOf(VRC::Mat4 m) {
    m.inverse();
    return m;
}

bool removeFrom(std::vector<Light*>& list, Component* c) {
    auto it = std::find(list.begin(), list.end(), c);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

void resizeStates(std::vector<VRC::SharePtr<VRC::RenderState>>& states, size_t n) { states.resize(n); }

}  // namespace

const VRC::Mat4& LightSystem::biasMatrix() {
    static const VRC::Mat4 bias(0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f,
                                0.0f, 0.0f, 1.0f);
    return bias;
}

LightSystem::LightSystem() { m_settings.max_load_factor(1.0f); }

LightSystem::~LightSystem() = default;

LightSystem::LightSettings* LightSystem::getSettings(unsigned int layer) {
    auto it = m_settings.find(layer);
    return it == m_settings.end() ? nullptr : it->second.get();
}

MaterialSystem* LightSystem::materialSystem() const {
    return m_scene ? m_scene->getSystem<MaterialSystem>() : nullptr;
}

void LightSystem::onNotifyComponentAdded(Component* component) {
    if (!component || !component->getEntity()) return;
    const VRC::Name& type = component->getClassType();
    if (!(type == directionalName() || type == pointName() || type == spotName())) return;
    auto& slot = m_settings[component->getEntity()->m_layer];
    if (!slot) slot = std::make_unique<LightSettings>();
    auto* light = static_cast<Light*>(component);
    if (type == directionalName())
        slot->directionalLights.push_back(light);
    else if (type == pointName())
        slot->pointLights.push_back(light);
    else
        slot->spotLights.push_back(light);
}

void LightSystem::onNotifyComponentRemoved(Component* component) {
    if (!component) return;
    const VRC::Name& type = component->getClassType();
    if (!(type == directionalName() || type == pointName() || type == spotName())) return;
    // The light's entity may have changed layer since it was added.
    for (auto& [layer, s] : m_settings) {
        removeFrom(s->directionalLights, component);
        removeFrom(s->pointLights, component);
        removeFrom(s->spotLights, component);
    }
}

namespace {

// Nothing without a material system or settings.
template <size_t N>
void applyCount(MaterialSystem* ms, LightSystem::LightSettings* settings, const UniformSpec (&specs)[N],
                uint16_t count) {
    if (!ms || !settings) return;
    LightSystem::LightSettings& s = *settings;
    for (const UniformSpec& spec : specs) {
        VRC::SharePtr<VRC::Uniform>& slot = s.uniforms[spec.name];
        if (spec.kind == K_TEXTURE) {
            if (!slot) slot = VRC::TextureState::create(nullptr, spec.name);
        } else {
            if (!slot) {
                VRC::ShaderUniform* u = nullptr;
                switch (spec.kind) {
                    case K_FLOAT: u = VRC::ShaderUniform::create(spec.name, spec.init); break;
                    case K_VEC2: u = VRC::ShaderUniform::create(spec.name, VRC::Vec2()); break;
                    case K_VEC3: u = VRC::ShaderUniform::create(spec.name, VRC::Vec3()); break;
                    default: u = VRC::ShaderUniform::create(spec.name, VRC::Mat4::IDENTITY); break;
                }
                slot = u;
            }
            auto* u = static_cast<VRC::DataBuffer*>(slot.get());
            if (spec.array && spec.kind == K_FLOAT)
                u->setData(std::vector<float>(count, spec.init));
            else if (spec.array)
                u->setData(std::vector<VRC::Vec3>(count));
            else if (spec.kind == K_FLOAT)
                u->setData(spec.init);
            else if (spec.kind == K_VEC2)
                u->setData(VRC::Vec2());
            else if (spec.kind == K_MAT4)
                u->setData(VRC::Mat4::IDENTITY);
        }
        ms->addUniform(slot.get());
    }
}

}  // namespace

void LightSystem::setMaxDirectionalLightCount(unsigned int layer, uint16_t count) {
    applyCount(materialSystem(), getSettings(layer), kDirectionalUniforms, count);
}

void LightSystem::setMaxPointLightCount(unsigned int layer, uint16_t count) {
    applyCount(materialSystem(), getSettings(layer), kPointUniforms, count);
}

void LightSystem::setMaxSpotLightCount(unsigned int layer, uint16_t count) {
    applyCount(materialSystem(), getSettings(layer), kSpotUniforms, count);
}

void LightSystem::gatherCasters(unsigned int layer, LightSettings& s) {
    s.staticCasters.clear();
    s.skinnedCasters.clear();
    if (!s.directionalLights.empty() && m_scene) {
        const VRC::Name& renderable = RenderableComponent::classTypeStatic();
        for (const auto& entity : m_scene->getEntities()) {
            if (!entity || entity->m_layer != layer) continue;
            for (const auto& c : entity->getComponents()) {
                if (!c || c->getBaseClassType() != renderable || !c->isInheritedEnabled()) continue;
                auto* r = static_cast<RenderableComponent*>(c.get());
                if (!r->m_castShadow) continue;
                if (c->getClassType() == Mesh::classTypeStatic() && Mesh::cast(r)->getSkin())
                    s.skinnedCasters.push_back(Mesh::cast(r));
                else
                    s.staticCasters.push_back(r);
            }
        }
    }
    resizeStates(s.staticStates, s.staticCasters.size());
    resizeStates(s.skinnedStates, s.skinnedCasters.size());
}

void LightSystem::onUpdate(unsigned int layer, double deltaTime) {
    (void)deltaTime;
    LightSettings* sp = getSettings(layer);
    if (!sp || !materialSystem()) return;
    LightSettings& s = *sp;
    struct KindRef {
        std::vector<Light*>& list;
        uint16_t& max;
        void (LightSystem::*grow)(unsigned int, uint16_t);
        const char* enabled;
        const char* intensity;
    };
    KindRef kinds[] = {
        {s.directionalLights, s.maxDirectional, &LightSystem::setMaxDirectionalLightCount,
         "_LE_DIRECTIONAL_LIGHTS_ENABLED_", "_LE_DIRECTIONAL_LIGHTS_INTENSITY_"},
        {s.pointLights, s.maxPoint, &LightSystem::setMaxPointLightCount, "_LE_POINT_LIGHTS_ENABLED_",
         "_LE_POINT_LIGHTS_INTENSITY_"},
        {s.spotLights, s.maxSpot, &LightSystem::setMaxSpotLightCount, "_LE_SPOT_LIGHTS_ENABLED_",
         "_LE_SPOT_LIGHTS_INTENSITY_"},
    };
    for (KindRef& k : kinds) {
        if (k.list.size() > k.max) {
            k.max = static_cast<uint16_t>(std::min<size_t>(k.list.size(), UINT16_MAX));
            (this->*k.grow)(layer, k.max);
        }
        if (k.max != 0) {
            zeroArray(s, k.enabled);
            zeroArray(s, k.intensity);
        }
    }
    s.shadowActive = false;
    if (s.directionalLights.empty() && s.pointLights.empty() && s.spotLights.empty()) return;

    gatherCasters(layer, s);

    for (size_t i = 0; i < s.directionalLights.size(); ++i) {
        Light* l = s.directionalLights[i];
        const bool on = l->isInheritedEnabled();
        setElement(s, "_LE_DIRECTIONAL_LIGHTS_ENABLED_", i, on ? 1.0f : 0.0f);
        setElement(s, "_LE_DIRECTIONAL_LIGHTS_DIRECTION_", i, forwardOf(l));
        setElement(s, "_LE_DIRECTIONAL_LIGHTS_COLOR_", i, rgbOf(l));
        setElement(s, "_LE_DIRECTIONAL_LIGHTS_INTENSITY_", i, on ? l->m_intensity : 0.0f);
    }
    if (!s.directionalLights.empty()) {
        auto* first = static_cast<DirectionalLight*>(s.directionalLights[0]);
        updateShadow(s, first);
        if (first->m_cookieTexture) {
            const float c = first->m_cookieSize;
            setValue(s, "_LE_DIRECTIONAL_LIGHT0_COOKIE_MATRIX_",
                     biasMatrix() * VRC::Mat4::ortho(-c, c, -c, c, first->m_shadowNear, first->m_shadowFar) *
                         inverseOf(worldOf(first)));
            if (auto* t = textureOf(s, "_LE_DIRECTIONAL_LIGHT0_COOKIE_TEXTURE_"))
                t->setTexture(first->m_cookieTexture.get());
        }
    }
    for (size_t i = 0; i < s.pointLights.size(); ++i) {
        auto* l = static_cast<PointLight*>(s.pointLights[i]);
        const bool on = l->isInheritedEnabled();
        setElement(s, "_LE_POINT_LIGHTS_ENABLED_", i, on ? 1.0f : 0.0f);
        setElement(s, "_LE_POINT_LIGHTS_POSITION_", i, translationOf(worldOf(l)));
        setElement(s, "_LE_POINT_LIGHTS_COLOR_", i, rgbOf(l));
        setElement(s, "_LE_POINT_LIGHTS_INTENSITY_", i, on ? l->m_intensity : 0.0f);
        setElement(s, "_LE_POINT_LIGHTS_ATTENUATION_RANGE_INV_", i, l->m_inverseRange);
    }
    if (!s.pointLights.empty() && s.pointLights[0]->m_cookieTexture) {
        setValue(s, "_LE_POINT_LIGHT0_COOKIE_MATRIX_", inverseOf(worldOf(s.pointLights[0])));
        if (auto* t = textureOf(s, "_LE_POINT_LIGHT0_COOKIE_TEXTURE_"))
            t->setTexture(s.pointLights[0]->m_cookieTexture.get());
    }
    for (size_t i = 0; i < s.spotLights.size(); ++i) {
        auto* l = static_cast<SpotLight*>(s.spotLights[i]);
        const bool on = l->isInheritedEnabled();
        setElement(s, "_LE_SPOT_LIGHTS_ENABLED_", i, on ? 1.0f : 0.0f);
        setElement(s, "_LE_SPOT_LIGHTS_POSITION_", i, translationOf(worldOf(l)));
        setElement(s, "_LE_SPOT_LIGHTS_DIRECTION_", i, forwardOf(l));
        setElement(s, "_LE_SPOT_LIGHTS_COLOR_", i, rgbOf(l));
        setElement(s, "_LE_SPOT_LIGHTS_INTENSITY_", i, on ? l->m_intensity : 0.0f);
        setElement(s, "_LE_SPOT_LIGHTS_INNER_ANGLE_COS_", i, l->m_innerAngleCos);
        setElement(s, "_LE_SPOT_LIGHTS_OUTER_ANGLE_COS_", i, l->m_outerAngleCos);
        setElement(s, "_LE_SPOT_LIGHTS_ATTENUATION_RANGE_INV_", i, l->m_inverseRange);
    }
    if (!s.spotLights.empty() && s.spotLights[0]->m_cookieTexture) {
        auto* l = static_cast<SpotLight*>(s.spotLights[0]);
        setValue(s, "_LE_SPOT_LIGHT0_COOKIE_MATRIX_",
                 biasMatrix() * VRC::Mat4::perspective(l->m_outerAngle, 1.0f, 0.1f, l->m_attenuationRange) *
                     inverseOf(worldOf(l)));
        if (auto* t = textureOf(s, "_LE_SPOT_LIGHT0_COOKIE_TEXTURE_")) t->setTexture(l->m_cookieTexture.get());
    }
}

void LightSystem::updateShadow(LightSettings& s, DirectionalLight* light) {
    // No caster this frame: materials must not sample a map of casters that left.
    const bool hasCasters = !s.staticCasters.empty() || !s.skinnedCasters.empty();
    const bool on = light->m_shadowEnabled && hasCasters;
    setValue(s, "_LE_DIRECTIONAL_LIGHT0_SHADOW_ENABLED_", on ? 1.0f : 0.0f);
    if (!on) return;
    setValue(s, "_LE_DIRECTIONAL_LIGHT0_SHADOW_BIAS_", light->m_shadowBias);
    setValue(s, "_LE_DIRECTIONAL_LIGHT0_SHADOW_STRENGTH_", light->m_shadowStrength);
    setValue(s, "_LE_DIRECTIONAL_LIGHT0_SHADOW_SOFT_", light->m_softShadow ? 1.0f : 0.0f);
    setValue(s, "_LE_DIRECTIONAL_LIGHT0_SHADOW_SOFTNESS_", light->m_shadowSoftness);
    setValue(s, "_LE_DIRECTIONAL_LIGHT0_SHADOW_INIT_STRENGTH_", light->m_shadowInitStrength);

    VRC::Vec3 eye;
    VRC::Quat orientation;
    float r = 0.0f, zNear = light->m_shadowNear, zFar = light->m_shadowFar;
    if (light->m_autoShadowFrustum) {
        orientation = light->getEntity()->getTransform().getWorldOrientation();
        VRC::BoundingBox box;
        for (RenderableComponent* c : s.staticCasters) box.expandBy(c->getBoundingBox());
        for (Mesh* m : s.skinnedCasters) box.expandBy(m->getBoundingBox());
        if (box.isNull()) {
            setValue(s, "_LE_DIRECTIONAL_LIGHT0_SHADOW_ENABLED_", 0.0f);
            return;
        }
        const VRC::Vec3 diagonal = box.getMax() - box.getMin();
        r = std::sqrt(diagonal.squaredLength()) * 0.5f;
        if (m_scene && m_scene->getVersion() > 1) {
            eye = box.center();
            zNear = -r;
            zFar = r;
        } else {
            eye = box.center() + orientation * VRC::Vec3(0.0f, 0.0f, 1.0f) * r;
        }
    } else {
        const VRC::Mat4& world = worldOf(light);
        world.decomposition(&eye, nullptr, &orientation);
        r = light->m_shadowArea * 0.5f;
    }
    const VRC::Mat4 view = inverseOf(VRC::Mat4::transform(eye, VRC::Vec3(1.0f, 1.0f, 1.0f), orientation));
    const VRC::Mat4 projection = VRC::Mat4::ortho(-r, r, -r, r, zNear, zFar);
    s.shadowFrustum.setViewMatrix(view);
    s.shadowFrustum.setProjectionMatrix(projection);
    const VRC::Mat4 lightMatrix = biasMatrix() * projection * view;
    setValue(s, "_LE_DIRECTIONAL_LIGHT0_MATRIX_", lightMatrix);
    setValue(s, "_LE_DIRECTIONAL_LIGHT0_SHADOW_MATRIX_", lightMatrix);
    s.shadowActive = true;
}

void LightSystem::onBeforeRender(unsigned int layer, const RenderContext& context) {
    if (materialSystem()) onShadowing(layer, context);
}

bool LightSystem::prepareShadowMap(LightSettings& s, DirectionalLight* light, const RenderContext& context) {
    VRC::RenderEngine* engine = context.renderEngine;
    const unsigned width = static_cast<unsigned>(std::max(0.0f, light->m_shadowResolution.x));
    const unsigned height = static_cast<unsigned>(std::max(0.0f, light->m_shadowResolution.y));
    if (width == 0 || height == 0 || !engine->getTextureManager()) return false;
    VRC::TextureState* shadowTexture = textureOf(s, kShadowTexture);
    if (!s.shadowMap) {
        s.shadowMap = engine->getTextureManager()->createTexture("_LE_DIRECTIONAL_LIGHT_SHADOW_TEXTURE_",
                                                                 VRC::TT_2D, width, height, 1, VRC::PF_RGBA8,
                                                                 nullptr, false);
        if (!s.shadowMap) return false;
        const std::string prefix = VRC::ToString(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(this)));
        s.shadowPipeline = new VRC::RenderPipelineSingleAtt(prefix + "_LE_DIRECTIONAL_LIGHT_SHADOW_TARGET_");
        s.shadowPipeline->m_colorTarget = engine->createTextureTarget(
            prefix + "_LE_DIRECTIONAL_LIGHT_SHADOW_TARGET_", s.shadowMap.get(), false, VRC::Color(1.0f, 1.0f, 1.0f, 1.0f));
        if (!s.shadowPipeline->m_colorTarget) return false;
        // White is the largest packed depth: texels no caster covers.
        s.shadowPipeline->m_colorTarget->m_clearColor = VRC::Color(1.0f, 1.0f, 1.0f, 1.0f);
        VRC::TargetSetting setting;
        setting.width = width;
        setting.height = height;
        setting.depthFormat = VRC::DEPTH_24;
        s.depthTarget = engine->createDepthStencilTarget(prefix + "_LE_DIRECTIONAL_LIGHT_SHADOW_DEPTH_TARGET_",
                                                         setting);
        s.shadowPipeline->m_depthStencilTarget = s.depthTarget;
        s.shadowPipeline->m_viewport = VRC::Viewport(0, 0, width, height);
        if (shadowTexture) {
            shadowTexture->setTexture(s.shadowMap.get());
            shadowTexture->setWrapMode(VRC::WM_CLAMP, VRC::WM_CLAMP, VRC::WM_CLAMP);
            shadowTexture->setFilterMode(VRC::FM_LINEAR, VRC::FM_LINEAR, VRC::FM_LINEAR);
        }
        setValue(s, kShadowTextureSize, VRC::Vec2(static_cast<float>(width), static_cast<float>(height)));
    } else if (s.shadowMap->getWidth() != width || s.shadowMap->getHeight() != height) {
        if (!s.shadowMap->initWithData(nullptr, VRC::PF_RGBA8, width, height, false, 1)) return false;
        if (s.shadowPipeline->m_colorTarget && s.shadowPipeline->m_colorTarget->getType() == VRC::TARGET_TEXTURE)
            static_cast<VRC::TextureTarget*>(s.shadowPipeline->m_colorTarget.get())->setTexture(s.shadowMap.get());
        setValue(s, kShadowTextureSize, VRC::Vec2(static_cast<float>(width), static_cast<float>(height)));
        s.shadowPipeline->m_viewport = VRC::Viewport(0, 0, width, height);
        if (s.depthTarget && s.depthTarget->getType() == VRC::TARGET_RENDER_BUFFER)
            static_cast<VRC::RenderBufferTarget*>(s.depthTarget.get())->setRange(width, height);
    }
    return true;
}

bool LightSystem::preparePrograms(const RenderContext& context) {
    if (m_staticProgram && m_skinnedProgram) return true;
    const bool packed255 = m_scene && m_scene->getVersion() > 1;
    const char* fragment = packed255 ? kShadowFragment255 : kShadowFragment256;
    const char* skinned = packed255 ? kSkinnedShadowVertex8 : kSkinnedShadowVertex4;
    VRC::ProgramManager* programs = context.renderEngine->getProgramManager();
    if (!programs) return false;
    // Names carry their sources: scenes of both modes may share one engine.
    const std::string staticName = VRC::ProgramManager::nameForSources(
        "_LE_DIRECTIONAL_LIGHT_SHADOW_STATIC_MESH_PROGRAM_", kStaticShadowVertex, fragment);
    const std::string skinnedName =
        VRC::ProgramManager::nameForSources("_LE_DIRECTIONAL_LIGHT_SHADOW_DYNAMIC_MESH_PROGRAM_", skinned, fragment);
    if (!m_staticProgram) m_staticProgram = programs->getOrCreateProgram(staticName, kStaticShadowVertex, fragment);
    if (!m_skinnedProgram) m_skinnedProgram = programs->getOrCreateProgram(skinnedName, skinned, fragment);
    return m_staticProgram && m_skinnedProgram;
}

namespace {

VRC::RenderState* casterState(VRC::SharePtr<VRC::RenderState>& slot, VRC::Program* program, bool skinned) {
    if (!slot) {
        slot = new VRC::RenderState("_LE_DIRECTIONAL_LIGHT_SHADOW_CASTER_");
        slot->m_graphicsState.m_depthTest = true;
        slot->m_graphicsState.m_depthWrite = true;
        slot->m_program = program;
        slot->addUniform(VRC::ShaderUniform::create("u_ModelViewProjectMat", VRC::Mat4::IDENTITY));
        if (skinned) slot->addUniform(VRC::ShaderUniform::create("u_BoneMates", VRC::DT_MAT4V));
    }
    return slot.get();
}

}  // namespace

void LightSystem::onShadowing(unsigned int layer, const RenderContext& context) {
    LightSettings* sp = getSettings(layer);
    if (!sp || sp->directionalLights.empty() || !context.renderEngine) return;
    LightSettings& s = *sp;
    s.blurRounds = 0;
    auto* light = static_cast<DirectionalLight*>(s.directionalLights[0]);
    if (!s.shadowActive || !light->m_shadowEnabled) return;
    if (s.staticCasters.empty() && s.skinnedCasters.empty()) return;
    if (!prepareShadowMap(s, light, context)) return;
    if (!preparePrograms(context)) return;

    const VRC::Mat4 viewProjection = s.shadowFrustum.getProjectionMatrix() * s.shadowFrustum.getViewMatrix();
    for (size_t i = 0; i < s.staticCasters.size(); ++i) {
        RenderableComponent* caster = s.staticCasters[i];
        if (!caster->getRenderObject() || s.shadowFrustum.isOutOfFrustum(caster->getBoundingBox())) continue;
        VRC::RenderState* state = casterState(s.staticStates[i], m_staticProgram.get(), false);
        state->getShaderUniform("u_ModelViewProjectMat")->setData(viewProjection * worldOf(caster));
        VRC::RenderCommand command(state, caster->getRenderObject(), s.shadowPipeline.get());
        context.renderEngine->pushCommand(&command, VRC::RenderCommandQueue::RT_OPAQUE);
    }
    std::vector<VRC::Mat4> bones;
    for (size_t j = 0; j < s.skinnedCasters.size(); ++j) {
        Mesh* mesh = s.skinnedCasters[j];
        if (!mesh->getRenderObject() || s.shadowFrustum.isOutOfFrustum(mesh->getBoundingBox())) continue;
        VRC::RenderState* state = casterState(s.skinnedStates[j], m_skinnedProgram.get(), true);
        state->getShaderUniform("u_ModelViewProjectMat")->setData(viewProjection * worldOf(mesh));
        if (const VRC::MatrixPtr* palette = mesh->getSkinMatrixPalette()) {
            const VRC::Mat4 inverseWorld = inverseOf(worldOf(mesh));
            // The program declares 50 bone matrices.
            bones.resize(std::min<size_t>(palette->size(), 50));
            for (size_t k = 0; k < bones.size(); ++k) bones[k] = inverseWorld * (*palette)[k];
            if (!bones.empty()) state->getShaderUniform("u_BoneMates")->setData(bones);
        }
        VRC::RenderCommand command(state, mesh->getRenderObject(), s.shadowPipeline.get());
        context.renderEngine->pushCommand(&command, VRC::RenderCommandQueue::RT_OPAQUE);
    }

    if (light->m_shadowBlurCount >= 1) {
        if (!m_horizontalBlur) {
            m_horizontalBlur = new ShadowBlur(true, light->m_shadowBlurRadius);
            m_verticalBlur = new ShadowBlur(false, light->m_shadowBlurRadius);
        } else {
            m_horizontalBlur->setRadius(light->m_shadowBlurRadius);
            m_verticalBlur->setRadius(light->m_shadowBlurRadius);
            m_horizontalBlur->setEsm(light->m_shadowEsmConstant);
            m_verticalBlur->setEsm(light->m_shadowEsmConstant);
        }
        const int rounds = std::min(light->m_shadowBlurCount, kMaxShadowBlurCount);
        const unsigned w = s.shadowMap->getWidth(), h = s.shadowMap->getHeight();
        VRC::Texture* texture = s.shadowMap.get();
        for (int round = 0; round < rounds && texture; ++round) {
            texture = m_verticalBlur->process(context, texture, w, h);
            if (texture) texture = m_horizontalBlur->process(context, texture, w, h);
            if (texture) ++s.blurRounds;
        }
        if (texture)
            if (auto* t = textureOf(s, kShadowTexture)) t->setTexture(texture);
    }
}

}  // namespace QuorEngine
