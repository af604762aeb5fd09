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
    int32_t face_count;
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

// Constants describing the face module's running cost.
struct FaceRuntimeInfo {
    float a;
    float b;
    int32_t c;
    bool d;
};

static_assert(sizeof(AIFaceOcclusionInfo) == 10 * 8 + 4, "ten faces, then the count");
static_assert(sizeof(AIFaceMask) == 32 && sizeof(AIFaceMaskInfo) == 10 * 32 + 8, "mask entries of 32 bytes");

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
