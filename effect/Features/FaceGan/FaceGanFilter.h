#pragma once
// The chain node of the face GAN feature.  For every edited eye of the frame
// ("facegan") it draws one quad over the eye's band, mapped from crop pixels
// back into the frame, and mixes the frame with the edited crop under a soft
// mask.  The mix weight falls as the eye's eyelid score rises: score 0 takes
// the whole edit, score 1 leaves the eye alone.
//
// The mask is a 128 x 128 rectangle with a blurred rim, or the package's
// eye-mask image.  Entries that could not be drawn sanely (wrong channel
// count, a crop larger than the record holds, a transform without inverse)
// are skipped.  The frame outside the quads is the input: the chain copies
// it into the output first.  Frame thread only.

#include <cstdint>
#include <vector>

#include "effect/Features/Base/VQEImageProcessFilter.h"

struct FaceGanEntry;

namespace VQE {

class FaceGanFilter : public VQEImageProcessFilter {
public:
    static constexpr const char* TYPE_NAME = "FaceGan";
    static constexpr int kMaskSize = 128;

    FaceGanFilter();
    ~FaceGanFilter() override;

    const char* getClassName() const override { return "FaceGanFilter"; }
    int32_t checkResExistOrLoaded() override { return 256; }
    void initialize() override;
    bool draw(VRC::CBundle& bundle) override;
    // The package cannot change whether the chain copies the input here.
    void setParam(vqe_protocol_param_st* param) override;

    // The generated mask: 255 inside a zero frame, blurred (row-major bytes).
    static std::vector<uint8_t> generatedMask();
    // Eyes drawn by the last draw.
    int getLastDrawnEyes() const { return m_lastDrawnEyes; }
    bool hasMaskImage() const { return m_maskImageTexture.get() != nullptr; }

    static const char* vertexShader();
    static const char* fragmentShader();

private:
    // False when the entry was skipped.
    bool drawOneFace(const FaceGanEntry& eye, int width, int height);
    void loadMaskImage();

    VRC::SharePtr<VRC::Texture> m_eyeTexture;
    VRC::SharePtr<VRC::Texture> m_maskImageTexture;
    VRC::SharePtr<VRC::Texture> m_generatedMaskTexture;
    bool m_maskImageTried = false;
    bool m_eyeSamplerAdded = false;
    bool m_maskSamplerAdded = false;
    int m_lastDrawnEyes = 0;
};

}  // namespace VQE
