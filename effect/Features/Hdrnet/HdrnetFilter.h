#pragma once
// The chain node of the built-in HDR feature: applies the frame's HDR-net
// result (a colour transform and a bilateral grid of affine colour matrices)
// to every pixel in one OpenGL ES 3.0 pass, optionally followed by the
// colour card, a 512 x 512 lookup table drawn with the colour filter's
// lookup pass.
//
// The grid is three 8 x 16 x 16 four-float 3D textures (one per output
// channel: guide along s, frame x along t, frame y along r), re-uploaded from
// the result each frame.  A frame without a result (or with a result whose
// grid is missing) is not drawn, with a log line.  Frame thread only.

#include <cstdint>
#include <string>

#include "effect/Features/Base/VQEImageProcessFilter.h"

namespace VQE {

struct vqe_filter_hdrnet_config_st;

class HdrnetFilter : public VQEImageProcessFilter {
public:
    static constexpr const char* TYPE_NAME = "Hdrnet";
    static constexpr const char* RESULT_KEY = "hdrnet";
    static constexpr const char* COLOR_CARD = "hdrcolorcard/filter_v1.1.model";
    static constexpr int kAlgorithmBit = 50;
    static constexpr int kPictureModeBit = 51;
    // Grid texels: guide levels x frame columns x frame rows.
    static constexpr int kGridGuide = 8;
    static constexpr int kGridWidth = 16;
    static constexpr int kGridHeight = 16;
    static constexpr int kGridTexels = kGridGuide * kGridWidth * kGridHeight;
    // Floats of the three row blocks of a result's grid.
    static constexpr int kGridFloats = 3 * kGridTexels * 4;
    static constexpr int kCurvePoints = 16;

    HdrnetFilter();
    ~HdrnetFilter() override;

    const char* getClassName() const override { return "HdrnetFilter"; }
    void initialize() override;
    bool draw(VRC::CBundle& bundle) override;
    VqeRequirement getRequirement() override;

    void setIntensity(float value) {
        m_intensity = value;
        m_intensityChanged = true;
    }
    float getIntensity() const { return m_intensity; }
    bool gridTexturesCreated() const { return m_gridCreated; }
    bool hasColorCard() const { return m_colorCard.get() != nullptr; }

    // The grid pass's sources (the benchmark draws the same shader).
    static const char* vertexShader();
    static const char* fragmentShader();

private:
    vqe_filter_hdrnet_config_st* config() const;
    void createGridTextures(const vqe_filter_hdrnet_config_st& config);
    void loadColorCard();
    bool drawColorCard();

    VRC::SharePtr<VRC::Texture> m_gridRows[3];
    bool m_gridCreated = false;
    bool m_intensityChanged = true;
    float m_intensity = 1.0f;
    VRC::SharePtr<VRC::Texture> m_colorCard;
    VRC::SharePtr<VRC::Texture> m_localOut;
    VRC::SharePtr<VRC::RenderState> m_cardState;
};

}  // namespace VQE
