#pragma once
// What the lip parts that draw one face mesh into the buffer's output share
// ("lips_keypoint", "lips_keypoint_pomel", "lips_seg", "lips_v2"): the
// intensity and exclusion keys ("<prefix><zPosition>"), installing the
// part's program, the pipeline whose texture target keeps what it holds,
// the face-pixel to clip-space matrix and the draw into the output.

#include <string>
#include <vector>

#include "effect/Features/FaceMakeupV2/filter/MakeupBaseV2Filter.h"
#include "effect/Features/FaceMakeupV2/param/FaceBaseV2Param.h"
#include "render_core/core/Mat4.h"

namespace VRC {
class Program;
}  // namespace VRC

namespace VQE {

class LipPartFilter : public MakeupBaseV2Filter {
public:
    bool getIntensityIsZeroFlag(int zPosition, int faceCount) override;
    bool checkExclusiveFlag(int zPosition) override;

    const VRC::Mat4& getMvpMatrix() const { return m_mvpMatrix; }
    const VRC::Mat4& getStMatrix() const { return m_stMatrix; }

protected:
    explicit LipPartFilter(const char* keyPrefix) : m_keyPrefix(keyPrefix) {}

    // The key of the part's intensity, opacity and exclusion tables.
    std::string intensityKey() const { return m_keyPrefix + std::to_string(m_zPosition); }
    // Installs the program with blending off; false (logged) without one.
    bool useProgram(const VRC::SharePtr<VRC::Program>& program);
    // The program of these texts under the class name, made once.
    bool installProgram(const std::string& vertex, const std::string& fragment);
    // The pipeline into a texture target of that name that does not clear.
    bool makePipeline(const std::string& targetName);
    // uMVPMatrix from the face's detection size.
    void updateMvp(const FaceBaseV2Param& face);
    // The mesh's triangles; marks the part initialised.  False without any.
    bool finishInit(const FaceBaseV2Param::Indices* indices);
    // The start of a one-face draw: the part initialised for the face, the
    // buffer's two textures and the face's mesh points, which pair one to
    // one with the standard face's; false when anything is missing.
    bool beginMeshDraw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, FaceBaseV2Param* face,
                       BufferedTextureV2* buffer, VRC::SharePtr<VRC::Texture>& input,
                       VRC::SharePtr<VRC::Texture>& output, const FaceBaseV2Param::Points*& points);
    // The face's opacity under the part's key and its mesh points.
    void uploadFace(const FaceBaseV2Param::Points& points, int faceIndex);
    // The app's intensity under the part's key, when it set one.
    void applyActiveIntensity();
    // Draws the mesh into output over what it holds, over its whole size.
    void drawInto(VRC::Texture& output);

    const char* m_keyPrefix;
    VRC::Mat4 m_mvpMatrix;
    VRC::Mat4 m_stMatrix;
    std::vector<float> m_opacity;
};

}  // namespace VQE
