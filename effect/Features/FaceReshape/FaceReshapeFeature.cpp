#include "effect/Features/FaceReshape/FaceReshapeFeature.h"

#include <memory>

#include "effect/Features/FaceDistortion/FaceDistortionFilter.h"
#include "effect/Features/FaceDistortionV3/FaceDistortionV3Filter.h"
#include "effect/Features/FaceDistortionV3/Lmfiveorgan.h"
#include "effect/Features/FaceDistortionV3/parser/FaceDistortionV3Parser.h"
#include "effect/Features/FaceReshape/FaceReshapeFilter.h"
#include "effect/Features/FaceReshape/parser/FaceReshapeParser.h"
#include "effect/base/EffectOperations.h"
#include "effect/effect_framework/protocol/EffectInterface.h"
#include "effect/base/FeatureHookFilter.h"
#include "effect/effect_framework/protocol/VQEProtocol.h"
#include "foundation/log/VQELog.h"

namespace VQE {

namespace {

constexpr int kFaceDetectBit = 0;

bool isZero(float v) { return v >= -1e-7f && v <= 1e-7f; }

// [0, 1]; a value that is not a number counts as 0.
float clamp01(float v) {
    if (!(v > 0.f)) return 0.f;
    return v < 1.f ? v : 1.f;
}

}  // namespace

FaceReshapeFeature::FaceReshapeFeature() {
    m_type = FEATURE_TYPE;
    for (int code = kFirstPartCode; code <= kLastPartCode; ++code) m_partIntensities[code] = 0.f;
}

FaceReshapeFeature::~FaceReshapeFeature() = default;

void FaceReshapeFeature::registerFeature() { registerScriptClass(); }

int FaceReshapeFeature::v3Position(int code) {
    // Codes follow the record's order except 29 to 32.
    static const int kPositions[kLastPartCode - kFirstPartCode + 1] = {1,  2,  3,  4,  5,  6,  7,  8, 10,
                                                                       15, 12, 11, 13, 14, 16, 17, 18};
    if (code < kFirstPartCode || code > kLastPartCode) return -1;
    return kPositions[code - kFirstPartCode];
}

int FaceReshapeFeature::initWithFile(const std::string& folder) {
    setFaceReshapeType(folder);
    checkResExistOrLoaded();
    return 0;
}

int FaceReshapeFeature::setFaceReshapeType(const std::string& folder) {
    FaceReshapeParser parser;
    vqe_filter_face_reshape_st record;
    const bool parsed = parser.parseConifig(folder, &record);
    std::string type, path;
    if (parsed) {
        type = record.type;
        path = record.path;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_reshapeLock);
        if (m_folder != folder || m_reshapeType != type) {
            m_rebuildPending = true;
            if (!type.empty()) {
                // Faces are detected before the first reshaped frame.
                if (auto* operations = dynamic_cast<EffectOperations*>(m_effectManager)) {
                    VqeRequirement need = operations->getNewRequirment();
                    need.setAlgorithm(kFaceDetectBit);
                    operations->externRefreshAlgorithm(need, true);
                }
            }
        }
        m_reshapeType = type;
        m_resourcePath = path;
        m_folder = folder;
    }
    if (!parsed && !folder.empty()) {
        VQE_LOGE("FaceReshapeFeature: %s is no reshape package; reshaping is off", folder.c_str());
        return -1;
    }
    return 0;
}

void FaceReshapeFeature::pointHookClonesAtFilter() {
    for (VQEBaseFeature* clone : m_clones) {
        if (!clone || clone->getCloneKind() != CLONE_HOOKED) continue;
        if (FeatureHookFilter* hook = FeatureHookFilter::of(clone->getRenderProtocol()))
            hook->setInnerProtocol(m_protocol.get());
    }
}

int32_t FaceReshapeFeature::checkResExistOrLoaded() {
    std::lock_guard<std::recursive_mutex> lock(m_reshapeLock);
    if (m_status & VQE_FEATURE_STATUS_DESTROYED) return FEATURE_RES_STATE_DESTROYED;
    // A hook clone draws through its source's filter and never builds one.
    if (isHookClone()) return RES_READY;
    if (!m_rebuildPending) return 0;
    setRootDir(m_folder);

    if (m_reshapeType == TYPE_V3) {
        FaceDistortionV3Parser parser;
        parser.setResourceDir(m_folder);
        std::unique_ptr<vqe_protocol_param_st> param = parser.parse(m_resourcePath);
        if (param) {
            auto* filter = new FaceDistortionV3Filter();
            attachProtocol(filter);
            filter->attachContext(m_context);
            forceInitProtocol();
            filter->setParam(param.release());
            filter->setRequireParam();
            fillV3Params(m_intensityPending ? m_eyeIntensity : 1.0f, m_intensityPending ? m_cheekIntensity : 1.0f);
            setFeatureEnable(1);
        } else {
            // Nothing to draw with: the same as a package of no known type.
            VQE_LOGE("FaceReshapeFeature: reshape resource %s cannot be read", m_resourcePath.c_str());
            resetProtocol();
            setFeatureEnable(0);
        }
    } else if (m_reshapeType == TYPE_V2) {
        auto* filter = new FaceDistortionFilter();
        attachProtocol(filter);
        filter->attachContext(m_context);
        forceInitProtocol();
        filter->loadReshapeConfig(m_resourcePath);
        if (m_intensityPending) {
            filter->setIntensity(m_eyeIntensity, m_cheekIntensity);
            m_intensityPending = false;
        } else {
            filter->setIntensity(1.0f, 1.0f);
        }
        setFeatureEnable(1);
    } else if (m_reshapeType == TYPE_V1) {
        auto* filter = new FaceReshapeFilter();
        attachProtocol(filter);
        filter->attachContext(m_context);
        forceInitProtocol();
        if (m_intensityPending) {
            filter->setIntensity(m_eyeIntensity);
            m_intensityPending = false;
        } else {
            filter->setIntensity(1.0f);
        }
        setFeatureEnable(1);
    } else {
        if (!m_reshapeType.empty()) VQE_LOGW("FaceReshapeFeature: reshape type %s is unknown", m_reshapeType.c_str());
        if (m_protocol) {
            resetProtocol();
            setFeatureEnable(0);
        }
    }
    m_rebuildPending = false;
    pointHookClonesAtFilter();
    return RES_READY | RES_CHANGED;
}

VQEProtocol* FaceReshapeFeature::getRenderProtocol() { return m_protocol.get(); }

void FaceReshapeFeature::fillV3Params(float eye, float cheek) {
    auto* filter = dynamic_cast<FaceDistortionV3FilterInterface*>(m_protocol.get());
    if (!filter) return;
    Lmfiveorgan_st* adjust = filter->getParamAdjust();
    if (!adjust) return;
    adjust->data()[0] = eye;
    adjust->data()[9] = cheek;
    for (const auto& entry : m_partIntensities) {
        const int position = v3Position(entry.first);
        if (position >= 0) adjust->data()[position] = entry.second;
    }
}

void FaceReshapeFeature::applyEnabledBit(bool allZero) {
    if (allZero)
        setFeatureStatus(VQE_FEATURE_STATUS_ENABLED, false);
    else if (getFeatureStatus() != VQE_FEATURE_STATUS_ENABLED)
        setFeatureStatus(VQE_FEATURE_STATUS_ENABLED, true);
}

int FaceReshapeFeature::setIntensity(const float& value) { return setIntensity(value, value); }

int FaceReshapeFeature::setIntensity(float eye, float cheek) {
    eye = clamp01(eye);
    cheek = clamp01(cheek);
    m_intensityPending = true;
    m_eyeIntensity = eye;
    m_cheekIntensity = cheek;
    std::string type;
    {
        std::lock_guard<std::recursive_mutex> lock(m_reshapeLock);
        type = m_reshapeType;
    }
    if (type != TYPE_V3) applyEnabledBit(isZero(eye) && isZero(cheek));
    // A hook clone draws through its source's filter.
    if (isHookClone()) return 0;
    for (VQEBaseFeature* clone : m_clones) {
        auto* reshape = dynamic_cast<FaceReshapeFeature*>(clone);
        if (reshape && reshape->isHookClone()) reshape->setIntensity(eye, cheek);
    }
    if (!m_protocol) return 0;
    if (type == TYPE_V2) {
        if (auto* filter = dynamic_cast<FaceDistortionFilter*>(m_protocol.get())) filter->setIntensity(eye, cheek);
    } else if (type == TYPE_V1) {
        if (auto* filter = dynamic_cast<FaceReshapeFilter*>(m_protocol.get())) filter->setIntensity(eye);
    } else if (type == TYPE_V3) {
        if (auto* filter = dynamic_cast<FaceDistortionV3FilterInterface*>(m_protocol.get())) {
            fillV3Params(eye, cheek);
            applyEnabledBit(filter->allIsZero());
        }
    }
    return 0;
}

int FaceReshapeFeature::setIntensity(int type, float value) {
    value = clamp01(value);
    switch (type) {
        case 5: return setIntensity(m_eyeIntensity, value);
        case 4: return setIntensity(value, m_cheekIntensity);
        case 3:
            for (auto& entry : m_partIntensities) entry.second = value;
            return setIntensity(value, value);
        default:
            m_partIntensities[type] = value;
            return setIntensity(m_eyeIntensity, m_cheekIntensity);
    }
}

float FaceReshapeFeature::getPartIntensity(int code) const {
    const auto it = m_partIntensities.find(code);
    return it == m_partIntensities.end() ? 0.f : it->second;
}

VqeRequirement FaceReshapeFeature::getRequirement() {
    VqeRequirement need;
    need.setAlgorithm(kFaceDetectBit);
    return need;
}

void FaceReshapeFeature::setFeatureEnable(int value) { m_featureEnable = value; }
int FaceReshapeFeature::getFeatureEnable() { return m_featureEnable; }

VQEBaseFeature* FaceReshapeFeature::clone(const std::string& relativePath, bool keepProtocol) {
    VQEBaseFeature* made = VQEBaseFeature::clone(relativePath, keepProtocol);
    auto* reshape = dynamic_cast<FaceReshapeFeature*>(made);
    if (!reshape || reshape == this) return made;
    std::lock_guard<std::recursive_mutex> lock(m_reshapeLock);
    std::lock_guard<std::recursive_mutex> cloneLock(reshape->m_reshapeLock);
    reshape->m_reshapeType = m_reshapeType;
    reshape->m_resourcePath = m_resourcePath;
    reshape->m_folder = m_folder;
    reshape->m_rebuildPending = m_rebuildPending;
    reshape->m_intensityPending = m_intensityPending;
    reshape->m_eyeIntensity = m_eyeIntensity;
    reshape->m_cheekIntensity = m_cheekIntensity;
    reshape->m_featureEnable = m_featureEnable;
    return made;
}

std::string FaceReshapeFeature::getReshapeType() {
    std::lock_guard<std::recursive_mutex> lock(m_reshapeLock);
    return m_reshapeType;
}

std::string FaceReshapeFeature::getResourcePath() {
    std::lock_guard<std::recursive_mutex> lock(m_reshapeLock);
    return m_resourcePath;
}

bool FaceReshapeFeature::rebuildPending() {
    std::lock_guard<std::recursive_mutex> lock(m_reshapeLock);
    return m_rebuildPending;
}

}  // namespace VQE
