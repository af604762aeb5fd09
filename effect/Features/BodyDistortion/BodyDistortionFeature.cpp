#include "effect/Features/BodyDistortion/BodyDistortionFeature.h"

#include "effect/Features/BodyDistortion/AllSlimFilter.h"
#include "effect/Features/BodyDistortion/BodyDistortionFilter.h"
#include "effect/Features/BodyDistortion/LegDistortionFilter.h"
#include "effect/Features/BodyDistortion/parser/BodyDistortionParser.h"
#include "effect/base/RequirementKeys.h"
#include "effect/effect_framework/protocol/VQEFilterFactory.h"
#include "effect/effect_framework/protocol/VQEProtocol.h"
#include "foundation/log/VQELog.h"

namespace VQE {

namespace {

BaseBodyDistortion* bodyFilter(VQEProtocol* protocol) { return dynamic_cast<BaseBodyDistortion*>(protocol); }

}  // namespace

BodyDistortionFeature::BodyDistortionFeature() { m_type = FEATURE_TYPE; }

BodyDistortionFeature::~BodyDistortionFeature() = default;

int BodyDistortionFeature::registerFeature() {
    BodyDistortionParser::registerParser();
    VQEFilterFactory::registerFilter("LegDistortionCommon", []() -> VQEFilter* { return new LegDistortionFilter(); });
    VQEFilterFactory::registerFilter("BodyDistortionCommon",
                                     []() -> VQEFilter* { return new BodyDistortionFilter(); });
    VQEFilterFactory::registerFilter("AllSlimCommon", []() -> VQEFilter* { return new AllSlimFilter(); });
    return 1;
}

VqeRequirement BodyDistortionFeature::getRequirement() {
    if (m_protocol) return VQEBaseFeature::getRequirement();
    VqeRequirement requirement;
    requirementOfKey("skeletonDetect", requirement);
    return requirement;
}

int BodyDistortionFeature::getDetected() {
    BaseBodyDistortion* filter = bodyFilter(m_protocol.get());
    return filter ? filter->getDetected() : -1;
}

int BodyDistortionFeature::getDetectedArea() {
    BaseBodyDistortion* filter = bodyFilter(m_protocol.get());
    return filter ? filter->getDetectedArea() : -1;
}

int BodyDistortionFeature::getCount() {
    BaseBodyDistortion* filter = bodyFilter(m_protocol.get());
    return filter ? filter->getCount() : -1;
}

int BodyDistortionFeature::setIntensity(const std::string& key, float value) {
    BaseBodyDistortion* filter = bodyFilter(m_protocol.get());
    beautify_of_body_st* body = filter ? filter->getBeatifyBodyParam() : nullptr;
    if (!body) return -1;
    applyBodyIntensity(*body, key, value);
    return 0;
}

}  // namespace VQE
