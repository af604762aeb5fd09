#pragma once
// The brow parts: the brow material blended over the whole face mesh of every
// face, while each pixel under the mesh reads the frame at a displaced
// position, which thins the brows towards the face model's brow-thinning
// points ("brow").  All faces go into one mesh and one command; the makeup
// filter swaps the buffer after the part.
//
// The thinning is weighted by the red channel of the thinning mask, the
// thinIntensity uniform and a per-face thinning opacity; the colour by the
// intensity uniform and the per-face opacity of the colour key.

#include <string>
#include <vector>

#include "effect/Features/FaceMakeupV2/filter/MakeupBaseV2Filter.h"
#include "render_core/core/Mat4.h"
#include "render_core/core/Vec2.h"

namespace VQE {

class FaceBrowV2Filter : public MakeupBaseV2Filter {
public:
    FaceBrowV2Filter();

    bool initialize(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                    FaceBaseV2Param* face) override;
    bool draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, FaceBaseV2Param* face,
              BufferedTextureV2* buffer, int faceIndex) override;
    bool draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, const FaceList& faces,
              int faceCount, BufferedTextureV2* buffer) override;
    bool getIntensityIsZeroFlag(int zPosition, int faceCount) override;
    bool checkExclusiveFlag(int zPosition) override;

    const VRC::Mat4& getSTMatrix() const { return m_stMatrix; }
    const std::string& getFragmentSource() const { return m_fragmentSource; }
    const std::string& getVertexSource() const { return m_vertexSource; }

protected:
    // The prefix of the part's colour key.
    virtual const char* colourPrefix() const { return "BrowIntensity"; }
    // The read positions of a face before weighting.
    virtual const std::vector<VRC::Vec2>* displacedPoints(FaceBaseV2Param* face);
    // The standard-face coordinates of the mesh.
    virtual const std::vector<VRC::Vec2>* templatePoints();
    virtual VRC::Mat4 materialMatrix(const MakeupV2::makeup_base_param& param);
    virtual VRC::SharePtr<VRC::Texture> loadMaterial(const MakeupV2::makeup_base_param& param);
    // Fills the program texts; the default blends with "blendMode".
    virtual void programTexts(const MakeupV2::makeup_base_param& param, std::string& vertex, std::string& fragment);
    virtual bool usesThinOpacity() const { return true; }

    std::string colourKey() const { return colourPrefix() + std::to_string(m_zPosition); }
    std::string thinKey() const { return "thinIntensity" + std::to_string(m_zPosition); }
    bool prepare(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, FaceBaseV2Param* face,
                 BufferedTextureV2* buffer);
    bool render(BufferedTextureV2* buffer, bool applyActive);

    VRC::Mat4 m_mvpMatrix;
    VRC::Mat4 m_stMatrix;
    VRC::SharePtr<VRC::Texture> m_material;
    VRC::SharePtr<VRC::Texture> m_mask;
    std::string m_vertexSource;
    std::string m_fragmentSource;
    std::vector<VRC::Vec2> m_positions, m_displaced, m_uvs;
    std::vector<float> m_opacity, m_opacityThin;
    std::vector<uint16_t> m_indices;
};

// "brow_pomel": the same pass with the package's matrix, programs and blend
// factors; its displaced positions are the face points themselves, so its
// thinIntensity moves nothing, and it reads no mask.
class FaceBrowPomelFilter : public FaceBrowV2Filter {
public:
    FaceBrowPomelFilter();

protected:
    const char* colourPrefix() const override { return "BrowPomelIntensity"; }
    const std::vector<VRC::Vec2>* displacedPoints(FaceBaseV2Param* face) override;
    const std::vector<VRC::Vec2>* templatePoints() override;
    VRC::Mat4 materialMatrix(const MakeupV2::makeup_base_param& param) override;
    VRC::SharePtr<VRC::Texture> loadMaterial(const MakeupV2::makeup_base_param& param) override;
    void programTexts(const MakeupV2::makeup_base_param& param, std::string& vertex, std::string& fragment) override;
    bool usesThinOpacity() const override { return false; }
};

}  // namespace VQE
