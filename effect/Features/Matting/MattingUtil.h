#pragma once
// Helpers shared by the matting filters: the animated border colours and the
// mask record a frame draws with.

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "render_core/core/Color.h"

struct algorithm_result_matting_st;

namespace VRC {
class CBundle;
}

namespace VQE {

struct vqe_filter_matting_st;

class MattingUtil {
public:
    // 0.5 + 0.5 sin(fps × 6.283 / 1000 × t) for the border's fps, t in
    // milliseconds; 0 without a record or border.
    static float getFactor(const vqe_filter_matting_st* record, int64_t timeMs);
    // The two border colours: colours 0 and 1 for a gradient (type 2), colour
    // 0 twice for one colour (type 1), otherwise opaque black twice.
    static std::pair<VRC::Color, VRC::Color> getColorRange(const vqe_filter_matting_st* record);

    // The matting record under `key` of the frame bundle, or null: a handle
    // tagged as another kind of record (the app's bridge result) is not one.
    static const algorithm_result_matting_st* frameResult(const VRC::CBundle& bundle, const char* key);
    // The mask bytes of `result` and their size: the inline mask, or the
    // image buffer in the non-real-time mode.  Null (with a log line) when the
    // size is not positive or exceeds what the record holds.
    static const uint8_t* maskBytes(const algorithm_result_matting_st& result, int32_t& width, int32_t& height);
    // A mask record of the fallback size (64 × 112) with every byte `value`.
    static algorithm_result_matting_st* makeFallback(uint8_t value);

    // The two passes of the GPU guided filter that refines a mask against a
    // guide image, over 2 × radius + 1 samples a pass, each step one
    // "texelWidthOffset" / "texelHeightOffset":
    // - moments: from "inputImageTexture" (the guide; I its grey, weights
    //   0.299, 0.587, 0.114) and "maskTexture" (p, its `maskChannel`), the
    //   box means of I, p, I·p and I·I;
    // - model: the box means of those ("inputImageTexture"), the linear
    //   model a = cov(I, p) ÷ (var(I) + 0.01), b = mean(p) − a·mean(I), applied
    //   to the guide's grey at the pixel ("originImageTexture") and sharpened
    //   by l = 1 ÷ (1 + exp(−8 (a·I0 + b − 0.5))); written as (l, l, l, 1)
    //   or, with `intoAlpha`, as l in all four channels.
    static std::string guidedMomentsShader(int radius, char maskChannel);
    static std::string guidedModelShader(int radius, bool intoAlpha);

    // The earlier chain stages whose render target holds a cleaner image of
    // the frame, by order key (beauty 1000, skin tone 1500, colour filter
    // 2000, reshape 3000, night mode 3500).
    static const std::map<float, std::string>& renderTargetTags();
    static constexpr float kColorFilterOrderKey = 2000.f;
    static constexpr int kFallbackWidth = 64;
    static constexpr int kFallbackHeight = 112;
};

}  // namespace VQE
