#pragma once
// "BigMouth": enlarges the mouth of the first face. A package chains the
// pick filter ("BigMouthPick", the soft mouth mask) and the emplace filter
// ("BigMouthEmplace", the scaled mouth pasted through that mask).
// Configured only from the package file.

#include "effect/base/VQEBaseFeature.h"

namespace VQE {

class BigMouthFeature : public VQEBaseFeature {
public:
    static constexpr const char* FEATURE_TYPE = "BigMouth";

    BigMouthFeature() { m_type = FEATURE_TYPE; }

    const char* getClassName() const override { return "BigMouthFeature"; }
    // Registers the parser and both filter creators.
    static void registerFeature();

    int initWithConfig(const cJSON*) override { return -1; }
    VQEProtocol* getRenderProtocol() override { return m_protocol.get(); }
};

}  // namespace VQE
