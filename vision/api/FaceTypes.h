#pragma once
// Records of the face detection and landmark module, as it writes them.

#include <cstdint>

#include "vision/core/VisionTypes.h"

namespace vision {

constexpr int32_t AI_MAX_FACE_NUM = VORPA_AI_MAX_FACE_NUM;
constexpr int32_t AI_FACE_POINT_NUM = VORPA_AI_FACE_POINT_NUM;

// The library-wide point, box and face records.
using ::AIPoint;
using ::AIRect;
using ::AIFaceInfoBase;
using ::AIFaceInfoExtra;
using ::AIFaceInfo;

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
