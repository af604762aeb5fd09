#pragma once
// The AR effect data record: what the SLAM detection tasks estimate for the
// frame (camera pose, light, plane, circle, feature points, gestures) and
// what the SLAM adapter hands over from the graph (the SLAM result object,
// the tracker handle, the track status).  Readers find it in the frame
// bundle under "zask_tarn_slam" and "ar_pose_handle".

#include <cstdint>
#include <vector>

#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"

// A detected plane; valid while its identifier is not empty.
struct vqe_plane {
    float normal[3] = {0.0f, 1.0f, 0.0f};
    float offset = 0.0f;
    float extent[3] = {};
    float center[3] = {};
    char identifier[64] = {};
};

namespace VQE {

struct vqe_AR_effect_data_st : algorithm_internal_result_st {
    float projection[16] = {};  // row by row
    float camera_rotation[9] = {};
    float camera_translation[3] = {};
    float light_estimate[4] = {};
    vqe_plane plane;
    int32_t plane_type = 0;
    bool circle_found = false;
    int32_t circle_id = -1;
    float circle_position[3] = {};
    float circle_normal[3] = {};
    float circle_radius = 0.0f;
    float plane_rotation[9] = {};
    float plane_translation[3] = {};
    int32_t feature_point_count = 0;
    std::vector<float> feature_points;  // 2 per point
    std::vector<float> feature_depths;
    bool with_depth = false;
    int32_t tracking_state_reason = 0;
    bool plane_hit = false;
    void* platform_camera = nullptr;  // not owned
    void* tracker = nullptr;          // not owned
    bool valid = false;
    int32_t tracking_state = 0;
    int32_t plane_detected = 0;
    bool new_plane = false;
    bool default_click = false;
    float touch_point[2] = {};
    bool touched = false;
    uint8_t touch_kind = 0;
    float pan[2] = {};
    float pan_value = 0.0f;
    bool panned = false;
    float scale[2] = {};
    bool scaled = false;
    float rotation[2] = {};
    bool rotated = false;
    bool touch_down = false;
    bool touch_up = false;
    // Handed over by the SLAM adapter: the frame's SLAM result object (type
    // 13 of the scene-engine result), the tracker behind it and its status.
    void* slam_result = nullptr;  // not owned
    void* slam_handle = nullptr;  // not owned
    int32_t track_status = -1;

    const char* getClassName() const override { return "vqe_AR_effect_data_st"; }
    vqe_AR_effect_data_st* clone() const override { return new vqe_AR_effect_data_st(*this); }
    // Back to the constructed state; the feature lists keep their storage.
    void clear() override {
        std::vector<float> points = std::move(feature_points);
        std::vector<float> depths = std::move(feature_depths);
        *this = vqe_AR_effect_data_st();
        points.clear();
        depths.clear();
        feature_points = std::move(points);
        feature_depths = std::move(depths);
    }
};

}  // namespace VQE
