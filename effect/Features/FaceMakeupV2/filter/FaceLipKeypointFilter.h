#pragma once
// Lip colour through a 64 x 64 lookup table, confined by the package's lip
// mask image laid on the face mesh: green is the lip area of an open mouth,
// red of a closed one.  "lips_keypoint" draws the face mesh into the buffer's
// output; the makeup filter swaps afterwards.

#include "effect/Features/FaceMakeupV2/filter/LipPartFilter.h"

namespace VQE {

class FaceLipKeypointFilter : public LipPartFilter {
public:
    FaceLipKeypointFilter();

    bool initialize(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                    FaceBaseV2Param* face) override;
    bool draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, FaceBaseV2Param* face,
              BufferedTextureV2* buffer, int faceIndex) override;
    using MakeupBaseV2Filter::draw;

private:
    VRC::SharePtr<VRC::Texture> m_lutTexture;
    VRC::SharePtr<VRC::Texture> m_maskTexture;
};

}  // namespace VQE
