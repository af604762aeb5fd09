#include "effect/Features/FaceDistortion/FaceDistortionFeature.h"

#include <initializer_list>
#include <vector>

#include "effect/Features/FaceDistortion/CatFaceDistortionFilter.h"
#include "effect/Features/FaceDistortion/FaceDistortionFilter.h"
#include "effect/Features/FaceDistortion/FaceMorphFilter.h"
#include "effect/Features/FaceDistortion/parser/FaceDistortionParser.h"
#include "effect/effect_framework/protocol/VQEFilterFactory.h"
#include "foundation/log/VQELog.h"

namespace VQE {

namespace {

constexpr const char* kAll = "FaceDistortionAll";

struct NamedParts {
    const char* name;
    std::vector<vqe_face_part> parts;  // the first is the one read back
};

const std::vector<NamedParts>& namedParts() {
    static const std::vector<NamedParts> table = {
        {"FaceDistortionEyeIntensity", {VQE_FACE_PART_LEFT_EYE, VQE_FACE_PART_RIGHT_EYE}},
        {"FaceDistortionCheekIntensity", {VQE_FACE_PART_LEFT_CHEEK, VQE_FACE_PART_RIGHT_CHEEK, VQE_FACE_PART_JAW}},
        {"FaceDistortionBrowIntensity", {VQE_FACE_PART_LEFT_BROW, VQE_FACE_PART_RIGHT_BROW}},
        {"FaceDistortionMouthIntensity", {VQE_FACE_PART_MOUTH}},
        {"FaceDistortionNoseIntensity", {VQE_FACE_PART_NOSE}},
        {"FaceDistortionJawIntensity", {VQE_FACE_PART_JAW}},
        {"FaceDistortionLeftEyeIntensity", {VQE_FACE_PART_LEFT_EYE}},
        {"FaceDistortionRightEyeIntensity", {VQE_FACE_PART_RIGHT_EYE}},
        {"FaceDistortionLeftCheekIntensity", {VQE_FACE_PART_LEFT_CHEEK}},
        {"FaceDistortionRightCheekIntensity", {VQE_FACE_PART_RIGHT_CHEEK}},
        {"FaceDistortionLeftBrowIntensity", {VQE_FACE_PART_LEFT_BROW}},
        {"FaceDistortionRightBrowIntensity", {VQE_FACE_PART_RIGHT_BROW}},
    };
    return table;
}

const NamedParts* findParts(const std::string& name) {
    for (const NamedParts& entry : namedParts())
        if (name == entry.name) return &entry;
    return nullptr;
}

}  // namespace

FaceDistortionFeature::FaceDistortionFeature() { m_type = FEATURE_TYPE; }

FaceDistortionFeature::~FaceDistortionFeature() = default;

void FaceDistortionFeature::registerFeature() {
    FaceDistortionParser::registerParser();
    VQEFilterFactory::registerFilter(FaceDistortionFilter::TYPE_NAME,
                                     []() -> VQEFilter* { return new FaceDistortionFilter(); });
    VQEFilterFactory::registerFilter(FaceMorphFilter::TYPE_NAME, []() -> VQEFilter* { return new FaceMorphFilter(); });
    VQEFilterFactory::registerFilter(CatFaceDistortionFilter::TYPE_NAME,
                                     []() -> VQEFilter* { return new CatFaceDistortionFilter(); });
}

FaceDistortionFilter* FaceDistortionFeature::distortionFilter() {
    return dynamic_cast<FaceDistortionFilter*>(m_protocol.get());
}

int FaceDistortionFeature::setIntensity(const std::string& name, float value) {
    m_intensities[name] = value;
    if (getExclusive(name)) {
        VQE_LOGD("%s %d: Composer: feature is excluded, paramName %s, paramValue %f", "setIntensity", __LINE__,
                 name.c_str(), static_cast<double>(value));
        return 0;
    }
    return applyIntensity(name, value);
}

int FaceDistortionFeature::applyIntensity(const std::string& name, float value) {
    FaceDistortionFilter* filter = distortionFilter();
    if (!filter) return -1;
    if (name == kAll) {
        filter->setTransitionIntensity(value);
    } else if (const NamedParts* entry = findParts(name)) {
        for (vqe_face_part part : entry->parts) filter->setIntensity(part, value);
    }
    return 0;
}

int FaceDistortionFeature::getIntensity(const std::string& name, float& value) {
    FaceDistortionFilter* filter = distortionFilter();
    const NamedParts* entry = findParts(name);
    if (!filter || !entry) return -1;
    value = filter->getPartIntensity(entry->parts.front());
    return 0;
}

void FaceDistortionFeature::setExclusive(const std::string& name, bool excluded) {
    VQEBaseFeature::setExclusive(name, excluded);
    if (excluded) {
        applyIntensity(name, 0.f);
        return;
    }
    const auto it = m_intensities.find(name);
    if (it != m_intensities.end()) applyIntensity(name, it->second);
}

void FaceDistortionFeature::clearExclusive() {
    if (m_protocol) {
        const std::map<std::string, bool> exclusive = m_protocol->getExclusiveMap();
        for (const auto& entry : exclusive) {
            if (!entry.second) continue;
            const auto it = m_intensities.find(entry.first);
            if (it != m_intensities.end()) applyIntensity(entry.first, it->second);
        }
    }
    VQEBaseFeature::clearExclusive();
}

}  // namespace VQE
