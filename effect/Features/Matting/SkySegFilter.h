#pragma once
// "MattingSkySeg": mixes the camera frame into the frame as the chain has
// rendered it through the sky mask.  Where the (refined) mask is set the
// camera frame shows, optionally graded by a 512 × 512 lookup table and a
// gamma, its weight capped by "bgBlendAlpha"; elsewhere the rendered frame
// shows.  "reverseMask" swaps sky and non-sky, "isDebug" shows the mask.
// Without a sky result the mask is empty (no sky).  Frame thread only.

#include <memory>

#include "effect/Features/Base/VQEImageProcessFilter.h"

struct algorithm_result_matting_st;

namespace VQE {

class SkyMaskProcessor;
struct vqe_filter_matting_st;

class SkySegFilter : public VQEImageProcessFilter {
public:
    static constexpr const char* TYPE_NAME = "MattingSkySeg";
    static constexpr int kRefineWidth = 320;
    static constexpr int kRefineHeight = 640;

    SkySegFilter();
    ~SkySegFilter() override;

    const char* getClassName() const override { return "SkySegFilter"; }
    int32_t checkResExistOrLoaded() override { return RES_STATUS_READY; }
    void initialize() override;
    bool draw(VRC::CBundle& bundle) override;

    // Loads the package's lookup table; false when none is configured or it
    // does not load.
    bool loadLut();
    // Per-frame uniforms; false without a record.
    bool handleSkyseg(vqe_filter_matting_st* record, VRC::CBundle& bundle);
    // Uploads the sky mask and, unless "maskBlurIndensity" is 0, refines it.
    void processSkymask(const algorithm_result_matting_st& sky, vqe_filter_matting_st* record);

    VRC::Texture* getProcessedMask() const { return m_processedMask.get(); }
    VRC::Texture* getRawMask() const { return m_rawMask.get(); }
    bool lutLoaded() const { return static_cast<bool>(m_lutTexture); }
    // The frame's "device_rotation_forward".
    bool isForward() const { return m_forward; }

    static const char* fragmentShader();

private:
    VRC::Texture* cameraTexture() const;

    std::unique_ptr<algorithm_result_matting_st> m_fallback;
    VRC::SharePtr<VRC::Texture> m_rawMask;
    VRC::SharePtr<VRC::Texture> m_processedMask;
    VRC::SharePtr<VRC::Texture> m_lutTexture;
    std::unique_ptr<SkyMaskProcessor> m_processor;
    bool m_cameraAdded = false;
    bool m_backgroundAdded = false;
    bool m_maskAdded = false;
    bool m_lutAdded = false;
    bool m_forward = false;
};

}  // namespace VQE
