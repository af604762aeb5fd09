#pragma once
// "lips_seg": lip colour through a 64 x 64 lookup table inside the lip mask
// the detector delivers with each face (drawn through its warp).  A face
// without a mouth mask is skipped.

#include <vector>

#include "effect/Features/FaceMakeupV2/filter/MakeupBaseV2Filter.h"
#include "render_core/core/Mat4.h"

namespace VQE {

class FaceLipSegmentFilter : public MakeupBaseV2Filter {
public:
    FaceLipSegmentFilter();

    bool initialize(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                    FaceBaseV2Param* face) override;
    bool draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, FaceBaseV2Param* face,
              BufferedTextureV2* buffer, int faceIndex) override;
    using MakeupBaseV2Filter::draw;
    bool updateTexture(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                       FaceBaseV2Param* face) override;
    bool getIntensityIsZeroFlag(int zPosition, int faceCount) override;
    bool checkExclusiveFlag(int zPosition) override;

    const VRC::Mat4& getStMatrix() const { return m_stMatrix; }
    VRC::Texture* getMaskTexture() const { return m_maskTexture.get(); }

private:
    VRC::Mat4 m_mvpMatrix;
    VRC::Mat4 m_stMatrix;
    VRC::SharePtr<VRC::Texture> m_lutTexture;
    VRC::SharePtr<VRC::Texture> m_maskTexture;
    std::vector<float> m_opacity;
};

}  // namespace VQE
