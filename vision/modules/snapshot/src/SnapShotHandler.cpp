#include "vision/modules/snapshot/src/SnapShotHandler.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

namespace vorpa {
namespace matting {
namespace snapshot {

std::string Parameter::ToString() const {
    return "[Param] frame_delay = " + std::to_string(frame_delay) + "\n[Param] frame_interval = " +
           std::to_string(frame_interval) + "\n[Param] long_time_scale = " + std::to_string(long_time_scale) + "\n";
}

ModuleHandler::ModuleHandler()
    : flow_estimator(cv::DISOpticalFlow::create(cv::DISOpticalFlow::PRESET_ULTRAFAST)) {}

bool ModuleHandler::JudgeTake_(const cv::Mat& frame, const cv::Mat& matte) {
    cv::Mat binary;
    cv::threshold(matte, binary, 127, 255, cv::THRESH_BINARY);
    frame_counter = frame_counter > 9999 ? 0 : frame_counter + 1;

    if (!has_previous) {
        cv::cvtColor(frame, previous_grey, cv::COLOR_BGR2GRAY);
        has_previous = true;
        take_now = false;
    } else {
        cv::cvtColor(frame, current_grey, cv::COLOR_BGR2GRAY);
        cv::findNonZero(binary, foreground_points);
        if (foreground_points.total() < static_cast<size_t>(minimum_foreground)) {
            // Too little person to judge: disarm, keep the last width.
            armed = false;
            take_now = false;
        } else {
            int min_x = INT32_MAX, max_x = INT32_MIN;
            for (size_t i = 0; i < foreground_points.total(); ++i) {
                const int x = foreground_points.at<cv::Point>(static_cast<int>(i)).x;
                min_x = std::min(min_x, x);
                max_x = std::max(max_x, x);
            }
            person_width = max_x - min_x + 1;
        }
        const float threshold = person_width < width_bounds[0]   ? motion_thresholds[0]
                                : person_width < width_bounds[1] ? motion_thresholds[1]
                                                                 : motion_thresholds[2];
        flow_estimator->calc(current_grey, previous_grey, flow);
        moving_count = 0;
        for (int y = 0; y < flow.rows; ++y) {
            const cv::Point2f* f = flow.ptr<cv::Point2f>(y);
            for (int x = 0; x < flow.cols; ++x)
                if (std::sqrt(f[x].x * f[x].x + f[x].y * f[x].y) > threshold) ++moving_count;
        }
        smoothed_moving_count = static_cast<int>(static_cast<double>(smoothing) * static_cast<float>(smoothed_moving_count) +
                                                 (1.0 - static_cast<double>(smoothing)) * moving_count);
        current_grey.copyTo(previous_grey);

        const int T = (base_count + static_cast<int>(person_width * 1.25)) * parameter.long_time_scale;
        if (smoothed_moving_count < T && frame_counter - last_take > parameter.frame_interval && armed) {
            armed = false;
            take_now = true;
            cancelled = false;
            last_take = frame_counter;
        } else if (smoothed_moving_count > T) {
            armed = true;
            take_now = false;
            last_motion = frame_counter;
        } else {
            armed = false;
            take_now = false;
        }
        if (take_now) scheduled_take = last_take + parameter.frame_delay;
    }
    if (frame_counter <= scheduled_take && armed) cancelled = true;
    result = frame_counter == scheduled_take && !cancelled;
    return result;
}

}  // namespace snapshot
}  // namespace matting
}  // namespace vorpa
