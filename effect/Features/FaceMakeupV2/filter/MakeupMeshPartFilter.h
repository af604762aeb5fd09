#pragma once
// What the parts that lay a material on a face mesh share: one program, a
// texture target that draws over what the target holds (no clear), the
// matrices from face pixels to clip space and from standard-face points to
// material coordinates, material images loaded from inside the package, and
// one mesh drawn into a texture.

#include <string>
#include <vector>

#include "effect/Features/Base/EffectBlendShader.h"
#include "effect/Features/FaceMakeupV2/filter/MakeupBaseV2Filter.h"
#include "render_core/core/Vec2.h"

namespace VQE {

class MakeupMeshPartFilter : public MakeupBaseV2Filter {
public:
    // prefix + zPosition: the key of the part's intensity tables.
    std::string intensityKey() const { return m_keyPrefix + std::to_string(m_zPosition); }
    bool getIntensityIsZeroFlag(int zPosition, int faceCount) override;
    bool checkExclusiveFlag(int zPosition) override;

    // Rows (1/w, 0, 0, -x/w), (0, 1/h, 0, -y/h): a standard-face point (u, v)
    // goes to ((u - x)/w, (v - y)/h).  Identity for an empty rect.
    static VRC::Mat4 rectMatrix(double x, double y, int w, int h);

protected:
    // Compiles (or reuses) the program of these texts and installs it.
    bool installProgram(const std::string& vertex, const std::string& fragment);
    // The image m_resourcePath + resource path + name + file, refused (null,
    // logged) when it would leave the package or does not load.
    VRC::SharePtr<VRC::Texture> loadImage(const MakeupV2::vqe_resource_detail_st& resource, const char* file,
                                          int hdrTransType);
    // Binds (adding when absent) a sampler of the render state.
    void bindSampler(const char* name, VRC::Texture* texture);
    void setMatrix(const char* name, const VRC::Mat4& value);
    // The pipeline whose target draws over the target's content.
    bool makePipeline();
    // Draws the current mesh into target over its content.
    void renderInto(VRC::Texture* target);
    // uMVPMatrix from a face model's image size.
    void updateMvp(const FaceBaseV2Param& face);

    std::string m_keyPrefix;
    VRC::Mat4 m_mvpMatrix;
    VRC::Mat4 m_stMatrix;
    std::vector<VRC::Vec2> m_positions;
    std::vector<VRC::Vec2> m_uvs;
    std::vector<uint16_t> m_indices;
    std::vector<float> m_opacities;
};

}  // namespace VQE
