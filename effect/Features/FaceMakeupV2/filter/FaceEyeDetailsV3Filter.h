#pragma once
// "eye_detail_pomel": the eye-detail retouch on the Pomel layout.  The
// blurred copy is made from a downscaled copy of the frame whose size
// follows the frame's aspect ratio; the blur step follows the size of the
// faces in the detection result.  Pouch and fold values act at 80 %.

#include "effect/Features/FaceMakeupV2/filter/FaceEyeDetailsV2Filter.h"
#include "render_core/core/Viewport.h"

namespace VQE {

class FaceEyeDetailsV3Filter : public FaceEyeDetailsV2Filter {
public:
    FaceEyeDetailsV3Filter();
    ~FaceEyeDetailsV3Filter() override;

    bool initialize(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                    FaceBaseV2Param* face) override;
    bool draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, FaceBaseV2Param* face,
              BufferedTextureV2* buffer, int faceIndex) override;
    bool draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, const FaceList& faces,
              int faceCount, BufferedTextureV2* buffer) override;
    bool getIntensityIsZeroFlag(int zPosition, int faceCount) override;

    // Sizes the scaled copy for a width x height frame and remakes the copy
    // and blur passes at that size.
    void refreshRenderParam(unsigned width, unsigned height);
    // The blur step from the face sizes of the bundle's "facedetect" result.
    void updateBlurPixelStep(const VRC::CBundle& bundle);

    float getBlurStep() const { return m_blurStep; }
    const VRC::Viewport& getScaledViewport() const { return m_scaledViewport; }
    bool isDetectSizeChanged() const { return m_detectSizeChanged; }

private:
    bool drawFaces(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, const FaceList* faces,
                   FaceBaseV2Param* single, int count, BufferedTextureV2* buffer);

    VRC::SharePtr<VRC::RenderCommand> m_scaleCommand;
    VRC::SharePtr<VRC::Texture> m_scaledTexture;
    float m_blurStep = 3.4f;
    VRC::Viewport m_scaledViewport{0, 0, 324, 576};
    VRC::Viewport m_inputSize{0, 0, 0, 0};
    int32_t m_detectSize[2] = {360, 640};
    bool m_detectSizeChanged = false;
};

}  // namespace VQE
