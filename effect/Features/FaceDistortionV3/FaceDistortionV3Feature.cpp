#include "effect/Features/FaceDistortionV3/FaceDistortionV3Feature.h"

#include "effect/Features/FaceDistortionV3/FaceDistortionV3Filter.h"
#include "effect/Features/FaceDistortionV3/parser/FaceDistortionV3Parser.h"
#include "effect/effect_framework/protocol/VQEFilterFactory.h"
#include "effect/effect_framework/protocol/VQEProtocol.h"
#include "foundation/log/VQELog.h"

namespace VQE {

FaceDistortionV3Feature::FaceDistortionV3Feature() { m_type = FEATURE_TYPE; }

FaceDistortionV3Feature::~FaceDistortionV3Feature() = default;

void FaceDistortionV3Feature::registerFeature() {
    FaceDistortionV3Parser::registerParser();
    VQEFilterFactory::registerFilter(FaceDistortionV3Filter::TYPE_NAME,
                                     []() -> VQEFilter* { return new FaceDistortionV3Filter(); });
}

FaceDistortionV3FilterInterface* FaceDistortionV3Feature::filterInterface() {
    return dynamic_cast<FaceDistortionV3FilterInterface*>(m_protocol.get());
}

int FaceDistortionV3Feature::setIntensity(const float& value) { return setIntensity("DISTORTION_V3_ALL", value); }

void FaceDistortionV3Feature::logExcluded(const std::string& key, float value) {
    VQE_LOGD("%s [%s %d] %s %d: Composer: feature is excluded, paramName %s, paramValue %f", "VQE",
             "FaceDistortionV3Feature", 116, "setIntensity", 116, key.c_str(), static_cast<double>(value));
}

int FaceDistortionV3Feature::_setIntensity(const std::string& key, float value) {
    FaceDistortionV3FilterInterface* filter = filterInterface();
    if (!filter) return -1;
    filter->setIntensity(key, value);
    if (filter->allIsZero())
        setFeatureStatus(VQE_FEATURE_STATUS_ENABLED, false);
    else if (getFeatureStatus() != VQE_FEATURE_STATUS_ENABLED)
        setFeatureStatus(VQE_FEATURE_STATUS_ENABLED, true);
    return 0;
}

int FaceDistortionV3Feature::getIntensity(const std::string& key, float& value) {
    FaceDistortionV3FilterInterface* filter = filterInterface();
    return filter ? filter->getIntensity(key, value) : -1;
}

}  // namespace VQE
