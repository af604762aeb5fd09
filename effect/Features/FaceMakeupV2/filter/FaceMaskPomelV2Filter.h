#pragma once
// The Pomel mask part ("mask_pomelv2"): a still material over the whole face
// mesh of every face, in material coordinates from the package's matrix
// ("stMatrix"), with optional package shaders and separate blend factors.
// It draws into the buffer's output texture and copies the mesh region back
// into the input, so the makeup filter does not swap after it.

#include "effect/Features/FaceMakeupV2/filter/MakeupMeshPartFilter.h"

namespace VQE {

class FaceMaskPomelV2Filter : public MakeupMeshPartFilter {
public:
    FaceMaskPomelV2Filter();

    bool initialize(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                    FaceBaseV2Param* face) override;
    bool draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, const FaceList& faces,
              int faceCount, BufferedTextureV2* buffer) override;
    bool draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, FaceBaseV2Param* face,
              BufferedTextureV2* buffer, int faceIndex) override;
    std::string getBlendFuncString(EffectBlendMode mode, int unused) const;

    // The 16 numbers row by row; identity when empty, and (logged) for any
    // other length than 16, which is no matrix.
    static VRC::Mat4 packageMatrix(const std::vector<float>& values, const char* owner);

private:
    // The material on the sampler; the part stays undrawn while it is null.
    VRC::SharePtr<VRC::Texture> m_material;
};

}  // namespace VQE
