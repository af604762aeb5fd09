#pragma once
// "HairColor": recolours the hair inside the frame's hair mask with the
// package's fill.  Configured only from the package file.

#include "effect/base/VQEBaseFeature.h"

namespace VQE {

class HairColorFeature : public VQEBaseFeature {
public:
    static constexpr const char* FEATURE_TYPE = "HairColor";

    HairColorFeature() { m_type = FEATURE_TYPE; }

    const char* getClassName() const override { return "HairColorFeature"; }
    // Registers the parser and the filter creator.
    static void registerFeature();

    int initWithConfig(const cJSON*) override { return -1; }
    VQEProtocol* getRenderProtocol() override { return m_protocol.get(); }
};

}  // namespace VQE
