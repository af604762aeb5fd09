#pragma once
// C functions and records of the laugh-GAN module.

#include <cstdint>

#include "vision/api/FaceTypes.h"
#include "vision/api/ModuleRegistry.h"

namespace vision {

struct LaughGanArgs {
    const uint8_t* image;
    int32_t pixel_format;
    int32_t width;
    int32_t height;
    int32_t bytes_per_row;
    int32_t rotation;
    int32_t face_count;
    int32_t face_ids[AI_MAX_FACE_NUM];
    const AIPoint* face_points[AI_MAX_FACE_NUM];  // 106 points each
};

// Module memory: the image is RGB, rows packed.
struct LaughGanResult {
    const uint8_t* image;
    int32_t width;
    int32_t height;
    float affine[6];
    int32_t count;
};

struct LaughGanApi {
    int32_t (*LaughGan_CreateHandle)(void** handle);
    int32_t (*LaughGan_LoadModelFromBuff)(void* handle, int32_t kind, const char* data, int64_t size);
    LaughGanResult* (*LaughGan_MallocResultMemory)(void* handle);
    int32_t (*LaughGan_FreeResultMemory)(LaughGanResult* result);
    int32_t (*LaughGan_DO)(void* handle, const LaughGanArgs* args, LaughGanResult* result);
    int32_t (*LaughGan_ReleaseHandle)(void* handle);
};

}  // namespace vision
