#pragma once
// The second-generation 2D sticker feature ("2DStickerV2"): sticker parts
// anchored to cat faces, drawn by its Sticker2DV2Filter; it asks for cat-face
// detection only.

#include "effect/base/VQEBaseFeature.h"

namespace VQE {

class Sticker2DV2Feature : public VQEBaseFeature {
public:
    static constexpr const char* FEATURE_TYPE = "2DStickerV2";
    // Requirement bit of cat-face detection.
    static constexpr int CAT_FACE_REQUIREMENT_BIT = 7;

    Sticker2DV2Feature();
    ~Sticker2DV2Feature() override;

    const char* getClassName() const override { return "Sticker2DV2Feature"; }

    static void registerFeature();

    int initWithConfig(const cJSON*) override { return 1; }
    VQEProtocol* getRenderProtocol() override { return m_protocol.get(); }
    VqeRequirement getRequirement() override;
};

}  // namespace VQE
