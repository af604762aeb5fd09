#pragma once
// "lips_v2": a lipstick drawn inside the detector's lip mask: a mouth colour
// (cycling through the package's colours), brightness curves, a brightening
// threshold, overlay contrast or a metallic light, and glitter or shimmer.
// A face without a mouth mask is skipped.  The part refuses to initialise
// without at least one full RGBA quadruple in "uMouthColor".

#include <array>
#include <opencv2/core/mat.hpp>
#include <vector>

#include "effect/Features/FaceMakeupV2/filter/MouthMaskLipFilter.h"
#include "render_core/core/Mat4.h"
#include "render_core/core/Vec4.h"

namespace VQE {

class FaceLipsV2Filter : public MouthMaskLipFilter {
public:
    static constexpr int kWindowX = 73;
    static constexpr int kWindowY = 112;
    static constexpr int kWindow = 128;

    FaceLipsV2Filter();

    bool initialize(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                    FaceBaseV2Param* face) override;
    bool updateTexture(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                       FaceBaseV2Param* face) override;

    // The brightness curves "weight1" (which 1) and "weight2" (which 2).
    static std::array<uint8_t, 256> weightTable(int which);
    // The fragment text of the program (for checks of its interface).
    static std::string fragmentSource();

    const VRC::Vec4& getMouthColor() const { return m_mouthColor; }
    const std::vector<VRC::Vec4>& getColorList() const { return m_colors; }

private:
    VRC::Vec4 m_mouthColor;
    std::vector<VRC::Vec4> m_colors;  // the package colours, the first repeated at the end
    float m_colorPhase = 0.f;
    VRC::SharePtr<VRC::Texture> m_weight1;
    VRC::SharePtr<VRC::Texture> m_weight2;
    VRC::SharePtr<VRC::Texture> m_glitter;
    cv::Mat m_resized;
    cv::Mat m_window;
};

}  // namespace VQE
