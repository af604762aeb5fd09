#include "effect/Features/Hdrnet/HdrnetFeature.h"

#include <cjson/cJSON.h>

#include <bitset>
#include <memory>

#include "effect/Features/Hdrnet/HdrnetFilter.h"
#include "effect/Features/Hdrnet/HdrnetParser.h"
#include "effect/ZaskAlgorithm/AlgorithmManager.h"
#include "effect/base/EffectManager.h"
#include "effect/base/VQEEffect.h"
#include "effect/effect_framework/luasystem/LuaEventBase.h"
#include "effect/effect_framework/protocol/VQEFilterFactory.h"
#include "foundation/Files/PackageText.h"
#include "foundation/log/VQELog.h"

namespace VQE {

namespace {

std::bitset<128> algorithmBit() {
    std::bitset<128> bits;
    bits.set(HdrnetFilter::kAlgorithmBit);
    return bits;
}

std::string withSlash(const std::string& folder) {
    return !folder.empty() && folder.back() == '/' ? folder : folder + "/";
}

// The package's "hdrnet" object as the algorithm reads it: printed by cJSON,
// with "sticker_dir" added when it asks for the sticker model.  Empty when
// the file or the object is missing.
std::string algorithmConfigText(const std::string& folder) {
    const std::string path = withSlash(folder) + "content.json";
    std::string text;
    if (!VQEBasic::readPackageText(std::string(), path, text) || text.empty()) {
        VQE_LOGE("Parser: config file %s read error!!!!", path.c_str());
        return std::string();
    }
    std::unique_ptr<cJSON, void (*)(cJSON*)> root(cJSON_ParseWithLength(text.data(), text.size()), cJSON_Delete);
    cJSON* hdrnet = root ? cJSON_GetObjectItemCaseSensitive(root.get(), "hdrnet") : nullptr;
    if (!cJSON_IsObject(hdrnet)) return std::string();
    if (cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(hdrnet, "use_sticker_model"))) {
        cJSON_DeleteItemFromObjectCaseSensitive(hdrnet, "sticker_dir");
        cJSON_AddStringToObject(hdrnet, "sticker_dir", folder.c_str());
    }
    char* printed = cJSON_Print(hdrnet);
    if (!printed) return std::string();
    std::string out(printed);
    cJSON_free(printed);
    return out;
}

}  // namespace

HdrnetFeature::HdrnetFeature() { m_type = FEATURE_TYPE; }

HdrnetFeature::~HdrnetFeature() = default;

void HdrnetFeature::registerFeature() {
    HdrnetParser::registerParser();
    VQEFilterFactory::registerFilter(HdrnetFilter::TYPE_NAME, []() -> VQEFilter* { return new HdrnetFilter(); });
}

void HdrnetFeature::setNodeParamTarget(AlgorithmManagerInterface* manager) {
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    m_nodeParams = manager;
}

AlgorithmManagerInterface* HdrnetFeature::nodeParams() const {
    if (m_nodeParams) return m_nodeParams;
    auto* manager = dynamic_cast<EffectManager*>(m_effectInterface);
    return manager ? manager->getAlgorithmManager() : nullptr;
}

int HdrnetFeature::initWithFile(const std::string& folder) {
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    m_resourceChanged = true;
    m_resourceDir = folder;
    checkResExistOrLoaded();
    return 0;
}

int HdrnetFeature::setHDRResource(const std::string& folder) {
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    m_resourceDir = folder;
    m_resourceChanged = true;
    if (!folder.empty() && m_effectInterface) {
        if (auto* manager = dynamic_cast<EffectManager*>(m_effectInterface)) {
            VqeRequirement requirement = manager->getNewRequirment();
            requirement.setAlgorithm(HdrnetFilter::kAlgorithmBit);
            requirement.setAlgorithm(HdrnetFilter::kPictureModeBit);
            manager->externRefreshExtraAlgorithm(requirement, true);
        }
        passAlgorithmConfig(folder);
    }
    return 0;
}

void HdrnetFeature::passAlgorithmConfig(const std::string& folder) {
    AlgorithmManagerInterface* nodes = nodeParams();
    if (!nodes) return;
    nodes->setEffectNodeStringParam(algorithmBit(), CONFIG_KEY, algorithmConfigText(folder));
}

int HdrnetFeature::setIntensity(const float& value) {
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    m_intensity = value;
    m_intensityChanged = true;
    m_intensitySetByApp = true;
    return 0;
}

void HdrnetFeature::setFeatureEnable(int value) {
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    m_featureEnable = value;
}

int HdrnetFeature::getFeatureEnable() {
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    return m_featureEnable;
}

int32_t HdrnetFeature::checkResExistOrLoaded() {
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    auto* filter = dynamic_cast<HdrnetFilter*>(m_protocol.get());
    if (!m_resourceChanged) {
        if (!filter) {
            m_intensityChanged = false;
            return EFFECT_RES_STATE_SUC;
        }
        filter->setIntensity(m_intensity);
        m_intensityChanged = false;
        if (AlgorithmManagerInterface* nodes = nodeParams()) {
            const auto* config = dynamic_cast<const vqe_filter_hdrnet_config_st*>(filter->getParam());
            const bool picture = config && config->pictureMode;
            nodes->setEffectNodeIntParam(algorithmBit(), INTERVAL_KEY, picture ? kPictureInterval : kVideoInterval);
        }
        return EFFECT_RES_STATE_SUC;
    }

    setRootDir(m_resourceDir);
    if (m_resourceDir.empty()) {
        if (filter) {
            resetProtocol();
            m_featureEnable = 0;
        }
    } else {
        std::string folder = m_resourceDir;
        if (folder.back() != '/') {
            VQE_LOGD("Note!!! the dirPath %s does not end with / , just append / ....", folder.c_str());
            folder += '/';
        }
        HdrnetParser parser(m_resourceDir);
        attachProtocol(new HdrnetFilter());
        filter = static_cast<HdrnetFilter*>(m_protocol.get());
        std::unique_ptr<vqe_protocol_param_st> record = parser.parse(folder + "content.json");
        auto* config = dynamic_cast<vqe_filter_hdrnet_config_st*>(record.get());
        if (!config) {
            resetProtocol();
            m_resourceChanged = false;
            VQE_LOGE("HDRNet Feature: parse Config file %s fail!!!!!!", (folder + "content.json").c_str());
            m_featureEnable = 0;
            return -1;
        }
        // Until the app sets an intensity the package's one is the feature's.
        if (!m_intensitySetByApp) {
            m_intensity = config->intensity;
            m_intensityChanged = true;
        }
        filter->setTag(config->tag.empty() ? std::string(HdrnetFilter::TYPE_NAME) : config->tag);
        filter->setParam(record.release());
        forceInitProtocol();
        filter->initWithlua(dynamic_cast<LuaEventBase*>(m_effectInterface), folder);
        filter->attachContext(m_context);
        passAlgorithmConfig(folder);
        m_featureEnable = 1;
    }
    m_resourceChanged = false;
    return EFFECT_RES_STATE_SUC | EFFECT_RES_STATE_PROTOCOL_CHANGED;
}

std::string HdrnetFeature::getHDRResource() {
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    return m_resourceDir;
}

float HdrnetFeature::getIntensityValue() {
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    return m_intensity;
}

HdrnetFilter* HdrnetFeature::getFilter() {
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    return dynamic_cast<HdrnetFilter*>(m_protocol.get());
}

}  // namespace VQE
