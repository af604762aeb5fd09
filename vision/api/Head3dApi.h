#pragma once
// C functions and records of the 3D head-fitting module.

#include <cstdint>

#include "vision/api/FaceNewLandmarkApi.h"
#include "vision/api/FaceTypes.h"
#include "vision/api/ModuleRegistry.h"

namespace vision {

constexpr int32_t HEAD3D_MAX_HEAD = 5;
constexpr int32_t HEAD3D_LANDMARK_NUM = 79;

struct Head3dArgs {
    const void* image;
    int32_t format;
    int32_t width;
    int32_t height;
    int32_t stride;
    int32_t rotation;
    const AIFaceInfo* faces;
};

struct Head3dInfo {
    int32_t valid;
    int32_t id;
    const float* vertexes;
    const float* normals;
    const float* tangents;
    const float* bitangents;
    int32_t vertex_count;  // floats
    const float* uv;
    int32_t uv_count;  // floats
    const uint16_t* triangle;
    int32_t triangle_count;
    float mvp[16];        // row-major
    float model[16];
    float view[16];
    float projection[16];
    const AIPoint* landmarks2d;  // HEAD3D_LANDMARK_NUM
    const AIPoint* project2d;    // HEAD3D_LANDMARK_NUM
};

struct Head3dResult {
    int32_t head_count;
    Head3dInfo heads[HEAD3D_MAX_HEAD];
};

struct Head3dApi {
    int32_t (*Head3d_CreateHandle)(void** handle);
    int32_t (*Head3d_LoadModelFromBuff)(void* handle, int32_t kind, const char* data, int64_t size);
    int32_t (*Head3d_SetParamF)(void* handle, int32_t id, float value);
    Head3dResult* (*Head3d_MallocResultMemory)(void* handle, int32_t maxHeads);
    void (*Head3d_FreeResultMemory)(Head3dResult* result);
    int32_t (*Head3d_Fitting)(void* handle, const Head3dArgs* args, const FaceOutlineResult* landmarks,
                              Head3dResult* result);
    int32_t (*Head3d_ReleaseHandle)(void* handle);
};

}  // namespace vision
