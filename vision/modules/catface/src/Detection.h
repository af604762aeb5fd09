#pragma once
// The cat face box detector: the frame scaled to a short side of 256 and a
// long side rounded up to a multiple of 32, one run of the region-based
// network, its boxes decoded, largest first, in the given image's pixels.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/core/rfcn/RfcnDetector.h"

namespace brevalto {
class Thrustor;
}

namespace vorpa {
namespace catface {

using Box = rfcn::Box;

// True when a's area is larger than b's (areas in whole pixels).
bool cmp(const std::pair<int, Box>& a, const std::pair<int, Box>& b);

class Detection {
public:
    Detection();
    ~Detection();

    // The nine outputs of the network, first-stage names first.
    static const std::vector<std::string> layer_out_names_v0;

    bool init(const std::string& config, const char* weights, int64_t weight_len);
    // 0; -1 for an empty image or a network that is not built or cannot run.
    int detect(const cv::Mat& image, std::vector<cv::Rect_<float>>& boxes, std::vector<float>& confidences,
               int short_side);
    void release();

    // The network input size for an image of width x height.
    static cv::Size InputSize(int width, int height, int short_side);
    // Decoder boxes (network input pixels of Wn x Hn) sorted by area and
    // appended as rectangles of a W x H image, each with confidence 1.
    static void ToImageBoxes(std::vector<std::pair<int, Box>>& decoded, int Wn, int Hn, int W, int H,
                             std::vector<cv::Rect_<float>>& boxes, std::vector<float>& confidences);

    brevalto::Thrustor* net() { return m_net.get(); }
    // The network input size of the last detection.
    cv::Size inputSize() const { return m_shape; }

private:
    std::unique_ptr<brevalto::Thrustor> m_net;
    std::vector<std::string> m_names;
    RfcnDetector m_decoder;
    cv::Mat m_scaled;
    cv::Size m_shape;
};

}  // namespace catface
}  // namespace vorpa
