#pragma once
// "FaceInset": cuts face regions out of the frame into textures that other
// features of the effect read from the render cache.  Configured only from
// the package (content.json and its inset file).

#include "effect/base/VQEBaseFeature.h"

namespace VQE {

class FaceInsetFeature : public VQEBaseFeature {
public:
    static constexpr const char* FEATURE_TYPE = "FaceInset";

    FaceInsetFeature();

    const char* getClassName() const override { return "FaceInsetFeature"; }
    // Registers the parser and the filter creator.
    static void registerFeature();

    int initWithConfig(const cJSON*) override { return -1; }
    VQEProtocol* getRenderProtocol() override { return m_protocol.get(); }
    // Forwarded to the filter; -8 without one.
    int setIntensity(const float& value) override;
};

}  // namespace VQE
