#pragma once
// Light components: directional, point and spot.  They only describe a light;
// the light system turns them into the shared uniforms materials read.

#include <cstdint>

#include "render_core/core/Color.h"
#include "render_core/core/SharePtr.h"
#include "render_core/core/Texture.h"
#include "render_core/core/Vec2.h"
#include "second_engine/Component.h"

namespace QuorEngine {

// Shader defines material programs add to switch a kind of lighting on.
extern const char* const kUseDirectionalLightingDefine;
extern const char* const kUsePointLightingDefine;
extern const char* const kUseSpotLightingDefine;

class Light : public Component {
    QUOR_CLASS_NAMES("Light", "Component")

public:
    enum LightType : int32_t { LIGHT_DIRECTIONAL = 1, LIGHT_POINT = 2, LIGHT_SPOT = 3 };

    void setShadowEnable(bool enabled) {
        if (m_shadowEnabled != enabled) m_shadowEnabled = enabled;
    }
    void setShadowResolution(const VRC::Vec2& resolution) {
        if (!(m_shadowResolution == resolution)) m_shadowResolution = resolution;
    }
    // Name, type, colour, intensity and the basic shadow settings.
    void copyTo(Light* other) const;

    LightType m_type = LIGHT_DIRECTIONAL;
    VRC::Color m_color{1.0f, 1.0f, 1.0f, 1.0f};
    float m_intensity = 1.0f;
    VRC::Vec2 m_shadowResolution{256.0f, 256.0f};
    bool m_shadowEnabled = false;
    float m_shadowBias = 0.0f;
    float m_shadowStrength = 1.0f;
    float m_shadowSoftness = 0.001f;
    bool m_softShadow = false;
    float m_shadowBlurRadius = 1.3f;
    int32_t m_shadowBlurCount = 0;
    float m_shadowInitStrength = 0.3f;
    float m_shadowEsmConstant = 0.035f;
    VRC::SharePtr<VRC::Texture> m_cookieTexture;
};

class DirectionalLight : public Light {
    QUOR_CLASS_NAMES("DirectionalLight", "Light")

public:
    DirectionalLight() { m_type = LIGHT_DIRECTIONAL; }
    Component* clone() override;

    bool m_autoShadowFrustum = true;
    float m_shadowArea = 100.0f;
    float m_shadowNear = 1.0f;
    float m_shadowFar = 100.0f;
    float m_cookieSize = 1.0f;
};

class PointLight : public Light {
    QUOR_CLASS_NAMES("PointLight", "Light")

public:
    PointLight() { m_type = LIGHT_POINT; }
    Component* clone() override;
    void setAttenuationRange(float range);

    float m_attenuationRange = 1000.0f;
    float m_inverseRange = 0.001f;
};

class SpotLight : public Light {
    QUOR_CLASS_NAMES("SpotLight", "Light")

public:
    SpotLight();
    Component* clone() override;
    void setAttenuationRange(float range);
    void setInnerAngle(float degrees);
    void setOuterAngle(float degrees);

    float m_attenuationRange = 1000.0f;
    float m_inverseRange = 0.001f;
    float m_innerAngle = 0.0f;
    float m_innerAngleCos = 1.0f;
    float m_outerAngle = 45.0f;
    float m_outerAngleCos;
};

}  // namespace QuorEngine
