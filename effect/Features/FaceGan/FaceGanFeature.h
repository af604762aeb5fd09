#pragma once
// "FaceGan": pastes the eye crops that the eye generator edited back into
// the frame.  Configured only from the package file.

#include "effect/base/VQEBaseFeature.h"

namespace VQE {

class FaceGanFeature : public VQEBaseFeature {
public:
    static constexpr const char* FEATURE_TYPE = "FaceGan";

    FaceGanFeature() { m_type = FEATURE_TYPE; }

    const char* getClassName() const override { return "FaceGanFeature"; }
    // Registers the parser and the filter creator.
    static void registerFeature();

    int initWithConfig(const cJSON*) override { return -1; }
    VQEProtocol* getRenderProtocol() override { return m_protocol.get(); }
    // Nothing to scale: 0 while the feature has its filter, else -1.
    int setIntensity(const float& value) override;
    using VQEBaseFeature::setIntensity;
};

}  // namespace VQE
