#pragma once
// C functions and records of the foot module.

#include <cstdint>

#include "vision/api/ModuleRegistry.h"

namespace vision {

constexpr int32_t kFootKeyPoints = 66;
constexpr int32_t kFootSegmentBytes = 25600;

struct FootImageArgs {
    const void* image;
    int32_t pixel_fmt;
    int32_t width;
    int32_t height;
    int32_t bytes_per_row;
    int32_t rotation;
};

struct FootKeyPoint {
    float x;
    float y;
    uint8_t is_detect;
};

struct FootRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct FootEntry {
    int32_t id;
    FootRect box;
    float left_prob;
    bool is_left;
    float foot_prob;
    FootKeyPoint key_points[kFootKeyPoints];
    int64_t extra64;
    int32_t extra32;
    uint8_t extra8;
    uint8_t* segment;         // kFootSegmentBytes, owned by the result memory
    uint8_t* segment_second;  // kFootSegmentBytes
    FootRect segment_box;
    float pose[12];  // 3 x 4, row by row
};

struct FootResult {
    FootEntry feet[2];
    int32_t count;
};

struct FootShoePoint {
    float x;
    float y;
    float z;
    uint8_t flag;
};

struct FootApi {
    int32_t (*Foot_CreateHandle)(void** handle);
    int32_t (*Foot_LoadModelFromBuff)(void* handle, int32_t kind, const char* data, int64_t size);
    FootResult* (*Foot_MallocResultMemory)(void* handle);
    void (*Foot_FreeResultMemory)(FootResult* result);
    int32_t (*Foot_SetParamF)(void* handle, int32_t key, float value);
    int32_t (*Foot_SetRenderResolution)(void* handle, int32_t width, int32_t height);
    int32_t (*Foot_DO)(void* handle, const FootImageArgs* args, FootResult* result);
    // Draws foot `index`'s leg-and-foot mask into width x height bytes.
    int32_t (*Foot_GetMask)(void* handle, const FootResult* result, int32_t index, const FootShoePoint* points,
                            int32_t count, int32_t width, int32_t height, uint8_t* mask);
    int32_t (*Foot_ReleaseHandle)(void* handle);
};

}  // namespace vision
