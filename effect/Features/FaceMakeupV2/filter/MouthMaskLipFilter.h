#pragma once
// Lip parts drawn over the face's lip mesh through the detector's mouth mask
// ("lips_seg", "lips_v2").  They differ only in their program and in what
// updateTexture binds; the mesh draw and the intensity and exclusion keys
// ("<prefix><zPosition>") are shared here.

#include <vector>

#include "effect/Features/FaceMakeupV2/filter/MakeupBaseV2Filter.h"
#include "render_core/core/Mat4.h"

namespace VQE {

class MouthMaskLipFilter : public MakeupBaseV2Filter {
public:
    bool draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, FaceBaseV2Param* face,
              BufferedTextureV2* buffer, int faceIndex) override;
    using MakeupBaseV2Filter::draw;
    bool getIntensityIsZeroFlag(int zPosition, int faceCount) override;
    bool checkExclusiveFlag(int zPosition) override;

    const VRC::Mat4& getStMatrix() const { return m_stMatrix; }

protected:
    explicit MouthMaskLipFilter(const char* keyPrefix) : m_keyPrefix(keyPrefix) {}

    const char* m_keyPrefix;
    VRC::Mat4 m_mvpMatrix;
    VRC::Mat4 m_stMatrix;
    VRC::SharePtr<VRC::Texture> m_maskTexture;
    std::vector<float> m_opacity;
};

}  // namespace VQE
