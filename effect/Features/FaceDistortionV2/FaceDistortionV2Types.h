#pragma once
// Records of the parametric face distortion: one distortion item (a primitive
// placed by face landmarks; its 38 words double as the value kinds of
// setValue), the hand-distance animation item and the filter record a
// "FaceDistortionV2" package parses into.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/Base/FTTriggerStatus.h"
#include "effect/base/ProtocolParams.h"

namespace VQE {

struct vqe_face_distortionV2_item_st {
    int32_t type = 0;  // 1 Bulge, 2 Pinch, 3 Shift, 4 Twist, 5 BulgeEx, 8 Stretch
    int32_t c_idx1 = 0, c_idx2 = 0, c_idx3 = 0;
    float c_lamda1 = 0.f, c_lamda2 = 0.f;
    int32_t rx_cood = 0;  // 0 x distance, 2 true distance, other y distance
    int32_t rx_idx1 = 0, rx_idx2 = 0;
    float rx_scale = 0.f;
    int32_t ry_cood = 0;
    int32_t ry_idx1 = 0, ry_idx2 = 0;
    float ry_scale = 0.f;
    int32_t angle_type = 0;  // 0 none, 1 against the x axis, 2 against the y axis
    int32_t angle_dir_start_idx = 0, angle_dir_end_idx = 0;
    float scale_x = 0.f, scale_y = 0.f;
    float range_min = 0.f, range_max = 0.f;
    int32_t sign_x = 0, sign_y = 0;
    float curve = 0.f;
    int32_t t_idx1 = 0, t_idx2 = 0, t_idx3 = 0;  // negative: none
    float t_lamda1 = 0.f, t_lamda2 = 0.f;
    float t_scale = 0.f;
    float ext_s0_x = 0.f, ext_s0_y = 0.f;
    float ext_px = 0.f, ext_py = 0.f;
    float ext_curve0_x = 0.f, ext_curve0_y = 0.f;
    float ext_curve1_x = 0.f, ext_curve1_y = 0.f;

    static constexpr int kWords = 38;
    // Word `kind` (1..37) set from a float; integer words take it truncated.
    bool setWord(int kind, float value);
};
static_assert(sizeof(vqe_face_distortionV2_item_st) == 38 * 4, "the item is 38 words");

// Whether every landmark the item reads lies in 0..pointCount-1: centre and
// radius always, the direction when it has an angle, the target for Shift
// and Stretch (a Shift's negative first or second target index means "none").
bool distortionIndicesValid(const vqe_face_distortionV2_item_st& item, int pointCount);

struct hand_distance_animator_st {
    int32_t frameCount = 1;
    int32_t direct = 1;  // 1 upper half of the range, -1 lower half, 0 both
    float minRatio = 0.f;
    float maxRatio = 0.f;
    float orientationRatio = 1.0f;
};

struct vqe_filter_face_distortionV2_st : vqe_base_filter_st {
    static constexpr const char* DEFAULT_FILTER = "FaceDistortionV2Common";

    vqe_filter_face_distortionV2_st() { filterType = DEFAULT_FILTER; }

    bool lockPortrait = false;
    std::unique_ptr<vqe_ft_trigger_st> trigger;
    std::unique_ptr<hand_distance_animator_st> handDistance;
    std::vector<vqe_face_distortionV2_item_st> items;
    std::string faceType = "default";
};

// Landmark counts of the three face kinds.
constexpr int kHumanFacePoints = 106;
constexpr int kDogFacePoints = 76;
constexpr int kCatFacePoints = 82;

}  // namespace VQE
