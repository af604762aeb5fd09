#pragma once
// Records shared by the skeleton module's detector and tracker.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace vorpa {
namespace skeleton {

// One key point in image pixels; a missing one is (-1, -1) and not detected.
struct KD_Keypoint {
    int32_t x = -1;
    int32_t y = -1;
    float score = -1.f;
    int32_t is_detect = 0;
};

using KeypointList = std::vector<KD_Keypoint>;
using KeypointNameMap = std::map<std::string, int>;

// One person followed by the tracker.
struct KT_TrackedKeypointObject {
    int32_t id = 0;
    KeypointList keypoints;
    cv::Rect trackBox{-1, -1, -1, -1};   // fed to the single-person detector next time
    cv::Rect resultBox{-1, -1, -1, -1};  // the detector box the person was found in
    cv::Point2f center{-1.f, -1.f};
    int32_t reward = 0;
    int32_t valid = 0;
    int32_t prevIdx = -1;
    int32_t matched = 0;
    std::vector<float> backboneFeat;
    std::vector<float> heatmap;
};

// One delivered person.
struct KT_KeypointObject {
    int32_t id = 0;
    KeypointList keypoints;
    cv::Rect box;
    std::vector<float> backboneFeat;
    std::vector<float> heatmap;
};

// The settings that shape a person's tracking box.
struct BoxGeometryParams {
    float tall_ratio = 0.8f;
    float tall_x_margin = 0.4f;
    float wide_x_margin = 0.2f;
    float wrist_x_margin = 0.f;
    float y_margin = 0.2f;
    float slim_pad_ratio = 0.5f;
    int min_box_width = 32;
    int min_box_height = 32;
    float ankle_bottom_ratio = 0.6f;
    float head_top_ratio = 5.f;
    float overlap_split_ratio = 0.3f;
    int hip_center = 1;
};

}  // namespace skeleton
}  // namespace vorpa
