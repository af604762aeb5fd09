#pragma once
// C functions and records of the cat and dog face module.

#include <cstdint>

#include "vision/api/FaceTypes.h"
#include "vision/api/ModuleRegistry.h"

// One pet face as the module writes it: the kind (1 cat, 2 dog), the box
// (right = x + width, bottom = y + height, truncated), the score, 90
// landmarks in the caller's frame (82 meaningful for a cat, 76 for a dog),
// the pose in degrees (yaw and pitch 0 for dogs), the identifier and the
// action bits (1 first eye open, 2 second eye open, 4 mouth open).
struct AIPetFaceInfo {
    int32_t face_pet_type = 0;
    AIRect rect;
    float score = 0.0f;
    AIPoint points_array[90];
    float yaw = 0.0f;
    float pitch = 0.0f;
    float roll = 0.0f;
    int32_t id = 0;
    int32_t action = 0;
};

struct AIPetFaceResult {
    AIPetFaceInfo p_faces[10];
    int32_t face_count = 0;
};

static_assert(sizeof(AIPetFaceInfo) == 4 + 16 + 4 + 90 * 8 + 5 * 4, "pet face entry layout");
static_assert(sizeof(AIPetFaceResult) == 10 * sizeof(AIPetFaceInfo) + 4, "ten faces, then the count");

namespace vision {

constexpr int32_t PET_FACE_POINT_NUM = 90;

using PetFaceInfo = ::AIPetFaceInfo;
using PetFaceResult = ::AIPetFaceResult;

struct PetFaceApi {
    int32_t (*PF_CreateHandlerFromBuf)(const char* data, int64_t size, int32_t maxFaces, int32_t configType,
                                       void** handle);
    int32_t (*PF_SetParam)(void* handle, int32_t id, int32_t value);
    int32_t (*PF_DoPredict)(void* handle, const void* pixels, int32_t format, int32_t width, int32_t height,
                            int32_t stride, int32_t rotation, PetFaceResult* result);
    int32_t (*PF_ReleaseHandle)(void* handle);
    // Boxes and scores only.
    int32_t (*PF_DoDetect)(void* handle, const void* pixels, int32_t format, int32_t width, int32_t height,
                           int32_t stride, int32_t rotation, PetFaceResult* result);
};

}  // namespace vision
