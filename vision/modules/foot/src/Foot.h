#pragma once
// One tracked foot as the handler keeps it between frames; copies carry the
// images and flags along.

#include <array>
#include <deque>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/modules/foot/src/FootMath.h"
#include "vision/modules/foot/src/FootTypes.h"

namespace vorpa {
namespace module {
namespace foot {

struct Foot {
    int id = 0;
    cv::Rect box;  // square crop box in the upright frame
    std::vector<Joint2d> joints;
    std::vector<Joint2d> track_joints;  // smoothed points used for cropping
    float u[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    bool is_left = false;
    float foot_prob = -1.0f;
    float aux_prob = -1.0f;
    float left_prob = -1.0f;
    float side_threshold = 0.5f;
    float prev_foot_prob = -1.0f;
    cv::Rect segment_box;
    float trans[12] = {};
    float crop_angle = 0.0f;
    cv::Mat crop;  // this frame's 128 x 128 key-point crop
    std::vector<Joint3d> joints3d;    // template in camera coordinates
    std::vector<Joint2d> prev_joints;  // key points of the previous frame

    // Delay-mode tracking state.
    std::vector<cv::Point2f> tracked_points;
    std::vector<Joint2d> warped_joints;
    float flow_ratio = 0.0f;
    int tracked_pairs = 0;
    Quaternion prev_rotation;
    bool prev_rotation_valid = false;
    std::deque<std::array<float, 12>> trans_history;
    std::deque<float> ratio_history;
    std::deque<int> pair_history;

    // Light per-frame smoothing against the previous frame's points.
    void smoothKeypointsV1();
    // Delay mode: the points used for the next crop, held while they move
    // little.
    void smoothKeypointsForTracking();
    void updatePrevJoints2d() { prev_joints = joints; }

    // Leg segmentation tracking state at the 120 x 120 working size.
    cv::Mat identityMap;  // CV_32FC2, element (i, j) = (j, i)
    cv::Mat warpMap;      // identity plus flow
    cv::Mat curGray;
    cv::Mat prevGray;
    cv::Mat segmentation;  // CV_8UC3
    cv::Mat prevSegmentation;
    cv::Mat warpedSegmentation;
    cv::Mat squaredFlow;
    bool hasPrevSegmentation = false;
    bool segmentedByNetwork = true;
    bool trackingEnabled = true;
};

}  // namespace foot
}  // namespace module
}  // namespace vorpa
