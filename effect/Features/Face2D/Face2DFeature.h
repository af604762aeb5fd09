#pragma once
// The 2D face feature ("Face2D"): picked faces pasted into an animated 2D
// scene by its Face2DFilter.

#include <cstdint>

#include "effect/base/VQEBaseFeature.h"

namespace VQE {

class Face2DFeature : public VQEBaseFeature {
public:
    static constexpr const char* FEATURE_TYPE = "Face2D";

    Face2DFeature();
    ~Face2DFeature() override;

    const char* getClassName() const override { return "Face2DFeature"; }

    static void registerFeature();

    int initWithConfig(const cJSON*) override { return 1; }
    VQEProtocol* getRenderProtocol() override { return m_protocol.get(); }
    // The faces the filter needs picked; 0 without a 2D face filter.
    int32_t getFacePickNum();
};

}  // namespace VQE
