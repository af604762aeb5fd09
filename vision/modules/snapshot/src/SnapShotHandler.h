#pragma once
// The snapshot judge: after motion, the first still frame (at least
// frame_interval frames after the last take) schedules a take frame_delay
// frames later, called off when motion returns first.  Motion is counted
// with dense flow on small grey frames, its threshold scaled by the width of
// the person in the alpha matte.  One thread at a time.

#include <string>

#include <opencv2/core.hpp>

namespace cv {
class DenseOpticalFlow;
}

namespace vorpa {
namespace matting {
namespace snapshot {

struct Parameter {
    int frame_interval = 0;
    int frame_delay = 0;
    int long_time_scale = 1;

    std::string ToString() const;
};

class ModuleHandler {
public:
    ModuleHandler();
    virtual ~ModuleHandler() = default;

    // `frame` BGR and `matte` 8-bit, both at the work size.
    bool JudgeTake_(const cv::Mat& frame, const cv::Mat& matte);

    bool result = false;
    Parameter parameter;
    cv::Ptr<cv::DenseOpticalFlow> flow_estimator;
    cv::Mat flow;
    int moving_count = 0;
    int smoothed_moving_count = 0;
    float smoothing = 0.05f;
    float motion_thresholds[3] = {1.0f, 2.0f, 2.1f};
    int base_count = 1200;
    cv::Mat foreground_points;
    int person_width = 0;
    float minimum_foreground = 100.0f;
    float width_bounds[2] = {50.0f, 70.0f};
    bool has_previous = false;
    cv::Mat previous_grey;
    cv::Mat current_grey;
    int frame_counter = 0;
    int last_take = 0;
    int scheduled_take = 0;
    int last_motion = 0;
    bool armed = true;
    bool take_now = false;
    bool cancelled = false;
};

}  // namespace snapshot
}  // namespace matting
}  // namespace vorpa
