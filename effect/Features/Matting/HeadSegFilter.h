#pragma once
// "MattingHeadSeg": redraws one head of the frame scaled about its centre.
// The head-segmentation result gives a 128 × 128 head mask in a crop of the
// frame and the crop's affine matrix; the mask is refined against the crop's
// image by a guided filter (three-tap box means at 512 × 512) and the masked
// head is drawn again over a copy of the frame, its corners moved away from
// the crop centre by the factor.  A given result is drawn once: a result that
// was not refreshed since it was drawn is not drawn again, and the shared
// result itself is left as it is for later readers of the frame.
// Frame thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "effect/Features/Base/VQEImageProcessFilterV2.h"
#include "render_core/core/Vec2.h"

struct algorithm_result_head_seg_st;

namespace VRC {
class RenderCommand;
}

namespace VQE {

class HeadSegFilter : public VQEImageProcessFilterV2 {
public:
    static constexpr const char* TYPE_NAME = "MattingHeadSeg";
    static constexpr int kWarpSize = 512;
    static constexpr int kMaskSize = 128;

    // The quads of one head, in clip space, corner order c00, c10, c01, c11.
    struct HeadQuad {
        VRC::Vec2 unscaled[4];
        VRC::Vec2 scaled[4];
        float crop[9] = {};  // crop → frame, row by row
        float width = 0.f;   // F = display width ÷ s1
        float height = 0.f;  // E = display height ÷ s2
    };

    HeadSegFilter();
    ~HeadSegFilter() override;

    const char* getClassName() const override { return "HeadSegFilter"; }
    void initialize() override;
    void rebuildCmd();
    bool draw(VRC::CBundle& bundle) override;

    void setFactor(float factor) { m_factor = factor; }
    float getFactor() const { return m_factor; }
    // Also tells the head-segmentation detector which face to work on.
    void setHeadIndex(int index);
    int getHeadIndex() const { return m_headIndex; }

    // The quads for the head entry, or false when its matrix is singular or
    // a scale is 0.
    static bool layoutHead(const double affine[6], const double scale[2], int displayWidth, int displayHeight,
                           float factor, HeadQuad& out);

private:
    struct Passes;
    bool isFresh(const algorithm_result_head_seg_st& result) const;
    void remember(const algorithm_result_head_seg_st& result);

    std::unique_ptr<Passes> m_passes;
    VRC::SharePtr<VRC::Texture> m_maskTexture;
    float m_factor = 1.0f;
    int m_headIndex = 0;
    int m_displayWidth = 0;
    int m_displayHeight = 0;
    bool m_configured = false;
    // The last result drawn: its address, detection time and a digest of its head.
    const void* m_drawnResult = nullptr;
    double m_drawnTimestamp = 0.0;
    uint64_t m_drawnDigest = 0;
};

}  // namespace VQE
