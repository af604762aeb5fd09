#pragma once
// C functions and records of the teeth keypoint module.

#include <cstdint>

#include "vision/api/FaceTypes.h"
#include "vision/api/ModuleRegistry.h"

namespace vision {

constexpr int32_t kTeethPoints = 8;

struct TeethFace {
    int32_t face_id;
    AIPoint points[AI_FACE_POINT_NUM];
};

struct TeethArgs {
    const uint8_t* image;
    int32_t width;
    int32_t height;
    int32_t bytes_per_row;
    int32_t pixel_format;
    int32_t rotation;
    const TeethFace* faces;
    int32_t face_count;
};

struct TeethResultEntry {
    int32_t face_id;
    AIPoint points[kTeethPoints];  // pixels
};

struct TeethResult {
    TeethResultEntry results[AI_MAX_FACE_NUM];
    int32_t count;
};

struct TeethApi {
    int32_t (*Teeth_CreateHandle)(void** handle);
    int32_t (*Teeth_LoadModelFromBuff)(void* handle, int32_t kind, const char* data, int64_t size);
    // Id 1: the teeth parameter.
    int32_t (*Teeth_SetParamF)(void* handle, int32_t id, float value);
    int32_t (*Teeth_DoPredict)(void* handle, const TeethArgs* args, TeethResult* result);
    int32_t (*Teeth_ReleaseHandle)(void* handle);
};

}  // namespace vision
