#pragma once
// The mask part ("mask", "mask240"): one material, possibly animated, laid
// over the whole face mesh of every face in one draw, blended by the
// package's blend mode and weighted by the intensity and each face's
// opacity.  Texels of the frame that are not opaque keep their value.  It
// writes the buffer's output texture; the makeup filter swaps after it.

#include "effect/Features/FaceMakeupV2/filter/MakeupMeshPartFilter.h"

namespace VQE {

class FaceMaskV2Filter : public MakeupMeshPartFilter {
public:
    FaceMaskV2Filter();

    bool initialize(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                    FaceBaseV2Param* face) override;
    bool draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, const FaceList& faces,
              int faceCount, BufferedTextureV2* buffer) override;
    bool draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, FaceBaseV2Param* face,
              BufferedTextureV2* buffer, int faceIndex) override;
    // The current frame of the material sequence; false (logged) when there is none.
    bool updateTexture(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                       FaceBaseV2Param* face) override;
    std::string getBlendFuncString(EffectBlendMode mode) const;

private:
    // Positions of the faces, standard-face UVs and triangles; false when
    // the standard face has no mesh.
    bool buildMesh(const FaceList& faces, int faceCount);

    // The material on the sampler; the part stays undrawn while it is null.
    VRC::Texture* m_material = nullptr;
    VRC::SharePtr<VRC::Texture> m_firstMaterial;
};

}  // namespace VQE
