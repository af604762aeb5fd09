#pragma once
// The teeth part ("teeth"): while the mouth is open, the frame inside the
// teeth mask is recoloured through a 64 x 64 colour cube; while it is closed
// the frame passes unchanged.  Faces are drawn one by one; the makeup filter
// swaps after it.

#include "effect/Features/FaceMakeupV2/filter/MakeupMeshPartFilter.h"

namespace VQE {

class FaceTeethV2Filter : public MakeupMeshPartFilter {
public:
    FaceTeethV2Filter();

    bool initialize(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                    FaceBaseV2Param* face) override;
    bool draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, const FaceList& faces,
              int faceCount, BufferedTextureV2* buffer) override;
    bool draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, FaceBaseV2Param* face,
              BufferedTextureV2* buffer, int faceIndex) override;

private:
    // Both images must be there; the part stays undrawn otherwise.
    VRC::SharePtr<VRC::Texture> m_lookup;
    VRC::SharePtr<VRC::Texture> m_mask;
};

}  // namespace VQE
