#pragma once
// Learned photo enhancement in bilateral-grid form.  A small network looks at
// a net-size copy of the frame and predicts a grid of 3 x 4 affine colour
// transforms (16 x 16 cells, 8 luminance bins); a pointwise curve of the
// pixel (the guide) picks the bin, and slicing the grid at full resolution
// gives the enhanced frame.  The network may run only every `interval`
// frames; in between the grid moves linearly from the previous network grid
// to the latest.
//
// One thread per handle.  Owns its run object, grids, guide parameters and
// work images.  Wrong image types raise OpenCV assertion errors; every other
// failure is a negative code with one log line.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/api/HdrNetApi.h"

namespace brevalto {
class Thrustor;
}

namespace vorpa {
namespace hdrnet {

using HdrnetModelParam = vision::HdrnetModelParam;
static_assert(sizeof(HdrnetModelParam) == 112 * sizeof(float), "the guide parameters are 112 floats");

enum HdrnetModelType { kBackPic = 0, kFrontPic = 1, kEffectBackFast = 2, kToneM128 = 3, kToneH256 = 4 };
// 0 RGB, 1 RGBA, 2 BGR, 3 BGRA; other non-zero values behave as 3.
enum HdrnetImageFormat { kHdrnetRGB = 0, kHdrnetRGBA = 1, kHdrnetBGR = 2, kHdrnetBGRA = 3 };

constexpr int kGridCells = 16;
constexpr int kGridBins = 8;
constexpr int kGridSize = 3 * kGridCells * kGridCells * kGridBins * 4;

// Converts 8-bit 3- or 4-channel pixels in `format` to RGB (a copy for RGB).
void convertImageToRGB(const cv::Mat& image, int format, cv::Mat& out);

class Hdrnet {
public:
    Hdrnet();
    virtual ~Hdrnet();
    Hdrnet(const Hdrnet&) = delete;
    Hdrnet& operator=(const Hdrnet&) = delete;

    // Restarts the schedule with a network run every n frames; -1 for n <= 0.
    int SetInterval(int n);
    int InitModel(int kind, const char* path);
    // 0; -3 null buffer; -5 package, kind or entry problems; -1 when the
    // network cannot be built or its input size is unusable.
    int InitModelFromBuf(int kind, const char* buffer, int64_t length);
    // The guide parameters, null until a model is loaded.
    const HdrnetModelParam* getModelParam() const { return model_param.get(); }

    // The grid for this frame into `grid` (written on network frames).
    int RunGridNet(const cv::Mat& image, int format, const float** out);
    int RunGridNetFloat(const cv::Mat& rgb);
    // The mean L*a*b* change of a 16 x 16 copy of the last network input.
    int PredictDiff(const float** out);
    int PredictDiffImpl(const cv::Mat& rgb_float, cv::Vec3f& mean);
    void GuideMap(const cv::Mat& rgb_float, cv::Mat& out) const;
    // Enhances `image` (8-bit RGB-ordered by `format`) into RGB `out`.
    int ProcessAllInCPU(const cv::Mat& image, int format, cv::Mat& out);
    // Slices `grid` (3, 256, 8, 4) at every pixel of the float RGB image.
    void Silcing(const cv::Mat& rgb_float, const float* grid, const cv::Mat& guide, cv::Mat& out) const;

    int netWidth() const { return net_width; }
    int netHeight() const { return net_height; }
    int getInterval() const { return interval; }
    int frameCount() const { return frame_count; }
    const float* currentGrid() const { return grid.data(); }

private:
    int net_height = 0;
    int net_width = 0;
    std::vector<std::string> model_names;
    std::vector<std::string> param_names;
    std::string output_name;
    std::string model_key;
    std::unique_ptr<brevalto::Thrustor> net;
    bool net_ready = false;
    int grid_size = kGridSize;
    std::vector<float> grid, grid_prev, grid_next;
    int frame_count = 0;
    int interval = 1;
    bool have_prev = false;
    float diff[3] = {0, 0, 0};
    int diff_size = 3;
    int diff_count = 0;
    cv::Mat resized_input, rgb_input, float_input, small_input, small_enhanced, small_guide;
    std::unique_ptr<HdrnetModelParam> model_param;
};

}  // namespace hdrnet
}  // namespace vorpa
