#include "second_engine/AssetModule/Config/Light/LightConfig.h"

#include <cstring>
#include <memory>

#include "foundation/log/VQELog.h"
#include "render_core/util/json/WDJJson.h"
#include "second_engine/Entity.h"
#include "second_engine/Foundation3DModule/Component/Light.h"

// Every line of the light reader: level 3, under the reader's own name.
#define LIGHT_LOG(fmt, ...)                                                                                    \
    ::VQEBasic::VQELog::GetSingleton()->outPrint(3, "%s [%s %d] LightParser: " fmt, ::VQEBasic::kLogTag, \
                                                 "LightParser", __LINE__, ##__VA_ARGS__)

namespace QuorEngine {

namespace {

bool isNumber(VRC::WDJJson* n) { return n && n->isNumber(); }
bool isBool(VRC::WDJJson* n) { return n && n->isBool(); }

// A number member, or 0 with the reader's line when missing or not a number.
float numberOrZero(VRC::WDJJson* node, const char* key, const char* what) {
    VRC::WDJJson* n = node->get(key);
    if (isNumber(n)) return n->toFloat();
    LIGHT_LOG("Error!!! invalid %s", what);
    return 0.0f;
}

bool boolOrFalse(VRC::WDJJson* node, const char* key, const char* what) {
    VRC::WDJJson* n = node->get(key);
    if (isBool(n)) return n->toBool();
    LIGHT_LOG("Error!!! invalid %s", what);
    return false;
}

// Directional keys: kept when missing, 0 (false) when of another type.
void optionalNumber(VRC::WDJJson* node, const char* key, float& out) {
    if (VRC::WDJJson* n = node->get(key)) out = n->isNumber() ? n->toFloat() : 0.0f;
}

}  // namespace

int32_t LightParser::toLightType(const char* text) {
    if (!text) return LightConfig::NONE;
    if (std::strcmp(text, "point") == 0) return LightConfig::POINT;
    if (std::strcmp(text, "dir") == 0) return LightConfig::DIRECTIONAL;
    if (std::strcmp(text, "spot") == 0) return LightConfig::SPOT;
    return LightConfig::NONE;
}

bool LightParser::parseVec3(VRC::WDJJson* node, VRC::Vec3& out) {
    if (!node || !node->isArray() || node->getChildNum() != 3) return false;
    float v[3];
    for (int i = 0; i < 3; ++i) {
        VRC::WDJJson* e = (*node)[i];
        if (!isNumber(e)) return false;
        v[i] = e->toFloat();
    }
    out = VRC::Vec3(v[0], v[1], v[2]);
    return true;
}

bool LightParser::parseColor(VRC::WDJJson* node, VRC::Color& out) {
    if (!node || !node->isArray() || node->getChildNum() != 4) return false;
    float v[4];
    for (int i = 0; i < 4; ++i) {
        VRC::WDJJson* e = (*node)[i];
        if (!isNumber(e)) return false;
        v[i] = e->toFloat();
    }
    out = VRC::Color(v[0], v[1], v[2], v[3]);
    return true;
}

bool LightParser::parseLight(VRC::WDJJson* node, LightConfig* config) {
    if (!node || !config) return false;
    if (!parseColor(node->get("color"), config->color)) return false;
    parseVec3(node->get("pos"), config->position);
    parseVec3(node->get("direction"), config->direction);
    config->intensity = numberOrZero(node, "intensity", "INTENSITY");
    config->attenuationRange = numberOrZero(node, "attenuation_range", "ATTENUNATION_RANGE");
    config->shadowEnabled = boolOrFalse(node, "shadow_enabled", "SHADOW_ENBALE");
    config->shadowBias = numberOrZero(node, "shadow_bias", "SHADOW_BIAS");
    config->shadowStrength = numberOrZero(node, "shadow_strength", "SHADOW_STRENGTH");
    config->shadowSoftness = numberOrZero(node, "shadow_softness", "SHADOW_SOFTNESS");
    VRC::WDJJson* resolution = node->get("shadow_resolution");
    const bool isArray = resolution && resolution->isArray();
    if (!isArray || resolution->getChildNum() != 2 || !isNumber((*resolution)[0]) || !isNumber((*resolution)[1]))
        LIGHT_LOG("Error!!! dddd invalid SHADOW_RESOLUTION dddd");
    if (isArray) {
        VRC::WDJJson* w = (*resolution)[0];
        VRC::WDJJson* h = (*resolution)[1];
        config->shadowResolution = VRC::Vec2(w ? w->toFloat() : 0.0f, h ? h->toFloat() : 0.0f);
    } else {
        config->shadowResolution = VRC::Vec2(0.0f, 0.0f);
    }
    config->softShadow = boolOrFalse(node, "use_soft_shadow", "USE_SOFT_SHADOW");
    if (VRC::WDJJson* n = node->get("shadow_blur_num"); isNumber(n)) {
        config->shadowBlurCount = n->toInt();
        LIGHT_LOG("SHADOW_BLUR_NUM %d", config->shadowBlurCount);
    } else {
        LIGHT_LOG("Error!!! invalid SHADOW_BLUR_NUM");
    }
    if (VRC::WDJJson* n = node->get("shadow_blur_radius"); isNumber(n)) {
        config->shadowBlurRadius = n->toFloat();
        LIGHT_LOG("SHADOW_BLUR_NUM %f", static_cast<double>(config->shadowBlurRadius));
    } else {
        LIGHT_LOG("Error!!! invalid SHADOW_BLUR_NUM");
    }
    if (VRC::WDJJson* n = node->get("shadow_init_strength"); isNumber(n)) {
        config->shadowInitStrength = n->toFloat();
        LIGHT_LOG("SHADOW_BLUR_NUM %f", static_cast<double>(config->shadowInitStrength));
    } else {
        LIGHT_LOG("Error!!! invalid SHADOW_BLUR_NUM");
    }
    return true;
}

PointLightConfig* LightParser::parsePointLight(VRC::WDJJson* node) {
    if (!node) return nullptr;
    auto config = std::make_unique<PointLightConfig>();
    if (!parseLight(node, config.get())) {
        LIGHT_LOG("Error!!! parse point light error.....");
        return nullptr;
    }
    return config.release();
}

DirectionalLightConfig* LightParser::parseDirLight(VRC::WDJJson* node) {
    if (!node) return nullptr;
    auto config = std::make_unique<DirectionalLightConfig>();
    if (!parseLight(node, config.get())) {
        LIGHT_LOG("Error!!! parse dir light error.....");
        return nullptr;
    }
    optionalNumber(node, "shadow_area", config->shadowArea);
    optionalNumber(node, "shadow_frustum_znear", config->shadowNear);
    optionalNumber(node, "shadow_frustum_zfar", config->shadowFar);
    if (VRC::WDJJson* n = node->get("shadow_auto_frustum")) config->autoShadowFrustum = n->isBool() && n->toBool();
    optionalNumber(node, "cookie_size", config->cookieSize);
    return config.release();
}

SpotLightConfig* LightParser::parseSpotLight(VRC::WDJJson* node) {
    if (!node) return nullptr;
    auto config = std::make_unique<SpotLightConfig>();
    VRC::WDJJson* inner = nullptr;
    VRC::WDJJson* outer = nullptr;
    if (parseLight(node, config.get())) {
        inner = node->get("inner_angle");
        if (isNumber(inner)) outer = node->get("outer_angle");
    }
    if (!isNumber(inner) || !isNumber(outer)) {
        LIGHT_LOG("Error!!! parse spot light error.....");
        return nullptr;
    }
    config->innerAngle = inner->toFloat();
    config->outerAngle = outer->toFloat();
    return config.release();
}

std::vector<LightConfig*> LightParser::parse(cJSON* root) {
    std::vector<LightConfig*> out;
    VRC::WDJJson view(root, false);
    if (!root || !view.isArray()) return out;
    std::vector<std::unique_ptr<LightConfig>> lights;
    const int count = view.getChildNum();
    for (int i = 0; i < count; ++i) {
        VRC::WDJJson* element = view[i];
        VRC::WDJJson* type = element ? element->get("type") : nullptr;
        if (!type || !type->isString()) return out;
        LightConfig* config = nullptr;
        switch (toLightType(type->toString())) {
            case LightConfig::POINT: config = parsePointLight(element); break;
            case LightConfig::DIRECTIONAL: config = parseDirLight(element); break;
            case LightConfig::SPOT: config = parseSpotLight(element); break;
            default: return out;
        }
        if (!config) return out;
        lights.emplace_back(config);
    }
    for (auto& light : lights) out.push_back(light.release());
    return out;
}

Light* LightFactory::makeLight(LightConfig* config, Entity* entity) {
    if (!config || !entity) return nullptr;
    switch (config->type) {
        case LightConfig::DIRECTIONAL: {
            auto* light = entity->addComponent<DirectionalLight>();
            makeDirLight(static_cast<DirectionalLightConfig*>(config), light);
            return light;
        }
        case LightConfig::POINT: {
            auto* light = entity->addComponent<PointLight>();
            makePointLight(static_cast<PointLightConfig*>(config), light);
            return light;
        }
        case LightConfig::SPOT: {
            auto* light = entity->addComponent<SpotLight>();
            makeSpotLight(static_cast<SpotLightConfig*>(config), light);
            return light;
        }
        default:
            return nullptr;
    }
}

void LightFactory::fillLight(LightConfig* config, Light* light) {
    if (!config || !light) return;
    light->m_color = config->color;
    light->m_intensity = config->intensity;
    light->setShadowEnable(config->shadowEnabled);
    light->setShadowResolution(config->shadowResolution);
    light->m_shadowBias = config->shadowBias;
    light->m_shadowStrength = config->shadowStrength;
    light->m_shadowSoftness = config->shadowSoftness;
    light->m_softShadow = config->softShadow;
    light->m_shadowEsmConstant = config->shadowEsmConstant;
    light->m_shadowInitStrength = config->shadowInitStrength;
    light->m_shadowBlurCount = config->shadowBlurCount;
    light->m_shadowBlurRadius = config->shadowBlurRadius;
}

void LightFactory::makeDirLight(DirectionalLightConfig* config, DirectionalLight* light) {
    if (!config || !light) return;
    fillLight(config, light);
    light->m_autoShadowFrustum = config->autoShadowFrustum;
    light->m_shadowArea = config->shadowArea;
    light->m_shadowNear = config->shadowNear;
    light->m_shadowFar = config->shadowFar;
    light->m_cookieSize = config->cookieSize;
}

void LightFactory::makePointLight(PointLightConfig* config, PointLight* light) {
    if (!config || !light) return;
    fillLight(config, light);
    light->setAttenuationRange(config->attenuationRange);
}

void LightFactory::makeSpotLight(SpotLightConfig* config, SpotLight* light) {
    if (!config || !light) return;
    fillLight(config, light);
    light->setAttenuationRange(config->attenuationRange);
    light->setInnerAngle(config->innerAngle);
    light->setOuterAngle(config->outerAngle);
}

}  // namespace QuorEngine
