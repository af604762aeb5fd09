#pragma once
// The pupil parts: irises coloured in two passes.  The iris pass draws the
// pupil meshes of all faces into a cleared intermediate texture: the frame
// blended with the iris material (and an optional reflect image), mixed
// with the plain frame by each vertex's weight.  The cut-off pass lays that
// texture over the frame in place through an eye-opening mask, so the colour
// shows only where the mask is bright.  The buffer is not swapped.
//   "pupil"        face mesh for the cut-off, straight materials from the
//                  sequence players, source-alpha blending with the frame's
//                  alpha kept.
//   "pupil_pomel"  eye-part mesh and lash layout for the cut-off, package
//                  programs, premultiplied materials, linear filtering and
//                  optionally a pooled intermediate texture.

#include <string>
#include <vector>

#include "effect/Features/Base/EffectBlendShader.h"
#include "effect/Features/FaceMakeupV2/filter/MakeupBaseV2Filter.h"
#include "render_core/core/Mat4.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"

namespace VQE {

class FacePupilV2Filter : public MakeupBaseV2Filter {
public:
    FacePupilV2Filter();

    bool initialize(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                    FaceBaseV2Param* face) override;
    bool draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, FaceBaseV2Param* face,
              BufferedTextureV2* buffer, int faceIndex) override;
    bool draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, const FaceList& faces,
              int faceCount, BufferedTextureV2* buffer) override;
    bool updateTexture(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                       FaceBaseV2Param* face) override;
    bool getIntensityIsZeroFlag(int zPosition, int faceCount) override;
    bool checkExclusiveFlag(int zPosition) override;

    // The iris-pass fragment text.
    std::string getBlendFuncString(EffectBlendMode blendMode, bool enableReflect, EffectBlendMode reflectBlendMode) const;
    static void addTextureToState(VRC::RenderState* state, VRC::Texture* texture, const char* name);
    static void addTextureToState(VRC::RenderState* state, VRC::Texture* texture, const char* name, int filterMode);

    bool drawPupil(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, FaceBaseV2Param* face,
                   BufferedTextureV2* buffer);
    bool drawPupilCutoff(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, FaceBaseV2Param* face,
                         BufferedTextureV2* buffer);

    VRC::Texture* getRtTexture() const { return m_rtTexture.get(); }
    const std::string& getIrisFragment() const { return m_irisFragment; }

protected:
    virtual bool isPomel() const { return false; }
    virtual const char* irisPrefix() const { return "PupilIntensity"; }
    virtual void loadMaterials(const MakeupV2::makeup_base_param& param);
    std::string irisKey() const { return irisPrefix() + std::to_string(m_zPosition); }
    std::string reflectKey() const { return "reflectIntensity" + std::to_string(m_zPosition); }
    // The iris mesh of `count` faces into m_renderObject; false when a face
    // has no pupil mesh of the standard face's size.
    bool buildIrisMesh(const FaceList& faces, int count);
    bool buildCutoffMesh(const FaceList& faces, int count);
    // Makes sure the intermediate texture exists at the frame's size.
    bool prepareRtTexture(FaceBaseV2Param* first);
    bool runIris(bool applyActive);
    bool runCutoff(BufferedTextureV2* buffer);

    VRC::Mat4 m_mvpMatrix;
    VRC::Mat4 m_stMatrix;
    VRC::SharePtr<VRC::RenderState> m_cutoffState;
    VRC::SharePtr<VRC::RenderObject> m_cutoffObject;
    VRC::SharePtr<VRC::Texture> m_irisMaterial;
    VRC::SharePtr<VRC::Texture> m_reflectMaterial;
    VRC::SharePtr<VRC::Texture> m_rtTexture;
    VRC::SharePtr<VRC::Texture> m_mask;
    std::string m_irisFragment;
    std::vector<VRC::Vec3> m_positions3, m_uvs3;
    std::vector<VRC::Vec2> m_positions, m_uvs;
    std::vector<float> m_opacity, m_opacityReflect;
    std::vector<uint16_t> m_indices, m_cutoffIndices;
};

class FacePupilPomelFilter : public FacePupilV2Filter {
public:
    FacePupilPomelFilter();

    // Draws nothing: this kind draws all faces at once.
    bool draw(const VRC::CBundle&, const MakeupV2::makeup_base_param*, FaceBaseV2Param*, BufferedTextureV2*,
              int) override {
        return true;
    }
    bool draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, const FaceList& faces,
              int faceCount, BufferedTextureV2* buffer) override;
    bool updateTexture(const VRC::CBundle&, const MakeupV2::makeup_base_param*, FaceBaseV2Param*) override {
        return true;
    }

protected:
    bool isPomel() const override { return true; }
    const char* irisPrefix() const override { return "PupilPomelIntensity"; }
    void loadMaterials(const MakeupV2::makeup_base_param& param) override;
};

}  // namespace VQE
