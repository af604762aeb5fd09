#pragma once
// C functions of the hand module and the records they fill.  Models are
// loaded one detection-mode bit at a time; a prediction fills up to two
// hands, the extra call their 3D key points, and the ring call the ring
// result memory the module made for one image size.

#include <cstdint>

#include "vision/api/ModuleRegistry.h"

namespace vision {

constexpr int32_t HS_MAX_HAND_NUM = 2;
constexpr int32_t HS_KEY_POINT_NUM = 22;
constexpr int32_t HS_EXTENSION_POINT_NUM = 2;
constexpr int32_t HS_KEY_POINT_3D_NUM = 21;

// Detection-mode bits; each is also the kind of its model.
constexpr int64_t HAND_MODEL_DETECT = 1;
constexpr int64_t HAND_MODEL_BOX_REG = 2;
constexpr int64_t HAND_MODEL_GESTURE = 4;
constexpr int64_t HAND_MODEL_KEYPOINT = 8;
constexpr int64_t HAND_MODEL_SEGMENT = 16;
constexpr int64_t HAND_MODEL_KEY_POINT_3D = 32;
constexpr int64_t HAND_MODEL_LEFTRIGHT = 64;
constexpr int64_t HAND_MODEL_RING = 128;

// Parameter ids of HS_SetParam.
constexpr int32_t HS_PARAM_MAX_HAND_NUM = 2;
constexpr int32_t HS_PARAM_CLS_SMOOTH = 4;
constexpr int32_t HS_PARAM_LOW_POWER = 6;
constexpr int32_t HS_PARAM_AUTO_MODE = 7;
constexpr int32_t HS_PARAM_NARUTO_GESTURE = 12;
constexpr int32_t HS_PARAM_DETECT_INTERVAL = 14;
constexpr int32_t HS_PARAM_RING_POSITION = 17;

struct HandKeyPoint {
    float x;
    float y;
    uint8_t is_detect;
};

struct HandKeyPoint3d {
    float x;
    float y;
    float z;
    uint8_t is_detect;
};

struct HandBox {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct HandEntry {
    int32_t id;
    HandBox rect;
    uint32_t action;  // gesture number
    float rot_angle;
    float score;
    float rot_angle_bothhand;
    HandKeyPoint key_points[HS_KEY_POINT_NUM];
    HandKeyPoint key_points_extension[HS_EXTENSION_POINT_NUM];
    uint32_t seq_action;
    const uint8_t* segment;  // module-owned, segment_width x segment_height bytes
    int32_t segment_width;
    int32_t segment_height;
};

struct HandResult {
    HandEntry hands[HS_MAX_HAND_NUM];
    int32_t hand_count;
};

struct HandExtraEntry {
    int32_t index;  // hand slot
    HandKeyPoint3d key_points_3d[HS_KEY_POINT_3D_NUM];
    float left_prob;
    float hand_scale;
};

struct HandExtraResult {
    HandExtraEntry hands[HS_MAX_HAND_NUM];
    int32_t hand_count;
};

struct HandRingEntry {
    int32_t index;             // hand slot
    int32_t ring_render_mode;  // 0 hide, 1 or 2 draw
    float ring_rt_trans[12];   // 3 x 4, row by row: rotation, then translation
};

// Made by HS_MallocResultForRingMemory, which also allocates `mask`
// (mask_height rows of mask_width bytes); the ring call writes into it and
// HS_FreeResultForRingMemory frees both.
struct HandRingMemory {
    HandRingEntry rings[HS_MAX_HAND_NUM];
    uint8_t* mask;
    int32_t mask_height;
    int32_t mask_width;
    int32_t ring_count;
};

struct HandApi {
    int32_t (*HS_CreateHandler)(void** handle);
    int32_t (*HS_ReleaseHandle)(void* handle);
    int32_t (*HS_SetModelFromBuf)(void* handle, int64_t kind, const char* data, int64_t size);
    int32_t (*HS_SetParam)(void* handle, int32_t id, float value);
    int32_t (*HS_DoPredict)(void* handle, const void* pixels, int32_t format, int32_t width, int32_t height,
                            int32_t stride, int32_t rotation, int64_t mode, HandResult* result, int32_t delay);
    int32_t (*HS_GetHandResultExtra)(void* handle, HandExtraResult* extra);
    HandRingMemory* (*HS_MallocResultForRingMemory)(void* handle, int32_t height, int32_t width);
    int32_t (*HS_GetHandResultForRing)(void* handle, HandRingMemory* memory);
    int32_t (*HS_FreeResultForRingMemory)(void* handle, HandRingMemory* memory);
};

}  // namespace vision
