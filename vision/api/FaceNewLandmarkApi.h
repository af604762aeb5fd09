#pragma once
// C functions and records of the new-landmark module (a 92-point face outline).

#include <cstdint>

#include "vision/api/FaceTypes.h"
#include "vision/api/ModuleRegistry.h"

namespace vision {

constexpr int32_t FACE_OUTLINE_POINT_NUM = 92;

struct FaceNewLandmarkFace {
    int32_t id;
    AIPoint points[AI_FACE_POINT_NUM];
};

struct FaceNewLandmarkInput {
    const void* image;
    int32_t width;
    int32_t height;
    int32_t stride;
    int32_t format;
    int32_t rotation;
    FaceNewLandmarkFace faces[AI_MAX_FACE_NUM];
    int32_t face_count;
};

// The module's result memory: per face its id and a buffer of the 92 points
// (184 floats) that the module allocates with the record; then the count.
struct FaceNewLandmarkResultEntry {
    int32_t id;
    float* points;
};

struct FaceNewLandmarkResult {
    FaceNewLandmarkResultEntry faces[AI_MAX_FACE_NUM];
    int32_t count;
};

struct FaceOutlineEntry {
    int32_t id;
    AIPoint points[FACE_OUTLINE_POINT_NUM];
};

struct FaceOutlineResult {
    FaceOutlineEntry faces[AI_MAX_FACE_NUM];
    int32_t count;
};

struct FaceNewLandmarkApi {
    int32_t (*FaceNewLandmark_CreateHandle)(void** handle);
    int32_t (*FaceNewLandmark_LoadModelFromBuff)(void* handle, int32_t kind, const char* data, int64_t size);
    int32_t (*FaceNewLandmark_ReleaseHandle)(void* handle);
    FaceNewLandmarkResult* (*FaceNewLandmark_MallocResultMemory)(void* handle);
    void (*FaceNewLandmark_FreeResultMemory)(FaceNewLandmarkResult* result);
    FaceOutlineResult* (*FaceNewLandmark_MallocResultMemoryFaceoutline)();
    void (*FaceNewLandmark_FreeResultMemoryFaceoutline)(FaceOutlineResult* outline);
    int32_t (*FaceNewLandmark_DO)(void* handle, const FaceNewLandmarkInput* input, FaceNewLandmarkResult* result);
    int32_t (*FaceNewLandmark_GetOutlineInfo)(FaceNewLandmarkResult* result, void* handle,
                                              FaceOutlineResult* outline);
};

}  // namespace vision
