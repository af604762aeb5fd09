#include "second_engine/Foundation3DModule/Component/Light.h"

#include <cmath>

#include "render_core/core/Math.h"
#include "second_engine/QuorRegistry.h"

namespace QuorEngine {

const char* const kUseDirectionalLightingDefine = "#define _LE_USE_DIRECTIONAL_LIGHTING_";
const char* const kUsePointLightingDefine = "#define _LE_USE_POINT_LIGHTING_";
const char* const kUseSpotLightingDefine = "#define _LE_USE_SPOT_LIGHTING_";

namespace {
float cosDegrees(float degrees) { return std::cos(degrees * VRC::Math::PI / 180.0f); }

void setRange(float range, float& stored, float& inverse) {
    if (range == stored) return;
    stored = range;
    inverse = 1.0f / range;
}
}  // namespace

void Light::copyTo(Light* other) const {
    if (!other) return;
    other->m_name = m_name;
    other->m_type = m_type;
    other->m_color = m_color;
    other->m_shadowEnabled = m_shadowEnabled;
    other->m_intensity = m_intensity;
    other->m_shadowResolution = m_shadowResolution;
    other->m_shadowBias = m_shadowBias;
    other->m_shadowStrength = m_shadowStrength;
    other->m_shadowSoftness = m_shadowSoftness;
    other->m_softShadow = m_softShadow;
}

Component* DirectionalLight::clone() {
    auto* copy = QuorRegistry::create<DirectionalLight>();
    copyTo(copy);
    return copy;
}

Component* PointLight::clone() {
    auto* copy = QuorRegistry::create<PointLight>();
    if (!copy) return nullptr;
    copyTo(copy);
    copy->m_attenuationRange = m_attenuationRange;
    copy->m_inverseRange = m_inverseRange;
    return copy;
}

void PointLight::setAttenuationRange(float range) { setRange(range, m_attenuationRange, m_inverseRange); }

SpotLight::SpotLight() : m_outerAngleCos(cosDegrees(45.0f)) { m_type = LIGHT_SPOT; }

Component* SpotLight::clone() {
    auto* copy = QuorRegistry::create<SpotLight>();
    if (!copy) return nullptr;
    copyTo(copy);
    copy->m_attenuationRange = m_attenuationRange;
    copy->m_inverseRange = m_inverseRange;
    copy->m_innerAngle = m_innerAngle;
    copy->m_innerAngleCos = m_innerAngleCos;
    copy->m_outerAngle = m_outerAngle;
    copy->m_outerAngleCos = m_outerAngleCos;
    return copy;
}

void SpotLight::setAttenuationRange(float range) { setRange(range, m_attenuationRange, m_inverseRange); }

void SpotLight::setInnerAngle(float degrees) {
    if (degrees == m_innerAngle) return;
    m_innerAngle = degrees;
    m_innerAngleCos = cosDegrees(degrees);
}

void SpotLight::setOuterAngle(float degrees) {
    if (degrees == m_outerAngle) return;
    m_outerAngle = degrees;
    m_outerAngleCos = cosDegrees(degrees);
}

}  // namespace QuorEngine
