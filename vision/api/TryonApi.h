#pragma once
// C functions and records of the nail and watch try-on modules.

#include <cstdint>

#include "vision/api/ModuleRegistry.h"

namespace vision {

constexpr int32_t kNailCount = 5;
constexpr int32_t kNailKeyPoints = 8;

struct NailRectI {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct NailKeyPoint {
    float x;
    float y;
    float score;  // not read by the node
    int32_t flag;
};

// Module-owned from Nail_MallocResultMemory to Nail_FreeResultMemory.
struct NailResult {
    const uint8_t* alpha;
    int32_t alpha_width;
    int32_t alpha_height;
    NailRectI boxes[kNailCount];
    NailKeyPoint key_points[kNailCount][kNailKeyPoints];
    int32_t classes[kNailCount];
};

struct NailApi {
    int32_t (*Nail_CreateHandle)(void** handle);
    int32_t (*Nail_LoadModelFromBuff)(void* handle, int32_t kind, const char* data, int64_t size);
    NailResult* (*Nail_MallocResultMemory)(void* handle);
    void (*Nail_FreeResultMemory)(NailResult* result);
    int32_t (*Nail_PredictKpts)(void* handle, bool enable);
    int32_t (*Nail_DoPredict)(void* handle, const void* pixels, bool isFormat1, int32_t width, int32_t height,
                              int32_t bytes_per_row, int32_t rotation, NailResult* result);
    int32_t (*Nail_ReleaseHandle)(void* handle);
};

struct WatchTryonImageArgs {
    const void* image;
    int32_t pixel_fmt;
    int32_t width;
    int32_t height;
    int32_t bytes_per_row;
    int32_t rotation;
    int32_t mode;  // the node passes 2
};

struct WatchTryonVertex {
    float x;
    float y;
    float z;
};

struct WatchTryonEntry {
    float pose[12];  // 3 x 4, row by row
    const WatchTryonVertex* vertices;
    int32_t vertex_count;
    const uint16_t* triangles;  // three per triangle
    int32_t triangle_count;
    int32_t is_left;
};

struct WatchTryonResult {
    WatchTryonEntry wrists[2];
    int32_t watch_count;
};

struct WatchTryonApi {
    int32_t (*WatchTryon_CreateHandle)(void** handle);
    int32_t (*WatchTryon_LoadModelFromBuff)(void* handle, int32_t kind, const char* data, int64_t size);
    WatchTryonResult* (*WatchTryon_MallocResultMemory)(void* handle);
    void (*WatchTryon_FreeResultMemory)(WatchTryonResult* result);
    int32_t (*WatchTryon_SetParamF)(void* handle, int32_t id, float value);
    int32_t (*WatchTryon_DO)(void* handle, const WatchTryonImageArgs* args, WatchTryonResult* result);
    int32_t (*WatchTryon_ReleaseHandle)(void* handle);
};

}  // namespace vision
