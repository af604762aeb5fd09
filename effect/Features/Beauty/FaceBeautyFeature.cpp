#include "effect/Features/Beauty/FaceBeautyFeature.h"

#include <memory>

#include "effect/Features/Beauty/VQEBeautyFilterInterface.h"
#include "effect/Features/Beauty/filters/OQTBeauty12OptimizeFilter.h"
#include "effect/Features/Beauty/filters/OQTFaceBeautyFilter.h"
#include "effect/Features/Beauty/filters/OQTFaceBeautyNormalFilter.h"
#include "effect/Features/Beauty/filters/OQTGuideFilter.h"
#include "effect/Features/Beauty/filters/TolvanBeautyFilter.h"
#include "effect/Features/Beauty/filters/TolvaneLiveBeautyFilter.h"
#include "effect/Features/Beauty/parser/VQEFaceBeautyParser.h"
#include "effect/effect_framework/protocol/VQEProtocol.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/file/FileUtil.h"

namespace VQE {

namespace {

bool contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

bool isZero(float v) { return v >= -1e-7f && v <= 1e-7f; }

// [0, 1]; a value that is not a number counts as 0.
float clamp01(float v) {
    if (!(v > 0.f)) return 0.f;
    return v < 1.f ? v : 1.f;
}

// The info line a creation action writes, by key.
const char* creationLine(const std::string& key) {
    if (key == FaceBeautyFeature::TYPE_NATURE) return "beautyName=BeautyTypeNature, new OQTFaceBeautyFilter";
    if (key == FaceBeautyFeature::TYPE_NORMAL) return "beautyName=BeautyTypeNormal, new OQTFaceBeautyNormalFilter";
    if (key == FaceBeautyFeature::TYPE_TOLVANE) return "beautyName=BeautyTypeTolvane, new TolvanBeautyFilter";
    if (key == FaceBeautyFeature::TYPE_TOLVANE_LIVE)
        return "beautyName=BeautyTypeTolvaneLive, new TolvaneLiveBeautyFilter";
    if (key == FaceBeautyFeature::TYPE_OQT) return "beautyName=BeautyTypeOQT, new OQTGuideFilter";
    if (key == FaceBeautyFeature::TYPE_R375) return "beautyName=BeautyTypeR375, new OQTBeauty12OptimizeFilter";
    return "";
}

// The key of a "beauty.json" without a type: the folder's name decides.
std::string keyFromFolder(const std::string& folder) {
    if (contains(folder, "OQTBeauty")) return FaceBeautyFeature::TYPE_OQT;
    if (contains(folder, "TolvaneLive")) return FaceBeautyFeature::TYPE_TOLVANE_LIVE;
    if (contains(folder, "Tolvan")) return FaceBeautyFeature::TYPE_TOLVANE;
    return FaceBeautyFeature::TYPE_R375;
}

}  // namespace

FaceBeautyFeature::FaceBeautyFeature() { m_type = FEATURE_TYPE; }

FaceBeautyFeature::~FaceBeautyFeature() = default;

void FaceBeautyFeature::registerFeature() { VQEFaceBeautyParser::registerParser(); }

int FaceBeautyFeature::initWithFile(const std::string& folder) {
    {
        std::lock_guard<std::recursive_mutex> lock(m_stateLock);
        m_beautyName = folder;
        m_needUpdateBeauty = true;
    }
    checkResExistOrLoaded();
    return 0;
}

void FaceBeautyFeature::setFeatureEnable(int value) {
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    m_featureEnable = value;
}

int FaceBeautyFeature::getFeatureEnable() {
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    return m_featureEnable;
}

VQEProtocol* FaceBeautyFeature::createBeautyFilter(const std::string& key) {
    if (key == TYPE_NATURE) return new OQTFaceBeautyFilter();
    if (key == TYPE_NORMAL) return new OQTFaceBeautyNormalFilter();
    if (key == TYPE_R375) return new OQTBeauty12OptimizeFilter();
    if (key == TYPE_OQT) return new OQTGuideFilter();
    if (key == TYPE_TOLVANE) return new TolvanBeautyFilter();
    if (key == TYPE_TOLVANE_LIVE) return new TolvaneLiveBeautyFilter();
    return nullptr;
}

// ---- choosing and building the filter -------------------------------------------

int32_t FaceBeautyFeature::checkResExistOrLoaded() {
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    if (m_status & VQE_FEATURE_STATUS_DESTROYED) return FEATURE_RES_STATE_DESTROYED;
    if (!m_needUpdateBeauty) return RES_READY;

    std::unique_ptr<vqe_filter_b12_face_beauty_st> record;
    // No folder means no filter: nothing to look for on the file system.
    const std::string file = m_beautyName + "/" + VQEFaceBeautyParser::FILE_NAME;
    if (m_beautyName.empty() || !VRC::FileUtil::isExisted(file)) {
        if (contains(m_beautyName, "Nature"))
            m_beautyType = TYPE_NATURE;
        else if (contains(m_beautyName, "Normal"))
            m_beautyType = TYPE_NORMAL;
        else
            m_beautyType.clear();
    } else {
        VQEFaceBeautyParser parser;
        record = parser.parseFilter(m_beautyName);
        VQE_LOGI("--DebugBeauty--checkResExistOrLoaded: protocolParam address = %p", static_cast<void*>(record.get()));
        if (record) {
            m_beautyType = record->beautyType.empty() ? keyFromFolder(m_beautyName) : record->beautyType;
        } else {
            VQE_LOGI("--DebugBeauty--checkResExistOrLoaded: protocolParam is NULL");
            m_beautyType.clear();
        }
    }
    m_loadedBeauties.emplace(m_beautyType, m_beautyName);
    rebuild(record.get());
    forceInitProtocol();
    setRootDir(m_beautyName);
    m_needUpdateBeauty = false;
    return RES_READY | RES_CHANGED;
}

void FaceBeautyFeature::dropFilter() {
    if (!m_protocol) return;
    resetProtocol();
    m_featureEnable = 0;
}

void FaceBeautyFeature::rebuild(const vqe_filter_b12_face_beauty_st* record) {
    if (m_beautyType.empty()) {
        if (m_protocol) {
            dropFilter();
            VQE_LOGI("--DebugBeauty--checkResExistOrLoaded: beautyName=BeautyTypeNone, reset m_protocol");
        }
        return;
    }
    VQEProtocol* filter = createBeautyFilter(m_beautyType);
    if (!filter) {
        // A type this engine has no filter for: treated as no type at all, so
        // the frame is not drawn by a filter of another folder.
        VQE_LOGW("--DebugBeauty--checkResExistOrLoaded: beautyType %s has no filter, reset m_protocol",
                 m_beautyType.c_str());
        dropFilter();
        return;
    }
    attachProtocol(filter);
    filter->attachContext(m_context);
    if (auto* beauty = dynamic_cast<VQEBeautyFilterInterface*>(filter)) {
        if (record) {
            if (m_beautyType == TYPE_TOLVANE || m_beautyType == TYPE_TOLVANE_LIVE) {
                beauty->setLutPath(record->lookupPath);
                beauty->setLutExtPath(record->lookUpMap);
            } else if (m_beautyType == TYPE_OQT || m_beautyType == TYPE_R375) {
                beauty->switchLUT(record->lookupPath);
            }
        }
        if (m_intensityChanged) {
            setIntensity(INTENSITY_SMOOTH, m_smoothIntensity);
            setIntensity(INTENSITY_BRIGHTEN, m_brightenIntensity);
            if (m_beautyType == TYPE_TOLVANE || m_beautyType == TYPE_TOLVANE_LIVE || m_beautyType == TYPE_OQT)
                setIntensity(INTENSITY_SHARP, m_sharpIntensity);
            m_intensityChanged = false;
        }
    }
    // A filter made while every intensity is zero must not draw its own
    // defaults: it starts switched as the feature is.
    filter->setEnable((m_status & VQE_FEATURE_STATUS_ENABLED) != 0);
    m_featureEnable = 1;
    VQE_LOGI("--DebugBeauty--checkResExistOrLoaded: %s", creationLine(m_beautyType));
}

// ---- folder -----------------------------------------------------------------------

int FaceBeautyFeature::setFaceBeautyName(const std::string& folder) {
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    for (const auto& entry : m_loadedBeauties) {
        if (entry.second != folder) continue;
        if (entry.first == m_beautyType) return 0;
        break;
    }
    m_beautyName = folder;
    m_needUpdateBeauty = true;
    VQE_LOGI("--DebugBeauty--setFaceBeautyName(%s) needUpdateBeauty", folder.c_str());
    return 0;
}

// ---- intensities ----------------------------------------------------------------

int FaceBeautyFeature::setIntensity(int type, float value) {
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    value = clamp01(value);
    VQE_LOGI("--DebugBeauty--FaceBeautyFeature::setIntensity(type%d, value%f)", type, static_cast<double>(value));
    int result = 0;
    switch (type) {
        case INTENSITY_SHARP: setSharpIntensity(value); break;
        case INTENSITY_SMOOTH: setSmoothIntensity(value); break;
        case INTENSITY_BRIGHTEN: setBrightenIntensity(value); break;
        default: result = -1; break;
    }
    updateEnabledStatus();
    return result;
}

void FaceBeautyFeature::updateEnabledStatus() {
    const bool off = isZero(m_smoothIntensity) && isZero(m_brightenIntensity) && isZero(m_sharpIntensity);
    setFeatureStatus(VQE_FEATURE_STATUS_ENABLED, !off);
}

namespace {
// The current filter as a beauty filter, or null.
VQEBeautyFilterInterface* beautyOf(VQEProtocol* protocol) {
    return protocol ? dynamic_cast<VQEBeautyFilterInterface*>(protocol) : nullptr;
}
}  // namespace

int FaceBeautyFeature::setSmoothIntensity(float value) {
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    m_intensityChanged = true;
    m_smoothIntensity = value;
    if (VQEBeautyFilterInterface* f = beautyOf(m_protocol.get())) {
        if (m_beautyType == TYPE_NATURE)
            f->setSmooth(value);
        else
            f->setSmoothIntensity(value);
    }
    return 0;
}

int FaceBeautyFeature::setBrightenIntensity(float value) {
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    m_intensityChanged = true;
    m_brightenIntensity = value;
    if (VQEBeautyFilterInterface* f = beautyOf(m_protocol.get())) {
        if (m_beautyType == TYPE_NATURE)
            f->setBrighten(value);
        else
            f->setBrightenIntensity(value);
    }
    return 0;
}

int FaceBeautyFeature::setSharpIntensity(float value) {
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    m_intensityChanged = true;
    m_sharpIntensity = value;
    if (VQEBeautyFilterInterface* f = beautyOf(m_protocol.get())) {
        if (contains(m_beautyType, "OQTBeauty"))
            f->setVividIntensity(value);
        else
            f->setSharpIntensity(value);
    }
    return 0;
}

// ---- state ----------------------------------------------------------------------

std::string FaceBeautyFeature::getBeautyType() {
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    return m_beautyType;
}
std::string FaceBeautyFeature::getBeautyName() {
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    return m_beautyName;
}
float FaceBeautyFeature::getBrighten() {
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    return m_brightenIntensity;
}
float FaceBeautyFeature::getSmooth() {
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    return m_smoothIntensity;
}
float FaceBeautyFeature::getSharp() {
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    return m_sharpIntensity;
}
std::map<std::string, std::string> FaceBeautyFeature::getLoadedBeauties() {
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    return m_loadedBeauties;
}

}  // namespace VQE
