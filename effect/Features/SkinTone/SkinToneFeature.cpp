#include "effect/Features/SkinTone/SkinToneFeature.h"

#include <memory>

#include "effect/Features/SkinTone/SkinToneFilter.h"
#include "effect/Features/SkinTone/parser/SkinToneParser.h"
#include "effect/effect_framework/protocol/VQEFilterFactory.h"
#include "foundation/log/VQELog.h"

namespace VQE {

namespace {

bool isZero(float v) { return v >= -1e-7f && v <= 1e-7f; }

// [0, 1]; a value that is not a number counts as 0.
float clamp01(float v) {
    if (!(v > 0.f)) return 0.f;
    return v < 1.f ? v : 1.f;
}

}  // namespace

SkinToneFeature::SkinToneFeature() { m_type = FEATURE_TYPE; }

SkinToneFeature::~SkinToneFeature() = default;

void SkinToneFeature::registerFeature() {
    SkinToneParser::registerParser();
    VQEFilterFactory::registerFilter(SkinToneFilter::TYPE_NAME, []() -> VQEFilter* { return new SkinToneFilter(); });
}

int SkinToneFeature::initWithFile(const std::string& folder) {
    setSkinToneResource(folder);
    checkResExistOrLoaded();
    return 0;
}

int SkinToneFeature::setSkinToneResource(const std::string& folder) {
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    if (folder == m_skinToneResource) return 0;
    m_skinToneResource = folder;
    m_needUpdate = true;
    return 0;
}

void SkinToneFeature::active(bool value) {
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    if (value) m_needUpdate = true;
    if (m_protocol) m_protocol->active(value);
}

void SkinToneFeature::setFeatureEnable(int value) {
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    m_featureEnable = value;
}

int SkinToneFeature::getFeatureEnable() {
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    return m_featureEnable;
}

int32_t SkinToneFeature::checkResExistOrLoaded() {
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    if (m_status & VQE_FEATURE_STATUS_DESTROYED) return FEATURE_RES_STATE_DESTROYED;
    if (!m_needUpdate) return RES_READY;
    m_needUpdate = false;
    setRootDir(m_skinToneResource);

    if (m_skinToneResource.empty()) {
        const bool had = m_protocol != nullptr;
        resetProtocol();
        setFeatureEnable(0);
        return had ? (RES_READY | RES_CHANGED) : RES_READY;
    }

    SkinToneParser parser(m_skinToneResource + "/");
    std::unique_ptr<vqe_skin_tone_config_st> record = parser.parseSkinTone(m_skinToneResource + "/content.json");
    if (!record) {
        VQE_LOGE("SkinToneFeature: skin-tone folder %s cannot be read", m_skinToneResource.c_str());
        m_skinToneResource.clear();
        return RES_FAILED;
    }
    if (m_intensity < 0.f) m_intensity = clamp01(record->skinIntensity);

    int32_t result = RES_READY;
    auto* filter = dynamic_cast<SkinToneFilter*>(m_protocol.get());
    if (!filter) {
        filter = new SkinToneFilter();
        attachProtocol(filter);
        filter->attachContext(m_context);
        forceInitProtocol();
        result |= RES_CHANGED;
    }
    // The newest folder is the one drawn: its record replaces the filter's,
    // and the filter rebuilds mask and meshes on its next draw.
    filter->setTag(record->tag.empty() ? std::string(SkinToneFilter::TYPE_NAME) : record->tag);
    filter->setParam(record.release());
    filter->setIntensity(m_intensity);
    // A new record starts switched on; it draws only while the intensity does.
    filter->setEnable(!isZero(m_intensity));
    setFeatureStatus(VQE_FEATURE_STATUS_ENABLED, !isZero(m_intensity));
    setFeatureEnable(1);
    return result;
}

int SkinToneFeature::setIntensity(const float& value) {
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    m_intensity = clamp01(value);
    auto* current = dynamic_cast<SkinToneFilter*>(m_protocol.get());
    if (isZero(m_intensity)) {
        setFeatureStatus(VQE_FEATURE_STATUS_ENABLED, false);
        // The chain keeps the feature: its filter hands the frame on undrawn.
        if (current) current->setEnable(false);
        return 0;
    }
    setFeatureStatus(VQE_FEATURE_STATUS_ENABLED, true);
    if (!current) return -1;
    current->setIntensity(m_intensity);
    current->setEnable(true);
    return 0;
}

std::string SkinToneFeature::getSkinToneResource() {
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    return m_skinToneResource;
}

bool SkinToneFeature::needsUpdate() {
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    return m_needUpdate;
}

float SkinToneFeature::getIntensityValue() {
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    return m_intensity;
}

SkinToneFilter* SkinToneFeature::getFilter() {
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    return dynamic_cast<SkinToneFilter*>(m_protocol.get());
}

}  // namespace VQE
