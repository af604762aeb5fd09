#pragma once
// "FacePartBeauty": turns the face-part beauty scores and the two-face
// similarity of each frame into events for the effect's scripts; the picture
// passes unchanged.  Configured only from the package file.

#include "effect/base/VQEBaseFeature.h"

namespace VQE {

class FacePartBeautyFeature : public VQEBaseFeature {
public:
    static constexpr const char* FEATURE_TYPE = "FacePartBeauty";

    FacePartBeautyFeature() { m_type = FEATURE_TYPE; }

    const char* getClassName() const override { return "FacePartBeautyFeature"; }
    // Registers the parser and the filter creator.
    static void registerFeature();

    int initWithConfig(const cJSON*) override { return -1; }
    VQEProtocol* getRenderProtocol() override { return m_protocol.get(); }
    // Nothing to scale: 0 while the feature has its filter, else -1.
    int setIntensity(const float& value) override;
    using VQEBaseFeature::setIntensity;
};

}  // namespace VQE
