#pragma once
// Lip colour on the Pomel face layout: through a lookup table under the
// package's lip mask image, or, without a mask image, from a material that
// follows the mouth state ("000.png" open, "001.png" closed).
// "lips_keypoint_pomel_seg" further confines the colour to the detector's
// lip mask of the face.  The part draws into the buffer's output and copies
// the lips back into the input, so the input holds the result either way.

#include <opencv2/core/mat.hpp>
#include <vector>

#include "effect/Features/FaceMakeupV2/filter/LipPartFilter.h"
#include "render_core/core/Mat4.h"
#include "render_core/core/Vec2.h"

namespace VQE {

class FaceLipKeypointPomelFilter : public LipPartFilter {
public:
    // The window of the 256 x 256 mouth mask that holds the lips.
    static constexpr int kWindowX = 73;
    static constexpr int kWindowWidth = 128;
    static constexpr int kWindowHeight = 256;

    FaceLipKeypointPomelFilter();

    bool initialize(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                    FaceBaseV2Param* face) override;
    bool draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, FaceBaseV2Param* face,
              BufferedTextureV2* buffer, int faceIndex) override;
    using MakeupBaseV2Filter::draw;
    bool updateTexture(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                       FaceBaseV2Param* face) override;

    const VRC::Mat4& getMaskMatrix() const { return m_maskMatrix; }
    bool isSegmented() const { return m_segmented; }
    bool isLookupMode() const;
    // The lip-mask window as uploaded last (128 x 256 bytes), for checks.
    const cv::Mat& getMaskWindow() const { return m_maskWindow; }

private:
    VRC::Mat4 m_maskMatrix;
    bool m_segmented = false;
    bool m_lookupMode = false;  // the material is a lookup table under the mask image
    bool m_lastMouthOpen = true;
    VRC::SharePtr<VRC::Texture> m_maskTexture;
    VRC::SharePtr<VRC::Texture> m_material;
    VRC::SharePtr<VRC::Texture> m_openMaterial;
    VRC::SharePtr<VRC::Texture> m_closedMaterial;
    VRC::SharePtr<VRC::Texture> m_lipMaskTexture;
    cv::Mat m_maskWindow;
    std::string m_sequenceRoot;  // package folder + sequence path + name
    std::vector<VRC::Vec2> m_positions;
};

}  // namespace VQE
