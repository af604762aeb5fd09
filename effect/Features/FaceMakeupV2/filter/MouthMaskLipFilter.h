#pragma once
// Lip parts drawn over the face's lip mesh through the detector's mouth mask
// ("lips_seg", "lips_v2").  They differ only in their program and in what
// updateTexture binds; the mesh draw is shared here.

#include "effect/Features/FaceMakeupV2/filter/LipPartFilter.h"

namespace VQE {

class MouthMaskLipFilter : public LipPartFilter {
public:
    bool draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, FaceBaseV2Param* face,
              BufferedTextureV2* buffer, int faceIndex) override;
    using MakeupBaseV2Filter::draw;

protected:
    // The mask window's matrix is the identity until the first mask places it.
    explicit MouthMaskLipFilter(const char* keyPrefix) : LipPartFilter(keyPrefix) { m_stMatrix = VRC::Mat4::IDENTITY; }

    // The pipeline into "makeupv2_mask_target", uMVPMatrix from the face,
    // uSTMatrix as it stands and the triangles; the end of initialize.
    bool finishMaskInit(const FaceBaseV2Param& face, const FaceBaseV2Param::Indices* indices);

    VRC::SharePtr<VRC::Texture> m_maskTexture;
};

}  // namespace VQE
