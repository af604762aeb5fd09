#include "effect/Features/FaceDistortionPomel/FaceDistortionPomelFeature.h"

#include "effect/Features/FaceDistortionPomel/FaceDistortionPomelFilter.h"
#include "effect/Features/FaceDistortionPomel/parser/FaceDistortionPomelParser.h"
#include "effect/effect_framework/protocol/VQEFilterFactory.h"
#include "effect/effect_framework/protocol/VQEProtocol.h"
#include "foundation/log/VQELog.h"

namespace VQE {

namespace {

const char* const kOrganKeys[FaceDistortionPomelFilter::kOrganCount] = {
    "DISTORTION_POMEL_ZOOM_EYE",         "DISTORTION_POMEL_FAR_EYE",       "DISTORTION_POMEL_ROTATE_EYE",
    "DISTORTION_POMEL_MOVE_EYE",         "DISTORTION_POMEL_ZOOM_NOSE",     "DISTORTION_POMEL_MOVE_NOSE",
    "DISTORTION_POMEL_ZOOM_MOUTH",       "DISTORTION_POMEL_MOVE_MOUTH",    "DISTORTION_POMEL_MOVE_CHIN",
    "DISTORTION_POMEL_ZOOM_FOREHEAD",    "DISTORTION_POMEL_ZOOM_FACE",     "DISTORTION_POMEL_CUT_FACE",
    "DISTORTION_POMEL_ZOOM_CHEEK_BONE",  "DISTORTION_POMEL_ZOOM_JAW_BONE", "DISTORTION_POMEL_DRAG_LIPS",
    "DISTORTION_POMEL_CORNER_EYE",       "DISTORTION_POMEL_SMALL_FACE",    "DISTORTION_POMEL_LIP_ENHANCE",
    "DISTORTION_POMEL_POINTY_CHIN",      "DISTORTION_POMEL_SHRINK_CHIN",   "DISTORTION_POMEL_ROUND_EYE"};

}  // namespace

FaceDistortionPomelFeature::FaceDistortionPomelFeature() { m_type = FEATURE_TYPE; }

FaceDistortionPomelFeature::~FaceDistortionPomelFeature() = default;

void FaceDistortionPomelFeature::registerFeature() {
    FaceDistortionPomelParser::registerParser();
    VQEFilterFactory::registerFilter(FaceDistortionPomelFilter::TYPE_NAME,
                                     []() -> VQEFilter* { return new FaceDistortionPomelFilter(); });
}

int FaceDistortionPomelFeature::organIndex(const std::string& key) {
    for (int i = 0; i < FaceDistortionPomelFilter::kOrganCount; ++i)
        if (key == kOrganKeys[i]) return i;
    return -1;
}

FaceDistortionPomelFilter* FaceDistortionPomelFeature::filter() {
    return dynamic_cast<FaceDistortionPomelFilter*>(m_protocol.get());
}

int FaceDistortionPomelFeature::setIntensity(const float& value) { return setIntensity(ALL_KEY, value); }

int FaceDistortionPomelFeature::_setIntensity(const std::string& key, float value) {
    FaceDistortionPomelFilter* f = filter();
    if (!f) return -1;
    if (key == ALL_KEY) {
        f->setAdjustAllIntensity(value);
    } else if (key == FACE_ID_KEY) {
        f->setCurrentFaceID(static_cast<int>(value));
    } else {
        const int i = organIndex(key);
        if (i >= 0) f->organValues()[i] = value;
    }
    if (f->allIsZero())
        setFeatureStatus(VQE_FEATURE_STATUS_ENABLED, false);
    else if (getFeatureStatus() != VQE_FEATURE_STATUS_ENABLED)
        setFeatureStatus(VQE_FEATURE_STATUS_ENABLED, true);
    return 0;
}

int FaceDistortionPomelFeature::getIntensity(const std::string& key, float& value) {
    FaceDistortionPomelFilter* f = filter();
    if (!f) return -1;
    if (key == FACE_ID_KEY) {
        value = static_cast<float>(f->getCurrentFaceId());
        return 0;
    }
    const int i = organIndex(key);
    if (i < 0) return -1;
    value = f->organValues()[i];
    return 0;
}

}  // namespace VQE
