#pragma once
// C functions and records of the Kaveno portrait generation module.

#include <cstdint>

#include "vision/api/FaceTypes.h"
#include "vision/api/ModuleRegistry.h"

namespace vision {

struct KavenoArgs {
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

// Module memory: one RGBA image with the affine values that place it.
struct KavenoResult {
    const uint8_t* image;
    int32_t width;
    int32_t height;
    float affine[6];
    int32_t count;
};

struct KavenoApi {
    int32_t (*kaveno_CreateHandle)(void** handle);
    int32_t (*kaveno_LoadModelFromBuff)(void* handle, int32_t kind, const char* data, int64_t size);
    // Id 0: crop type; 100 to 107: the generation settings.
    int32_t (*kaveno_SetParamF)(void* handle, int32_t id, float value);
    KavenoResult* (*kaveno_MallocResultMemory)();
    int32_t (*kaveno_ReleaseRet)(KavenoResult* result);
    int32_t (*kaveno_DO)(void* handle, const KavenoArgs* args, KavenoResult* result);
    int32_t (*kaveno_ReleaseHandle)(void* handle);
};

}  // namespace vision
