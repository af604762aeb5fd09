#pragma once
// Lip colour through a 64 x 64 lookup table, confined by the package's lip
// mask image laid on the face mesh: green is the lip area of an open mouth,
// red of a closed one.  "lips_keypoint" draws the face mesh into the buffer's
// output; the makeup filter swaps afterwards.

#include <vector>

#include "effect/Features/FaceMakeupV2/filter/MakeupBaseV2Filter.h"
#include "render_core/core/Mat4.h"
#include "render_core/core/Vec2.h"

namespace VQE {

class FaceLipKeypointFilter : public MakeupBaseV2Filter {
public:
    FaceLipKeypointFilter();

    bool initialize(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                    FaceBaseV2Param* face) override;
    bool draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, FaceBaseV2Param* face,
              BufferedTextureV2* buffer, int faceIndex) override;
    using MakeupBaseV2Filter::draw;
    bool getIntensityIsZeroFlag(int zPosition, int faceCount) override;
    bool checkExclusiveFlag(int zPosition) override;

    const VRC::Mat4& getMvpMatrix() const { return m_mvpMatrix; }
    const VRC::Mat4& getStMatrix() const { return m_stMatrix; }

private:
    VRC::Mat4 m_mvpMatrix;
    VRC::Mat4 m_stMatrix;
    VRC::SharePtr<VRC::Texture> m_lutTexture;
    VRC::SharePtr<VRC::Texture> m_maskTexture;
    std::vector<float> m_opacity;
};

}  // namespace VQE
