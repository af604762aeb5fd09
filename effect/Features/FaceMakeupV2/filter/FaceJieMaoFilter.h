#pragma once
// The eyelash parts: a lash material blended over a mesh along both eyes of
// each face, one face per call.
//   "jiemao_v1"    the standard face's eye-part mesh mapped point for point
//                  onto the face's; copied back over the eye-part rectangle.
//   "jiemao_v2"    two passes with two materials (001 for eye 0, 000 for
//                  eye 1) after a full copy of the frame; the lash template
//                  is bent by the eye's openness and fitted to the eye by an
//                  affine least-squares map; the buffer advances inside.
//   "jiemao_pomel" one pass of both eyes with a template from the model's
//                  lash layout bent in a 330 x 200 frame, the package's
//                  matrix, programs and blend factors; copied back over the
//                  mesh.  Faces of models without the layout are skipped.

#include <string>
#include <vector>

#include "effect/Features/FaceMakeupV2/filter/MakeupBaseV2Filter.h"
#include "render_core/core/Mat4.h"
#include "render_core/core/Vec2.h"

namespace VRC {
class Program;
class RenderPipelineSingleAtt;
}

namespace VQE {

class FaceJieMaoV1Filter : public MakeupBaseV2Filter {
public:
    FaceJieMaoV1Filter();

    bool initialize(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                    FaceBaseV2Param* face) override;
    bool draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, FaceBaseV2Param* face,
              BufferedTextureV2* buffer, int faceIndex) override;
    using MakeupBaseV2Filter::draw;
    bool getIntensityIsZeroFlag(int zPosition, int faceCount) override;
    bool checkExclusiveFlag(int zPosition) override;
    // The fragment text for a blend mode.
    std::string getBlendFuncString(int blendMode) const;

    // The openness factor of an eye: 2d + 0.5 kept within 0.8 .. 1.
    static float eyeOpenFactor(float degree);
    // The material window of eye 0 in V2: the rect mirrored in a frame 1280 wide.
    static VRC::Mat4 mirroredRectMatrix(double x, double y, double w, double h);

    const VRC::Mat4& getSTMatrix() const { return m_stMatrix; }

protected:
    virtual const char* keyPrefix() const { return "JiemaoV1Intensity"; }
    virtual bool flipMaterial() const { return false; }
    virtual void programTexts(const MakeupV2::makeup_base_param& param, std::string& vertex, std::string& fragment);
    virtual VRC::Mat4 materialMatrix(const MakeupV2::makeup_base_param& param);
    virtual void loadMaterials(const MakeupV2::makeup_base_param& param);

    std::string key() const { return keyPrefix() + std::to_string(m_zPosition); }
    // Initialises, binds the frame and uploads the projection of the face.
    bool begin(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, FaceBaseV2Param* face,
               BufferedTextureV2* buffer);
    // Draws the mesh now in m_renderObject into the output texture.
    bool render(VRC::RenderPipelineSingleAtt& pipeline, VRC::Texture* target);
    void setMesh(const std::vector<VRC::Vec2>& positions, const std::vector<VRC::Vec2>& uvs,
                 const std::vector<uint16_t>& indices, int faceIndex);
    // The fitted lash points of one eye: each template point bent in a
    // frame of w x h, then carried by the affine map from template to eye.
    static void fitEye(const std::vector<VRC::Vec2>& templ, const std::vector<VRC::Vec2>& eye, float w, float h,
                       float k, std::vector<VRC::Vec2>& out);

    VRC::Mat4 m_mvpMatrix;
    VRC::Mat4 m_stMatrix;
    VRC::SharePtr<VRC::Texture> m_material;
    VRC::SharePtr<VRC::Program> m_program;
    std::vector<float> m_opacity;
};

class FaceJieMaoV2Filter : public FaceJieMaoV1Filter {
public:
    FaceJieMaoV2Filter();

    bool draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, FaceBaseV2Param* face,
              BufferedTextureV2* buffer, int faceIndex) override;
    using MakeupBaseV2Filter::draw;
    bool drawLeft(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, FaceBaseV2Param* face,
                  BufferedTextureV2* buffer, int faceIndex);
    bool drawRight(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, FaceBaseV2Param* face,
                   BufferedTextureV2* buffer, int faceIndex);
    // The bent position of a template point in a frame of width x height.
    static VRC::Vec2 jieMaoAffine(const VRC::Vec2& point, float width, float height, float k);

protected:
    const char* keyPrefix() const override { return "JiemaoV2Intensity"; }
    void loadMaterials(const MakeupV2::makeup_base_param& param) override;
    bool drawEye(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, FaceBaseV2Param* face,
                 BufferedTextureV2* buffer, int faceIndex, int eye);

    VRC::SharePtr<VRC::Texture> m_secondMaterial;  // "001.png", eye 0
    VRC::Mat4 m_mirroredStMatrix;
    std::vector<VRC::Vec2> m_template, m_fitted, m_uvs;
    std::vector<uint16_t> m_indices;
};

class FaceJieMaoPomelFilter : public FaceJieMaoV1Filter {
public:
    FaceJieMaoPomelFilter();

    bool draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, FaceBaseV2Param* face,
              BufferedTextureV2* buffer, int faceIndex) override;
    using MakeupBaseV2Filter::draw;
    static VRC::Vec2 jieMaoAffinePomel(const VRC::Vec2& point, float width, float height, float k) {
        return FaceJieMaoV2Filter::jieMaoAffine(point, width, height, k);
    }

protected:
    const char* keyPrefix() const override { return "JiemaoPomelIntensity"; }
    bool flipMaterial() const override { return true; }
    void programTexts(const MakeupV2::makeup_base_param& param, std::string& vertex, std::string& fragment) override;
    VRC::Mat4 materialMatrix(const MakeupV2::makeup_base_param& param) override;

    std::vector<VRC::Vec2> m_template, m_fitted, m_eye, m_positions;
};

}  // namespace VQE
