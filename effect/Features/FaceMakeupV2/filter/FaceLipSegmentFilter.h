#pragma once
// "lips_seg": lip colour through a 64 x 64 lookup table inside the lip mask
// the detector delivers with each face (drawn through its warp).  A face
// without a mouth mask is skipped.

#include <vector>

#include "effect/Features/FaceMakeupV2/filter/MouthMaskLipFilter.h"
#include "render_core/core/Mat4.h"

namespace VQE {

class FaceLipSegmentFilter : public MouthMaskLipFilter {
public:
    FaceLipSegmentFilter();

    bool initialize(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                    FaceBaseV2Param* face) override;
    bool updateTexture(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                       FaceBaseV2Param* face) override;

    VRC::Texture* getMaskTexture() const { return m_maskTexture.get(); }

private:
    VRC::SharePtr<VRC::Texture> m_lutTexture;
};

}  // namespace VQE
