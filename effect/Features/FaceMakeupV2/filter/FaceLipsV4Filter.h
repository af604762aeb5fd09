#pragma once
// "lips_v4": a lipstick whose shaders come from the package.  Per face, a
// gloss pass renders the mouth mesh into a private ping-pong pair (the
// shader sees its previous result, so it can smooth the gloss over time) with
// eleven sample-point pairs across the lips; then a colour pass draws the
// face mesh into the frame with the gloss, the detector's lip mask and the
// package's mask, colour table and shimmer images.  A face without a mouth
// mask is skipped; shaders that cannot be loaded or built disable the part.

#include <string>
#include <vector>

#include "effect/Features/FaceMakeupV2/filter/BufferedTextureV2.h"
#include "effect/Features/FaceMakeupV2/filter/MakeupBaseV2Filter.h"
#include "render_core/core/Mat4.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec4.h"

namespace VRC {
class Program;
}

namespace VQE {

class FaceLipsV4Filter : public MakeupBaseV2Filter {
public:
    static constexpr int kSamples = 11;

    FaceLipsV4Filter();
    ~FaceLipsV4Filter() override;

    bool initialize(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                    FaceBaseV2Param* face) override;
    bool draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, FaceBaseV2Param* face,
              BufferedTextureV2* buffer, int faceIndex) override;
    using MakeupBaseV2Filter::draw;
    bool updateTexture(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                       FaceBaseV2Param* face) override;
    bool getIntensityIsZeroFlag(int zPosition, int faceCount) override;
    bool checkExclusiveFlag(int zPosition) override;

    bool drawGloss(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, FaceBaseV2Param* face,
                   BufferedTextureV2* buffer);
    bool drawStep2(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, FaceBaseV2Param* face,
                   BufferedTextureV2* buffer, int faceIndex);

    const std::vector<VRC::Vec4>& getSamplePoints() const { return m_samples; }
    BufferedTextureV2& getGlossPair() { return m_glossPair; }
    bool usesOpacity() const { return m_hasOpacity; }
    bool usesSmoothOpacity() const { return m_hasSmoothOpacity; }
    // Whether the colour pass was handed per-vertex opacities of that name.
    bool hasAttribute(const std::string& name) const;

private:
    bool buildOnce(const MakeupV2::makeup_base_param* param, FaceBaseV2Param* face);
    VRC::SharePtr<VRC::Program> loadProgram(const std::string& vertexFile, const std::string& fragmentFile,
                                            std::string* vertexText);

    VRC::SharePtr<VRC::RenderState> m_glossState;
    VRC::SharePtr<VRC::RenderObject> m_glossMesh;
    VRC::SharePtr<VRC::RenderPipeline> m_glossPipeline;
    BufferedTextureV2 m_glossPair;
    VRC::SharePtr<VRC::Texture> m_glossTextures[2];
    std::vector<VRC::Vec4> m_samples;
    VRC::SharePtr<VRC::Texture> m_segTexture;
    VRC::SharePtr<VRC::Texture> m_maskTexture;
    VRC::SharePtr<VRC::Texture> m_lutTexture;
    VRC::SharePtr<VRC::Texture> m_shimmerTexture;
    VRC::Mat4 m_mvpMatrix;
    VRC::Mat4 m_stMatrix;
    VRC::Mat4 m_segMatrix;
    bool m_hasOpacity = false;
    bool m_hasSmoothOpacity = false;
    bool m_broken = false;  // the package programs failed; logged once
    std::vector<VRC::Vec2> m_mouth;
    std::vector<float> m_opacity;
    std::vector<std::string> m_attributesSet;
};

}  // namespace VQE
