#pragma once
// What the parts that lay a material on a face mesh share: one program, a
// texture target that draws over what the target holds (no clear), the
// matrices from face pixels to clip space and from standard-face points to
// material coordinates, material images loaded from inside the package, and
// one mesh drawn into a texture.

#include <functional>
#include <string>
#include <vector>

#include "effect/Features/Base/EffectBlendShader.h"
#include "effect/Features/FaceMakeupV2/filter/MakeupBaseV2Filter.h"
#include "render_core/core/Vec2.h"

namespace VQE {

class MakeupMeshPartFilter : public MakeupBaseV2Filter {
public:
    // prefix + zPosition: the key of the part's intensity tables (made once
    // per zPosition, as it is asked several times per frame).
    const std::string& intensityKey() {
        if (m_key.empty() || m_keyZ != m_zPosition) {
            m_key = m_keyPrefix + std::to_string(m_zPosition);
            m_keyZ = m_zPosition;
        }
        return m_key;
    }
    bool getIntensityIsZeroFlag(int zPosition, int faceCount) override;
    bool checkExclusiveFlag(int zPosition) override;

    // Rows (1/w, 0, 0, -x/w), (0, 1/h, 0, -y/h): a standard-face point (u, v)
    // goes to ((u - x)/w, (v - y)/h).  Identity for an empty rect.
    static VRC::Mat4 rectMatrix(double x, double y, int w, int h);

    // 16 numbers row by row; the fallback when empty, and (logged) for any
    // other length, which is no matrix.
    static VRC::Mat4 packageMatrix(const std::vector<float>& values, const VRC::Mat4& fallback, const char* owner);

protected:
    // Compiles (or reuses) the program of these texts and installs it.
    bool installProgram(const std::string& vertex, const std::string& fragment);
    // installProgram with blending off: the part writes its result itself.
    bool installOpaqueProgram(const std::string& vertex, const std::string& fragment);
    // The package's shaders when both texts are there ("#define
    // BLENDFUN_USEABLE 1" in front when all four blend factors are set), the
    // built-in texts otherwise; all four factors set switch on separate blending.
    bool installPackageProgram(const MakeupV2::makeup_base_param& param, const std::string& vertex,
                               const std::string& fragment);
    // The image m_resourcePath + resource path + name + file, refused (null,
    // logged) when it would leave the package or does not load.
    VRC::SharePtr<VRC::Texture> loadImage(const MakeupV2::vqe_resource_detail_st& resource, const char* file,
                                          int hdrTransType);
    // The sequence's first image ("000.png") bound as the material, and the
    // record's intensity; the image may be null.
    VRC::SharePtr<VRC::Texture> loadMaterial(const MakeupV2::makeup_base_param& param);
    // While the part shows, the sequence player's frame becomes the material
    // (bound to the material sampler); a hidden part that plays still moves
    // its sequence on when advanceHidden.  False without a frame to show.
    bool takeSequenceFrame(const MakeupV2::makeup_base_param* param, VRC::Texture*& material, bool advanceHidden);
    // Binds (adding when absent) a sampler of the render state.
    void bindSampler(const std::string& name, VRC::Texture* texture);
    void setMatrix(const char* name, const VRC::Mat4& value);
    // The pipeline whose target draws over the target's content.
    bool makePipeline();
    // Draws the current mesh into target over its content.
    void renderInto(VRC::Texture* target);
    // The pipeline, uMVPMatrix from the face and uSTMatrix = stMatrix.
    bool placeMaterial(const FaceBaseV2Param& face, const VRC::Mat4& stMatrix);
    // placeMaterial, then the mesh drawn as triangles; marks the part
    // initialised.
    bool finishInit(const FaceBaseV2Param& face, const VRC::Mat4& stMatrix);
    // The standard face's mesh UVs (kept in m_uvs) and triangles, uploaded
    // once for every face drawn after; marks the part initialised.  False
    // without a mesh.
    bool finishStandardMesh();
    // The output starts as a copy of the input, so the frame outside the
    // mesh survives the swap that follows the part; false without the copier.
    bool copyInputToOutput(BufferedTextureV2& buffer);
    // uMVPMatrix from a face model's image size.
    void updateMvp(const FaceBaseV2Param& face);
    // The start of a draw: the part initialised for the face and the
    // buffer's two textures; false when anything is missing.
    bool beginDraw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, FaceBaseV2Param* face,
                   BufferedTextureV2* buffer, VRC::SharePtr<VRC::Texture>& input,
                   VRC::SharePtr<VRC::Texture>& output);
    // Joins the meshes of the first faceCount faces into m_positions, m_uvs
    // and m_indices, each face taking the template's UVs and triangles and
    // its positions scaled by (scaleX, scaleY).  A face whose points do not
    // pair with the UVs is skipped and handed to skipped (face, its point
    // count); faces stop where the indices would leave 16 bits.  False when
    // no face is left.
    using PointsOf = std::function<const std::vector<VRC::Vec2>*(FaceBaseV2Param&)>;
    bool joinFaces(const FaceList& faces, int faceCount, const std::vector<VRC::Vec2>& uv,
                   const std::vector<uint16_t>& triangles, const PointsOf& pointsOf,
                   const std::function<void(int face, size_t points)>& skipped, float scaleX = 1.f,
                   float scaleY = 1.f);
    // Draws the face's mesh (its standard-face points over the UVs set at
    // initialisation) into output with face faceIndex's opacity and the
    // active intensity; false when the points do not pair with the UVs.
    bool drawFaceMesh(FaceBaseV2Param& face, int faceIndex, VRC::Texture* output);
    // Per-vertex opacities of the joined mesh: each joined face's vertices
    // take that face's stored value (1.0 without one), so a face skipped
    // before it does not shift the values of the faces after it.
    void fillJoinedOpacities();
    // The joined mesh with its faces' opacities.
    void uploadJoinedMesh();
    // Sets the active intensity, then draws the mesh into output over a copy
    // of the frame, so blending works against the frame and not against what
    // output held; false without the copier.
    bool renderOverFrame(BufferedTextureV2& buffer, VRC::Texture* output);
    // Hands positions, UVs, m_opacities and triangles to the render object.
    void uploadMesh(const std::vector<VRC::Vec2>& positions, const std::vector<VRC::Vec2>& uvs,
                    const std::vector<uint16_t>& triangles);

    std::string m_keyPrefix;
    std::string m_key;
    int32_t m_keyZ = 0;
    VRC::Mat4 m_mvpMatrix;
    VRC::Mat4 m_stMatrix;
    std::vector<VRC::Vec2> m_positions;
    std::vector<VRC::Vec2> m_uvs;
    std::vector<uint16_t> m_indices;
    std::vector<float> m_opacities;
    // Which faces joinFaces took, in order, and the vertices of each.
    std::vector<int> m_joinedFaces;
    size_t m_joinedPerFace = 0;
};

}  // namespace VQE
