#pragma once
// The eye-part filters ("eye_part", "eye_part_pomel"): the current frame of
// an image sequence (eye shadow) over the eye-part mesh of every face in one
// draw, blended by the package's blend mode.  The mesh covers only the eyes,
// so the drawn region is copied back into the input and both textures of the
// pair hold the result; the makeup filter does not swap after these parts.

#include "effect/Features/FaceMakeupV2/filter/MakeupMeshPartFilter.h"

namespace VQE {

class FaceEyePartFilter : public MakeupMeshPartFilter {
public:
    FaceEyePartFilter();

    bool initialize(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                    FaceBaseV2Param* face) override;
    bool draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, const FaceList& faces,
              int faceCount, BufferedTextureV2* buffer) override;
    bool draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, FaceBaseV2Param* face,
              BufferedTextureV2* buffer, int faceIndex) override;
    // The player's current frame; false (logged) when there is none.
    bool updateTexture(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                       FaceBaseV2Param* face) override;
    std::string getBlendFuncString(EffectBlendMode mode) const;

protected:
    // Program, blending and material matrix of the member.
    virtual bool installPrograms(const MakeupV2::makeup_base_param& param);
    virtual VRC::Mat4 materialMatrix(const MakeupV2::makeup_base_param& param) const;
    // The standard UVs and triangles of the all-faces draw, and the face points.
    virtual bool useDenseMesh(const MakeupV2::makeup_base_param& param) const;
    virtual const std::vector<VRC::Vec2>* templateUVs(bool dense) const;
    virtual void bindExtraFrames(const MakeupV2::makeup_base_param&) {}

    VRC::SharePtr<VRC::Texture> m_firstMaterial;
    VRC::Texture* m_material = nullptr;
};

class FaceEyePartPomelFilter : public FaceEyePartFilter {
public:
    FaceEyePartPomelFilter();

    // Rows (2, 0, 0, -0.5), (0, 4, 0, -1.75): the default material matrix.
    static VRC::Mat4 defaultMatrix();

protected:
    bool installPrograms(const MakeupV2::makeup_base_param& param) override;
    VRC::Mat4 materialMatrix(const MakeupV2::makeup_base_param& param) const override;
    bool useDenseMesh(const MakeupV2::makeup_base_param&) const override { return false; }
    const std::vector<VRC::Vec2>* templateUVs(bool dense) const override;
    void bindExtraFrames(const MakeupV2::makeup_base_param& param) override;
};

}  // namespace VQE
