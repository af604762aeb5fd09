#pragma once
// C functions and records of the cat and dog face module.

#include <cstdint>

#include "vision/api/FaceTypes.h"
#include "vision/api/ModuleRegistry.h"

namespace vision {

constexpr int32_t PET_FACE_POINT_NUM = 90;

struct PetFaceInfo {
    int32_t face_pet_type;
    AIRect rect;
    float score;
    AIPoint points_array[PET_FACE_POINT_NUM];
    float yaw;    // degrees
    float pitch;  // degrees
    float roll;   // degrees
    int32_t id;
    int32_t action;
};

struct PetFaceResult {
    PetFaceInfo p_faces[AI_MAX_FACE_NUM];
    int32_t face_count;
};

struct PetFaceApi {
    int32_t (*PF_CreateHandlerFromBuf)(const char* data, int64_t size, int32_t maxFaces, int32_t configType,
                                       void** handle);
    int32_t (*PF_SetParam)(void* handle, int32_t id, int32_t value);
    int32_t (*PF_DoPredict)(void* handle, const void* pixels, int32_t format, int32_t width, int32_t height,
                            int32_t stride, int32_t rotation, PetFaceResult* result);
    int32_t (*PF_ReleaseHandle)(void* handle);
};

}  // namespace vision
