#pragma once
// C functions and records of the cat face module.

#include <cstdint>

#include "vision/api/FaceTypes.h"
#include "vision/api/ModuleRegistry.h"

namespace vision {

constexpr int32_t CAT_FACE_POINT_NUM = 82;
constexpr int32_t CAT_FACE_MAX_NUM = 10;

struct CatFaceInfo {
    AIRect rect;
    float score;
    AIPoint points_array[CAT_FACE_POINT_NUM];
    float extra[2];
    int32_t id;
    int32_t reserved;
    int32_t state;  // bits 1, 2 and 4
};

struct CatFaceResult {
    CatFaceInfo faces[CAT_FACE_MAX_NUM];
    int32_t face_count;
};

struct CatFaceApi {
    int32_t (*CF_CreateHandlerFromBuf)(const char* data, int64_t size, int32_t maxFaces, void** handle);
    int32_t (*CF_DoPredict)(void* handle, const void* pixels, int32_t format, int32_t width, int32_t height,
                            int32_t stride, int32_t rotation, CatFaceResult* result);
    int32_t (*CF_ReleaseHandle)(void* handle);
};

}  // namespace vision
