#pragma once
// The makeup blend layer ("makeup_blend"): a grey mask laid on the faces
// decides per pixel how much of the makeup drawn before it stays (mask 1)
// and where the frame as it entered the chain comes back (mask 0).  It adds
// no colour and writes every pixel of the output: a full-frame quad first,
// then the face meshes, so inside a face the mask decides and elsewhere the
// mask value at the quad's material coordinate.

#include "effect/Features/FaceMakeupV2/filter/MakeupMeshPartFilter.h"

namespace VQE {

class FaceMakeupBlendFilter : public MakeupMeshPartFilter {
public:
    FaceMakeupBlendFilter();

    bool initialize(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                    FaceBaseV2Param* face) override;
    bool draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, const FaceList& faces,
              int faceCount, BufferedTextureV2* buffer) override;
    bool draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, FaceBaseV2Param* face,
              BufferedTextureV2* buffer, int faceIndex) override;

private:
    // Binds the made-up image and the chain's input; false (logged) without the latter.
    bool bindFrames(BufferedTextureV2& buffer);
    // Appends a face's mesh with the standard face's UVs; false when they do not pair up.
    bool addFace(FaceBaseV2Param& face);
    void upload();

    VRC::SharePtr<VRC::Texture> m_mask;
};

}  // namespace VQE
