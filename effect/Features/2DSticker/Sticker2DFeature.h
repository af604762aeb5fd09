#pragma once
// The first-generation 2D sticker feature ("2DSticker"): parts of a sticker
// configuration drawn over the frame by its Sticker2DFilter.

#include "effect/base/VQEBaseFeature.h"

namespace VQE {

class Sticker2DFeature : public VQEBaseFeature {
public:
    static constexpr const char* FEATURE_TYPE = "2DSticker";

    Sticker2DFeature();
    ~Sticker2DFeature() override;

    const char* getClassName() const override { return "Sticker2DFeature"; }

    // The filter and configuration parser under "2DSticker".
    static void registerFeature();

    int initWithConfig(const cJSON*) override { return 1; }
    VQEProtocol* getRenderProtocol() override { return m_protocol.get(); }
};

}  // namespace VQE
