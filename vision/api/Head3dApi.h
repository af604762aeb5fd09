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
    int32_t orientation;
    const AIFaceInfo* faces;
};

// The outline records of the frame, at least as many as it has faces.
struct Head3dExternalArgs {
    const FaceOutlineEntry* outlines;
};

struct Head3dFaceResult {
    int32_t ID;
    float* vertexes;
    float* normals;
    float* tangents;
    float* bitangents;
    int32_t vertexCount;  // floats of each of the four arrays
    float* uv;
    int32_t uvCount;  // floats
    uint16_t* triangle;
    int32_t indexCount;
    float mvp[16];  // row-major
    float modelMatrix[16];
    float viewMatrix[16];
    float projectMatrix[16];
    uint8_t valid;
    float* reservedVertexes;
    float* landmarks2D;  // HEAD3D_LANDMARK_NUM (x, y)
    float* project2D;    // HEAD3D_LANDMARK_NUM (x, y)
};

struct Head3dRet {
    Head3dFaceResult* faces;  // capacity entries
    int32_t faceCount;
    int32_t capacity;
};

struct Head3dApi {
    int32_t (*Head3d_CreateHandle)(void** handle);
    int32_t (*Head3d_LoadModelFromBuff)(void* handle, int32_t kind, const char* data, int64_t size);
    int32_t (*Head3d_SetParamF)(void* handle, int32_t id, float value);
    Head3dRet* (*Head3d_MallocResultMemory)(void* handle, int32_t capacity);
    void (*Head3d_FreeResultMemory)(Head3dRet* result);
    int32_t (*Head3d_Fitting)(void* handle, const Head3dArgs* args, const Head3dExternalArgs* external,
                              Head3dRet* result);
    int32_t (*Head3d_ReleaseHandle)(void* handle);
};

}  // namespace vision
