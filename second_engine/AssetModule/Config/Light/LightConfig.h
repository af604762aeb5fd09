#pragma once
// Lights described in JSON: one record per light kind, the reader of a light
// array and the factory that adds and fills the matching light component.

#include <cstdint>
#include <vector>

#include "render_core/core/Color.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"

struct cJSON;

namespace VRC {
class WDJJson;
}

namespace QuorEngine {

class Entity;
class Light;
class DirectionalLight;
class PointLight;
class SpotLight;

struct LightConfig {
    enum Type : int32_t { NONE = 0, DIRECTIONAL = 1, POINT = 2, SPOT = 3 };
    explicit LightConfig(int32_t kind) : type(kind) {}
    virtual ~LightConfig() = default;

    int32_t type;
    VRC::Color color{1.0f, 1.0f, 1.0f, 1.0f};
    float intensity = 0.0f;
    float attenuationRange = 0.0f;
    bool shadowEnabled = false;
    VRC::Vec2 shadowResolution{4096.0f, 4096.0f};
    VRC::Vec3 position{0.0f, 0.0f, 0.0f};  // for the caller, which places the light's entity
    VRC::Vec3 direction{0.0f, 0.0f, -1.0f};
    float shadowBias = 0.0f;
    float shadowStrength = 0.0f;
    float shadowSoftness = 0.0f;
    bool softShadow = false;
    float shadowInitStrength = 0.3f;
    float shadowBlurRadius = 1.3f;
    int32_t shadowBlurCount = 0;
    float shadowEsmConstant = 0.035f;
};

struct DirectionalLightConfig : LightConfig {
    DirectionalLightConfig() : LightConfig(DIRECTIONAL) {}
    float shadowArea = 100.0f;
    float shadowNear = 1.0f;
    float shadowFar = 100.0f;
    float cookieSize = 1.0f;
    bool autoShadowFrustum = true;
};

struct PointLightConfig : LightConfig {
    PointLightConfig() : LightConfig(POINT) {}
};

struct SpotLightConfig : LightConfig {
    SpotLightConfig() : LightConfig(SPOT) {}
    float innerAngle = 0.0f;  // degrees
    float outerAngle = 0.0f;
};

// Level-3 lines name each key that is missing or of the wrong type; only a
// bad "color" (and, for spots, a missing angle) fails a light.
class LightParser {
public:
    static int32_t toLightType(const char* text);
    static PointLightConfig* parsePointLight(VRC::WDJJson* node);
    static DirectionalLightConfig* parseDirLight(VRC::WDJJson* node);
    static SpotLightConfig* parseSpotLight(VRC::WDJJson* node);
    static bool parseLight(VRC::WDJJson* node, LightConfig* config);
    static bool parseVec3(VRC::WDJJson* node, VRC::Vec3& out);
    static bool parseColor(VRC::WDJJson* node, VRC::Color& out);
    // Every light of an array, or none at all when one of them fails; the
    // caller owns the configs.
    static std::vector<LightConfig*> parse(cJSON* root);
};

class LightFactory {
public:
    // Adds the kind's light component to the entity and fills it; null for a
    // null config or an unknown type.
    static Light* makeLight(LightConfig* config, Entity* entity);
    static void makeDirLight(DirectionalLightConfig* config, DirectionalLight* light);
    static void makePointLight(PointLightConfig* config, PointLight* light);
    static void makeSpotLight(SpotLightConfig* config, SpotLight* light);
    static void fillLight(LightConfig* config, Light* light);
};

}  // namespace QuorEngine
