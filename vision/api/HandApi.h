#pragma once
// C functions of the hand module and the records they fill.  Models are
// loaded one detection-mode bit at a time; a prediction fills up to two
// hands, the extra call their 3D key points, and the ring call the ring
// result memory the module made for one image size.

#include <cstdint>

#include "vision/api/ModuleRegistry.h"
#include "vision/core/VisionTypes.h"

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

struct HSKeyPoint3D {
    float x;
    float y;
    float z;
    bool is_detect;
};

// Key points are `ZVKeyPoint`s and the box an `AIRect` in pixels of the
// input image (both from vision/core/VisionTypes.h).
struct HSHandInfo {
    int32_t id;
    AIRect rect;
    int32_t action;  // gesture class, 99 when none was computed
    float rot_angle;
    float score;
    float rot_angle_bothhand;
    ZVKeyPoint key_points[HS_KEY_POINT_NUM];
    ZVKeyPoint key_points_extension[HS_EXTENSION_POINT_NUM];
    int32_t seq_action;
    uint8_t* segment_data;  // module-owned, segment_width x segment_height bytes
    int32_t segment_width;
    int32_t segment_height;
};

struct HSHandResult {
    HSHandInfo p_hands[HS_MAX_HAND_NUM];
    int32_t hand_count;
};

struct HSHandExtraInfo {
    int32_t index;  // hand slot
    HSKeyPoint3D key_points_3d[HS_KEY_POINT_3D_NUM];
    float left_prob;
    float hand_scale;
};

struct HSHandExtraResult {
    HSHandExtraInfo hands[HS_MAX_HAND_NUM];
    int32_t hand_count;
};

struct HSRingInfo {
    int32_t index;             // hand slot
    int32_t ring_render_mode;  // 0 hide, 1 or 2 draw
    float ring_rt_trans[12];   // 3 x 4, row by row: rotation, then translation
};

// Made by HS_MallocResultForRingMemory, which also allocates `mask`
// (mask_height rows of mask_width bytes); the ring call writes into it and
// HS_FreeResultForRingMemory frees both.
struct HSRingResult {
    HSRingInfo rings[HS_MAX_HAND_NUM];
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
                            int32_t stride, int32_t rotation, int64_t mode, HSHandResult* result, int32_t delay);
    int32_t (*HS_GetHandResultExtra)(void* handle, HSHandExtraResult* extra);
    HSRingResult* (*HS_MallocResultForRingMemory)(void* handle, int32_t height, int32_t width);
    int32_t (*HS_GetHandResultForRing)(void* handle, HSRingResult* memory);
    int32_t (*HS_FreeResultForRingMemory)(void* handle, HSRingResult* memory);
    // Path form of HS_SetModelFromBuf: the module reads the model file itself.
    int32_t (*HS_SetModel)(void* handle, int64_t kind, const char* path);
};

}  // namespace vision
