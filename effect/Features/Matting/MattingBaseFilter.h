#pragma once
// What the person-mask filters ("MattingTypeCommon" and
// "MattingTypeInvisibleHuman") share: the frame's matting mask as a texture,
// with an all-person fallback when the frame has none, and the search for
// the person source, the cleanest image of the frame an earlier stage of the
// chain left (the camera frame, or a beauty, skin-tone, colour-filter,
// reshape or night-mode stage's render target).
// Frame thread only.

#include <memory>

#include "effect/Features/Base/VQEImageProcessFilter.h"

struct algorithm_result_matting_st;

namespace VQE {

struct vqe_filter_matting_st;

class MattingBaseFilter : public VQEImageProcessFilter {
public:
    ~MattingBaseFilter() override;

    // These filters load no assets.
    int32_t checkResExistOrLoaded() override { return RES_STATUS_READY; }

    // The person source texture (see the class comment).
    VRC::Texture* getScrTexture(vqe_filter_matting_st* record);

    vqe_filter_matting_st* mattingRecord() const;
    VRC::Texture* getMaskTexture() const { return m_maskTexture.get(); }

protected:
    // `withChainRules`: the common filter's search, which also honours the
    // colour-filter feature's enabled bit and falls back to an enabled
    // "Filter" feature of the chain; the invisible-person filter's search
    // does neither.
    MattingBaseFilter(const char* typeName, bool withChainRules);

    // Uploads this frame's mask ("matting", else the fallback) and binds it
    // to "mattingAlphaTexture"; false when no texture could be made.
    bool uploadMask(VRC::CBundle& bundle);
    void bindSourceTexture(vqe_filter_matting_st* record);

private:
    VRC::Texture* sourceFromTagTable(VRC::Texture* camera);
    VRC::Texture* sourceFromChain(VRC::Texture* fallback);

    const bool m_withChainRules;
    std::unique_ptr<algorithm_result_matting_st> m_fallback;
    VRC::SharePtr<VRC::Texture> m_maskTexture;
    bool m_maskSamplerAdded = false;
    bool m_sourceSamplerAdded = false;
};

}  // namespace VQE
