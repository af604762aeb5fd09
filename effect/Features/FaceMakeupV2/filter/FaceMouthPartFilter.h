#pragma once
// The mouth part ("mouth_part"): a material over the face mesh that follows
// the mouth, one while it is open and another while it is closed, each an
// image or a sequence.  Faces are drawn one by one from the same input into
// the output; the makeup filter swaps after it.

#include "effect/Features/FaceMakeupV2/filter/MakeupMeshPartFilter.h"

namespace VQE {

class FaceMouthPartFilter : public MakeupMeshPartFilter {
public:
    FaceMouthPartFilter();

    bool initialize(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                    FaceBaseV2Param* face) override;
    bool draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, const FaceList& faces,
              int faceCount, BufferedTextureV2* buffer) override;
    bool draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, FaceBaseV2Param* face,
              BufferedTextureV2* buffer, int faceIndex) override;
    // Picks the open or closed material for the face; false when it is empty.
    bool updateTexture(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                       FaceBaseV2Param* face) override;
    std::string getBlendFuncString(EffectBlendMode mode) const;

    VRC::Texture* openMaterial() const { return m_openMaterial.get(); }
    VRC::Texture* closedMaterial() const { return m_closedMaterial.get(); }

private:
    VRC::SharePtr<VRC::Texture> m_openMaterial;
    VRC::SharePtr<VRC::Texture> m_closedMaterial;
};

}  // namespace VQE
