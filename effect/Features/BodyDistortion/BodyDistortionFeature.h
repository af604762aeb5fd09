#pragma once
// The body distortion feature ("BodyDistortion"): body box narrowing, leg
// stretching and whole-body slimming, each a filter that follows the first
// body of the skeleton result.  Named strengths reach only the whole-body
// slimming filter.

#include <string>

#include "effect/base/VQEBaseFeature.h"

namespace VQE {

class BodyDistortionFeature : public VQEBaseFeature {
public:
    static constexpr const char* FEATURE_TYPE = "BodyDistortion";

    BodyDistortionFeature();
    ~BodyDistortionFeature() override;

    const char* getClassName() const override { return "BodyDistortionFeature"; }

    // Registers the parser and the filter creators; returns 1.
    static int registerFeature();

    int initWithConfig(const cJSON*) override { return 1; }
    VQEProtocol* getRenderProtocol() override { return m_protocol.get(); }
    // The filter's requirement, or the skeleton bit alone before there is one.
    VqeRequirement getRequirement() override;
    // -1 without a body filter; otherwise the filter's answer.
    int getDetected();
    int getDetectedArea();
    int getCount();
    // -1 unless the filter is a whole-body slimming filter; 0 otherwise, also for unknown names.
    int setIntensity(const std::string& key, float value) override;
    using VQEBaseFeature::setIntensity;
};

}  // namespace VQE
