#pragma once
// Leg and foot masks of one foot crop.  The segmentation is kept per foot at
// 120 x 120, carried between frames by DIS optical flow, and the network runs
// again only when the crop has moved; a fresh result is averaged with the
// warped previous one.  One flow object serves all feet of a handler, so the
// feet are segmented one after another.

#include <vector>

#include <opencv2/core.hpp>

#include "vision/modules/foot/src/Foot.h"
#include "vision/modules/foot/src/FootBaseModel.h"

namespace cv {
class DenseOpticalFlow;
}

namespace vorpa {
namespace module {
namespace foot {

class LegSegmentor : public FootBaseModel {
public:
    explicit LegSegmentor(const Parameter& param);
    ~LegSegmentor() override;

    // Writes channel 2 of the segmentation into `first` and channel 1 into
    // `second`, both at the crop's size (into their buffers when they already
    // have that size and type).  -102 not loaded, -109 no runner, runNet's
    // codes, -105 for an output that is not input height x width x 3; on a
    // network failure the segmentation and masks stay as they were.
    int getSegmentation(const cv::Mat& crop, cv::Mat& first, cv::Mat& second, Foot& foot);
    // Mean squared flow against the previous crop, per pixel of `image`.
    float getTrackingV(cv::Mat image, Foot& foot, int width, int height);
    int fixAlphaByTracking(Foot& foot);
    int mapLocalToOrigin(const cv::Mat& channel, cv::Mat& out, int width, int height);

    // Calls of the network since construction.
    int networkRuns() const { return m_network_runs; }

private:
    cv::Ptr<cv::DenseOpticalFlow> m_flow;
    std::vector<float> m_out;
    int m_network_runs = 0;
};

}  // namespace foot
}  // namespace module
}  // namespace vorpa
