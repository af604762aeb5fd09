#pragma once
// The per-face-slot state of the gaze module that carries from frame to
// frame: pose, normalised eye images, network angles, smoothed gaze and the
// eye-open hysteresis.

#include <cstdint>

#include <opencv2/core.hpp>

namespace vorpa {
namespace module {
namespace gaze_estimation {

struct EYESTRUCT {
    int64_t face_id = -1;
    bool valid = false;
    cv::Mat head_r = cv::Mat::zeros(3, 1, CV_32F);
    cv::Mat head_t = cv::Mat::zeros(3, 1, CV_32F);
    cv::Point3f leye_pos;
    cv::Point3f reye_pos;
    cv::Mat leye_img;
    cv::Mat reye_img;
    cv::Mat leye_headpose = cv::Mat::zeros(1, 2, CV_32F);
    cv::Mat reye_headpose = cv::Mat::zeros(1, 2, CV_32F);
    cv::Mat leye_conv = cv::Mat::eye(3, 3, CV_32F);
    cv::Mat reye_conv = cv::Mat::eye(3, 3, CV_32F);
    cv::Point2f leye_gaze_ang;  // (yaw, pitch)
    cv::Point2f reye_gaze_ang;
    cv::Point3f leye_gaze;
    cv::Point3f reye_gaze;
    cv::Point2f smooth_ang{0.0f, 0.0f};
    cv::Point2f prev_end2d{0.0f, 0.0f};
    bool eyes_open = false;
    int32_t open_count = 9;
};

}  // namespace gaze_estimation
}  // namespace module
}  // namespace vorpa
