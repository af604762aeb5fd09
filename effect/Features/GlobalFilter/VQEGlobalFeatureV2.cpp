#include "effect/Features/GlobalFilter/VQEGlobalFeatureV2.h"

#include <cmath>

#include "effect/Features/GlobalFilter/VQEGlobalFilterBase.h"
#include "effect/Features/GlobalFilter/VQEGlobalFilterParserV2.h"
#include "effect/Features/GlobalFilter/VQEGlobalFilterPoolManager.h"
#include "effect/Features/GlobalFilter/VQEGlobalFilterV2.h"
#include "effect/Features/GlobalFilter/VQEGlobalFilterV2ColorShift.h"
#include "effect/Features/GlobalFilter/VQEGlobalFilterV2TwoColor.h"
#include "effect/effect_framework/protocol/VQEProtocol.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/RenderEngine.h"

namespace VQE {

namespace {

constexpr int32_t RES_STATE_SUC = 0x100;
constexpr int32_t RES_STATE_PROTOCOL_CHANGED = 0x10000;

bool isNonZero(float v) { return std::fabs(v) > 1e-7f; }
bool inUnitRange(float v) { return v >= 0.f && v <= 1.f; }

}  // namespace

VQEGlobalFeatureV2::VQEGlobalFeatureV2() : m_parser(new VQEGlobalFilterParserV2()) { m_type = FEATURE_TYPE; }

VQEGlobalFeatureV2::~VQEGlobalFeatureV2() = default;

void VQEGlobalFeatureV2::registerFeature() {
    VQEGlobalFilterParserV2::registerParser();
    registerScriptClass();
}

VQEGlobalFilterBase* VQEGlobalFeatureV2::filter() const { return dynamic_cast<VQEGlobalFilterBase*>(m_protocol.get()); }

VQEProtocol* VQEGlobalFeatureV2::getRenderProtocol() { return m_protocol.get(); }

bool VQEGlobalFeatureV2::parseConfig(const std::string& folder, vqe_filter_color_filter_st& record) {
    return m_parser->parseFilter(folder, &record);
}

// ---- setters -----------------------------------------------------------------

int VQEGlobalFeatureV2::setOneColorFilter(const std::string& path) { return setOneColorFilter(path, false, 0.f); }

int VQEGlobalFeatureV2::setOneColorFilterIntensityV3(const std::string& path, float intensity) {
    return setOneColorFilter(path, true, intensity);
}

int VQEGlobalFeatureV2::setOneColorFilter(const std::string& path, bool v3, float intensity) {
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    if (!path.empty()) {
        vqe_filter_color_filter_st record;
        if (!parseConfig(path, record)) {
            if (v3) {
                VQE_LOGE("vqe effect setOneColorFilterIntensityV3 with file parse error:%s!", path.c_str());
            } else {
                VQE_LOGE("vqe effect setOneColorFilter with file parse error: %s!", path.c_str());
            }
            return -1;
        }
        m_cacheTargetKey = record.cacheTargetKey;
        m_requestedKind = VQEGlobalFilterParserV2::kindOf(record);
    } else {
        m_rebuildNeeded = true;
        m_currentKind = KIND_CLEARED;
        m_requestedKind = KIND_CLEARED;
        m_loadedSinglePath.clear();
    }
    m_loadedRightPath.clear();
    m_loadedLeftPath.clear();
    if (m_currentKind != m_requestedKind) {
        m_currentKind = m_requestedKind;
        m_rebuildNeeded = true;
    }
    m_singlePath = path;
    m_leftPath = path;
    m_rightPath = path;
    m_oneFilterChangePending = true;
    if (v3) {
        m_pendingSingleIntensity = intensity;
        m_statusUpdatePending = true;
        m_statusOn = isNonZero(intensity);
        if (inUnitRange(intensity)) {
            m_intensity = intensity;
            m_intensityChanged = true;
        }
    }
    if (m_featureEnable == 2) {
        m_rebuildNeeded = true;
        m_rebuildStateAtLastCheck = true;
    }
    return 0;
}

int VQEGlobalFeatureV2::setTwoColorFilter(const std::string& leftPath, const std::string& rightPath, float position) {
    return setTwoColorFilter(leftPath, rightPath, position, false, -1.f, -1.f);
}

int VQEGlobalFeatureV2::setTwoColorFilter(const std::string& leftPath, const std::string& rightPath, float position,
                                          float leftIntensity, float rightIntensity) {
    return setTwoColorFilter(leftPath, rightPath, position, true, leftIntensity, rightIntensity);
}

int VQEGlobalFeatureV2::setTwoColorFilter(const std::string& leftPath, const std::string& rightPath, float position,
                                          bool v3, float leftIntensity, float rightIntensity) {
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    if (!leftPath.empty() && !rightPath.empty()) {
        vqe_filter_color_filter_st left;
        if (!parseConfig(leftPath, left)) {
            if (v3) {
                VQE_LOGE("vqe effect setTwoColorFilterv3 left with file parse error:%s!", leftPath.c_str());
            } else {
                VQE_LOGE("vqe effect setTwoColorFilter left with file parse error:%s!", leftPath.c_str());
            }
            return -1;
        }
        vqe_filter_color_filter_st right;
        if (!parseConfig(rightPath, right)) {
            if (v3) {
                VQE_LOGE("vqe effect setTwoColorFilterv3 right with file parse error:%s!", rightPath.c_str());
            } else {
                VQE_LOGE("vqe effect setTwoColorFilter right file parse error:%s!", rightPath.c_str());
            }
            return -1;
        }
        const int leftKind = VQEGlobalFilterParserV2::kindOf(left);
        const int rightKind = VQEGlobalFilterParserV2::kindOf(right);
        m_requestedKind = leftKind == rightKind ? leftKind : leftKind * PAIR_BASE + rightKind;
    } else {
        m_rebuildNeeded = true;
        m_currentKind = KIND_CLEARED;
        m_requestedKind = KIND_CLEARED;
        m_loadedLeftPath.clear();
        m_loadedRightPath.clear();
    }
    m_loadedSinglePath.clear();
    if (m_currentKind != m_requestedKind) {
        m_currentKind = m_requestedKind;
        m_rebuildNeeded = true;
    }
    if (m_featureEnable == 2) {
        m_rebuildNeeded = true;
        m_rebuildStateAtLastCheck = true;
    }
    m_swipePosition = position;
    m_singlePath.clear();
    m_leftPath = leftPath;
    m_rightPath = rightPath;
    if (v3) {
        m_pendingLeftIntensity = leftIntensity;
        m_pendingRightIntensity = rightIntensity;
        if (inUnitRange(leftIntensity) && inUnitRange(rightIntensity)) {
            m_leftIntensity = leftIntensity;
            m_rightIntensity = rightIntensity;
            m_sideIntensitiesChanged = true;
        }
        if (leftIntensity != 0.f || rightIntensity != 0.f) {
            m_statusUpdatePending = true;
            m_statusOn = true;
        }
    }
    m_twoFilterChangePending = true;
    return 0;
}

int VQEGlobalFeatureV2::setTwoColorFilter(int leftIndex, int rightIndex, float position) {
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    if (m_gestureBasePath.empty() || leftIndex < 0 || rightIndex < 0) {
        VQE_LOGE("VQEGlobalFeatureV2: no numbered filter %d / %d of gesture base path \"%s\"", leftIndex, rightIndex,
                 m_gestureBasePath.c_str());
        return -1;
    }
    auto numbered = [&](int index) {
        if (index == 0) return m_gestureBasePath;
        std::string path = m_gestureBasePath;
        path.insert(path.size() - 1, std::to_string(index));
        return path;
    };
    return setTwoColorFilter(numbered(leftIndex), numbered(rightIndex), position);
}

int VQEGlobalFeatureV2::getFilterIntensity(const std::string& path, float* intensity) {
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    if (!intensity || path.empty()) return -1;
    vqe_filter_color_filter_st record;
    if (!parseConfig(path, record)) return -1;
    *intensity = static_cast<float>(record.intensity);
    return 0;
}

int VQEGlobalFeatureV2::parseResourceforGestureControl(const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    vqe_filter_color_filter_st record;
    const bool parsed = parseConfig(m_singlePath, record);
    m_gestureBasePath = path;
    m_numberedFilterCount = record.fileNum;
    if (m_numberedFilterCount > 0) {
        vqe_filter_content_st content;
        if (m_parser->parseContentV2(m_singlePath, &content)) {
            m_handFrameCount = content.handFrameCount;
            m_gestureContentLoaded = true;
        }
    }
    return parsed ? 0 : -1;
}

int VQEGlobalFeatureV2::setIntensity(const float& value) {
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    m_intensity = value;
    m_intensityChanged = true;
    m_statusUpdatePending = true;
    m_statusOn = m_active && isNonZero(value);
    return 0;
}

int VQEGlobalFeatureV2::setIntensity(const std::string& name, float value) {
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    if (name == "Filter_intensity") return setIntensity(value);
    if (name == "leftSlidePosition") {
        m_positionLive = true;
        m_activeArea = VRC::Vec4(0.f, value, 0.f, 1.f);
        m_activeAreaChanged = true;
        return 0;
    }
    if (name == "rightSlidePosition") {
        m_positionLive = true;
        m_activeArea = VRC::Vec4(value, 1.f, 0.f, 1.f);
        m_activeAreaChanged = true;
        return 0;
    }
    return -1;
}

int VQEGlobalFeatureV2::getIntensity(const std::string& name, float& value) {
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    if (name != "Filter_intensity") return -47;
    value = m_intensity;
    return 0;
}

void VQEGlobalFeatureV2::setActiveArea(float minX, float maxX, float minY, float maxY) {
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    m_activeArea = VRC::Vec4(minX, maxX, minY, maxY);
    m_activeAreaChanged = true;
}

void VQEGlobalFeatureV2::setFeatureActive(bool active) {
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    m_active = active;
    setIntensity(m_intensity);
}

float VQEGlobalFeatureV2::getFeatureViewPortWidth() { return static_cast<float>(getViewPort().m_width); }
float VQEGlobalFeatureV2::getFeatureViewPortHeight() { return static_cast<float>(getViewPort().m_height); }

void VQEGlobalFeatureV2::loadResource() {
    if (m_protocol) m_protocol->loadResource();
}

int VQEGlobalFeatureV2::initWithFile(const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    if (path.empty()) {
        m_rebuildNeeded = true;
        m_rebuildStateAtLastCheck = true;
        return 0;
    }
    if (isPath(path)) {
        m_rebuildNeeded = true;
        m_rebuildStateAtLastCheck = true;
        setOneColorFilter(path);
        parseResourceforGestureControl(path);
        checkResExistOrLoaded();
        if (m_protocol) {
            m_protocol->setCacheTargetKey(m_cacheTargetKey);
            m_protocol->setEffectInterface(m_effectInterface);
        }
    }
    return m_protocol ? 0 : -1;
}

// ---- per-frame check -----------------------------------------------------------

int32_t VQEGlobalFeatureV2::checkResExistOrLoaded() {
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    if (m_status & VQE_FEATURE_STATUS_DESTROYED) return FEATURE_RES_STATE_DESTROYED;
    if (m_rebuildNeeded) {
        if (m_currentKind == KIND_CLEARED) {
            clearFilter();
        } else if (m_currentKind > 0) {
            createFilter(m_currentKind);
        }
    }
    if (!m_rebuildNeeded) applyPendingChanges();

    if (m_statusUpdatePending && m_protocol) {
        m_statusUpdatePending = false;
        // Setting the enabled bit switches the render filter on (and announces
        // the feature); clearing it switches the filter off, so a zero
        // intensity or an inactive feature skips drawing.
        setFeatureStatus(VQE_FEATURE_STATUS_ENABLED, true);
        if (!m_statusOn) setFeatureStatus(VQE_FEATURE_STATUS_ENABLED, false);
        m_statusApplied = true;
    }

    int32_t result = RES_STATE_SUC;
    if (m_rebuildNeeded != m_rebuildStateAtLastCheck) {
        m_rebuildStateAtLastCheck = m_rebuildNeeded;
        result |= RES_STATE_PROTOCOL_CHANGED;
    }
    if (m_filterCreated) {
        m_filterCreated = false;
        result |= RES_STATE_PROTOCOL_CHANGED;
    }
    return result;
}

void VQEGlobalFeatureV2::clearFilter() {
    if (!m_singlePath.empty()) return;
    if (m_protocol) {
        resetProtocol();
        setFeatureEnable(0);
    }
    m_rebuildNeeded = true;
    m_positionLive = false;
    m_oneFilterChangePending = false;
    m_twoFilterChangePending = false;
    m_leftPath.clear();
    m_rightPath.clear();
    m_singlePath.clear();
    m_loadedSinglePath.clear();
    m_loadedLeftPath.clear();
    m_loadedRightPath.clear();
    m_intensity = 1.f;
    m_leftIntensity = 1.f;
    m_rightIntensity = 1.f;
    m_intensityChanged = false;
    m_sideIntensitiesChanged = false;
    m_swipePosition = 0.f;
    m_currentKind = KIND_NONE;
    m_requestedKind = KIND_NONE;
}

void VQEGlobalFeatureV2::createFilter(int kind) {
    m_loadedSinglePath.clear();
    m_loadedLeftPath.clear();
    m_loadedRightPath.clear();
    // Folder names without '/' never make a filter; the request stays pending.
    if (!isPath(m_leftPath) && !isPath(m_rightPath)) return;

    const VRC::Viewport viewport = m_protocol ? m_protocol->getViewport() : VRC::Viewport();
    resetProtocol();
    VQEGlobalFilterBase* made = nullptr;
    if (kind == KIND_LOOKUP_TABLE) {
        made = new VQEGlobalFilterV2();
    } else if (kind == KIND_TWO_COLOR) {
        made = new VQEGlobalFilterV2TwoColor();
    } else if (kind == KIND_COLOR_SHIFT) {
        made = new VQEGlobalFilterV2ColorShift();
    } else if (kind > PAIR_BASE) {
        made = new VQEGlobalFilterPoolManager(kind);
    }
    if (!made) {
        // No filter exists for this kind: hold none until another request.
        VQE_LOGE("VQEGlobalFeatureV2: no colour filter of kind %d", kind);
        setFeatureEnable(0);
        m_rebuildNeeded = false;
        m_filterCreated = true;  // the chain must drop the old filter
        return;
    }
    attachProtocol(made);
    made->attachContext(m_context);
    made->setEffectInterface(m_effectInterface);
    made->setFeature(this);
    if (viewport.isValid()) made->setViewport(viewport);
    if (m_gestureContentLoaded) {
        made->setRequireParam();
        if (VRC::CBundle* bundle = made->getRequireParam()) bundle->SetInt("hand_frame_count", m_handFrameCount);
    }
    m_rebuildNeeded = false;
    m_positionLive = true;
    m_filterCreated = true;
    setFeatureEnable(1);
    // A new filter starts switched on; a status already applied to the old
    // one (for example a zero intensity) must reach the new one too.
    if (m_statusApplied) m_statusUpdatePending = true;
}

void VQEGlobalFeatureV2::applyPendingChanges() {
    VQEGlobalFilterBase* f = filter();
    if (!f) return;
    const bool pair = m_currentKind > PAIR_BASE;
    const bool blendModes = pair || m_currentKind == KIND_TWO_COLOR;
    const bool hdr = m_currentKind == KIND_LOOKUP_TABLE;
    const int colorSpace =
        m_renderEngine ? static_cast<int>(m_renderEngine->getColorSpace()) : 0;

    auto readConfig = [&](const std::string& path, vqe_filter_color_filter_st& record) {
        record.intensity = 1.0;
        if (blendModes) record.shaderBlendType = 1;
        if (!parseConfig(path, record)) VQE_LOGE("VQEGlobalFeatureV2: colour filter %s could not be read", path.c_str());
        if (!record.tag.empty()) f->setTag(record.tag);
    };

    if (isPath(m_leftPath) || isPath(m_rightPath)) {
        if (m_twoFilterChangePending && (m_loadedLeftPath != m_leftPath || m_loadedRightPath != m_rightPath)) {
            m_twoFilterChangePending = false;
            m_loadedLeftPath.clear();
            m_loadedRightPath.clear();
            std::string images[2];
            for (int side = 0; side < 2; ++side) {
                const bool left = side == 0;
                const std::string& path = left ? m_leftPath : m_rightPath;
                if (!isPath(path)) continue;
                vqe_filter_color_filter_st record;
                readConfig(path, record);
                images[side] = record.hdrTransType == 1 && colorSpace > 1 ? record.hdrBakImagePath
                                                                           : record.lookupImagePath;
                (left ? m_loadedLeftPath : m_loadedRightPath) = path;
                float& pending = left ? m_pendingLeftIntensity : m_pendingRightIntensity;
                float intensity = static_cast<float>(record.intensity);
                if (inUnitRange(pending)) {
                    intensity = pending;
                    pending = -1.f;
                }
                if (left) {
                    f->setLeftIntensity(intensity);
                } else {
                    f->setRightIntensity(intensity);
                }
                if (blendModes) {
                    const float mode = static_cast<float>(record.shaderBlendType);
                    left ? f->setLeftBlendMode(mode) : f->setRightBlendMode(mode);
                }
                if (hdr && record.hdrTransType >= 0 && record.hdrTransType <= 4) {
                    left ? f->setLeftHdrType(record.hdrTransType) : f->setRightHdrType(record.hdrTransType);
                }
            }
            f->loadTwoFilterPath(images[0], images[1], m_swipePosition);
        } else if (m_oneFilterChangePending && m_loadedSinglePath != m_singlePath) {
            m_oneFilterChangePending = false;
            vqe_filter_color_filter_st record;
            readConfig(m_singlePath, record);
            m_loadedSinglePath = m_singlePath;
            f->loadInitFilterPath(record.lookupImagePath);
            float intensity = static_cast<float>(record.intensity);
            if (inUnitRange(m_pendingSingleIntensity)) {
                intensity = m_pendingSingleIntensity;
                m_pendingSingleIntensity = -1.f;
            }
            f->setIntensity(intensity);
            if (blendModes) f->setBlendMode(static_cast<float>(record.shaderBlendType));
            if (hdr && record.hdrTransType >= 0 && record.hdrTransType <= 4) f->setHdrType(record.hdrTransType);
            m_swipePosition = 1.f;
        }
    }
    if (m_positionLive) f->updateDividedPosition(m_swipePosition);
    if (m_sideIntensitiesChanged) {
        m_sideIntensitiesChanged = false;
        f->setLeftIntensity(m_leftIntensity);
        f->setRightIntensity(m_rightIntensity);
    }
    if (m_intensityChanged) {
        m_intensityChanged = false;
        f->setIntensity(m_intensity);
    }
    if (m_activeAreaChanged) {
        m_activeAreaChanged = false;
        if (!pair) f->setActiveArea(m_activeArea);
    }
}

}  // namespace VQE
