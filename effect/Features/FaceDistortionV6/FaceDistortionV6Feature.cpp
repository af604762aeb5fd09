#include "effect/Features/FaceDistortionV6/FaceDistortionV6Feature.h"

#include "effect/Features/FaceDistortionV6/FaceDistortionV6Filter.h"
#include "effect/Features/FaceDistortionV6/parser/FaceDistortionV6Parser.h"
#include "effect/effect_framework/protocol/VQEFilterFactory.h"
#include "effect/effect_framework/protocol/VQEProtocol.h"
#include "foundation/log/VQELog.h"

namespace VQE {

FaceDistortionV6Feature::FaceDistortionV6Feature() { m_type = FEATURE_TYPE; }

FaceDistortionV6Feature::~FaceDistortionV6Feature() = default;

void FaceDistortionV6Feature::registerFeature() {
    FaceDistortionV6Parser::registerParser();
    VQEFilterFactory::registerFilter(FaceDistortionV6Filter::TYPE_NAME,
                                     []() -> VQEFilter* { return new FaceDistortionV6Filter(); });
}

FaceDistortionV6FilterInterface* FaceDistortionV6Feature::filterInterface() {
    return dynamic_cast<FaceDistortionV6FilterInterface*>(m_protocol.get());
}

int FaceDistortionV6Feature::setIntensity(const float& value) { return setIntensity("DISTORTION_V6_ALL", value); }

int FaceDistortionV6Feature::_setIntensity(const std::string& key, float value) {
    FaceDistortionV6FilterInterface* filter = filterInterface();
    if (!filter) return -1;
    filter->setIntensity(key, value);
    return 0;
}

int FaceDistortionV6Feature::getIntensity(const std::string& key, float& value) {
    FaceDistortionV6FilterInterface* filter = filterInterface();
    return filter ? filter->getIntensity(key, value) : -1;
}

}  // namespace VQE
