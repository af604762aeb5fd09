#pragma once
// The chain node of "ColorTransfer": every frame the input is read back to
// the CPU, the colour-transfer module computes a 3 x 3 transform and two mean
// colours that move the frame's colour statistics towards the package's
// reference, and a fragment pass applies them, mixed with the unchanged frame
// by the strength.  Until the module gives a valid result the output equals
// the input; an invalid result keeps the previous transform.  Frame thread only.

#include <memory>

#include "effect/Features/Base/VQEImageProcessFilter.h"

namespace VRC {
class Image;
}

namespace VQE {

struct vqe_colortransfer_protocol_param_st;

class ColorTransferFilter : public VQEImageProcessFilter {
public:
    static constexpr const char* TYPE_NAME = "ColorTransfer";

    ColorTransferFilter();
    ~ColorTransferFilter() override;

    const char* getClassName() const override { return "ColorTransferFilter"; }
    // Once, on the first draw: program, module handle, mask, reference feature.
    void initialize() override;
    bool draw(VRC::CBundle& bundle) override;

    // The reference: mean (3) then covariance (9).
    const float* referenceFeature() const { return m_refFeature; }
    bool hasMask() const { return m_maskImage != nullptr; }
    // The plain filter that copies the input for the read-back; null before
    // the first frame.
    VQEFilter* scaleFilter() const { return m_scaleFilter.get(); }

    static const char* fragmentShader();

private:
    vqe_colortransfer_protocol_param_st* config() const;
    void loadMask(const vqe_colortransfer_protocol_param_st& c);
    void loadReference(const vqe_colortransfer_protocol_param_st& c);
    // Copies the input into the copy filter's target at the input's size
    // (followed when it changes) and answers that target.
    VRC::Texture* scaleTexture(const VRC::Viewport& viewport);

    void* m_handle = nullptr;
    std::unique_ptr<VRC::Image> m_maskImage;
    std::unique_ptr<VQEFilter> m_scaleFilter;
    float m_refFeature[12] = {};
    float m_strength = 1.0f;
    bool m_texturesAdded = false;
};

}  // namespace VQE
