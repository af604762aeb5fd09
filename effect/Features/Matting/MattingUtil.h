#pragma once
// Helpers shared by the matting filters: the animated border colours and the
// mask record a frame draws with.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "render_core/core/Color.h"

namespace cv {
class Mat;
template <typename T>
class Point_;
template <typename T, int n>
class Vec;
}  // namespace cv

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
    // The band round the person, for the moving dash: the mask (maskWidth ×
    // maskHeight bytes) resized to W × H, cut at 204, its contours resampled
    // every `gapLength` pixels, offset outwards by `thickness`, paired point
    // by point and cut open where they run along the image border.  Each
    // strip alternates outer and inner points.  False for a null or empty
    // mask or bad sizes.
    static bool getEdgeWords(const unsigned char* mask, int maskWidth, int maskHeight, int W, int H,
                             std::vector<std::vector<cv::Point_<int>>>& strips, int gapLength, int thickness);
    // The resampled contours (holes narrower than 2t + 5 dropped) and the
    // region they enclose; -1 for bad arguments.
    static int recombConsWithGapLens(int W, int H, int margin, int gapLength, int thickness,
                                     const std::vector<std::vector<cv::Point_<int>>>& contours,
                                     const std::vector<cv::Vec<int, 4>>& hierarchy,
                                     std::vector<std::vector<cv::Point_<int>>>& out, cv::Mat& regionMask);
    // Each contour moved `thickness` pixels out of the region, point for point.
    static int getOutterCons(int W, int H, int thickness, cv::Mat regionMask,
                             const std::vector<std::vector<cv::Point_<int>>>& contours,
                             std::vector<std::vector<cv::Point_<int>>>& out);
    // Pairs inner and outer points into strips, cutting out runs of pairs that
    // lie within `margin` of the image border.
    static int removeEdges(int W, int H, int margin, const std::vector<std::vector<cv::Point_<int>>>& inner,
                           const std::vector<std::vector<cv::Point_<int>>>& outer,
                           std::vector<std::vector<cv::Point_<int>>>& strips);
    // The crossing of the lines through (x1, y1)–(x2, y2) and (x3, y3)–(x4,
    // y4); false for lines within 16 degrees of parallel.
    static bool _getCross(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                          cv::Point_<float>& cross);
    static void mergeVector(const std::vector<std::vector<cv::Point_<int>>>& lists,
                            std::vector<cv::Point_<int>>& out);

    static constexpr float kColorFilterOrderKey = 2000.f;
    static constexpr int kFallbackWidth = 64;
    static constexpr int kFallbackHeight = 112;
};

}  // namespace VQE
