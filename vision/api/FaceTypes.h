#pragma once
// Records of the face detection and landmark module, as it writes them.

#include <cstdint>

#include "vision/core/VisionTypes.h"

namespace vision {

constexpr int32_t AI_MAX_FACE_NUM = 10;
constexpr int32_t AI_FACE_POINT_NUM = 106;

// The library-wide point and box records.
using ::AIPoint;
using ::AIRect;

struct AIFaceInfoBase {
    AIRect rect;
    float score;
    AIPoint points_array[AI_FACE_POINT_NUM];
    float visible_array[AI_FACE_POINT_NUM];
    float yaw;    // degrees
    float pitch;  // degrees
    float roll;   // degrees
    float eye_dist;  // pixels
    int32_t id;
    uint32_t action;
    int32_t tracking_cnt;
};

struct AIFaceInfoExtra {
    int32_t eye_count;
    int32_t eyebrow_count;
    int32_t lips_count;
    int32_t iris_count;
    AIPoint eye_left[22];
    AIPoint eye_right[22];
    AIPoint eyebrow_left[13];
    AIPoint eyebrow_right[13];
    AIPoint lips[64];
    AIPoint left_iris[20];
    AIPoint right_iris[20];
};

struct AIFaceInfo {
    AIFaceInfoBase base_infos[AI_MAX_FACE_NUM];
    AIFaceInfoExtra extra_infos[AI_MAX_FACE_NUM];
    int32_t face_count;
};

// Per face, in face order.
struct AIFaceOcclusion {
    float prob;
    int32_t id;
};

struct AIFaceOcclusionInfo {
    AIFaceOcclusion faces[AI_MAX_FACE_NUM];
};

// One mouth, teeth or face mask; the bytes and the matrix belong to the module.
struct AIFaceMask {
    int32_t mask_size;
    const uint8_t* mask;     // mask_size x mask_size bytes
    const float* warp_mat;   // 2 x 3, image to mask
    int32_t face_id;
};

struct AIFaceMaskInfo {
    AIFaceMask face_mask[AI_MAX_FACE_NUM];
    int32_t face_count;
};

// Attribute module, per face.
struct AIFaceAttrInfo {
    float age;
    float boy_prob;
    float attractive;
    float happy_score;
    int32_t exp_type;
    float exp_probs[7];
    float extra0;
    float extra1;
};

struct AIFaceAttrResult {
    AIFaceAttrInfo attr_info[AI_MAX_FACE_NUM];
    int32_t face_count;
};

}  // namespace vision
