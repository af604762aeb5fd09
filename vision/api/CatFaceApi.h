#pragma once
// C functions and records of the cat face module.

#include <cstdint>

#include "vision/api/FaceTypes.h"
#include "vision/api/ModuleRegistry.h"

// One cat face as the module writes it: the box (right = x + width,
// bottom = y + height, truncated), the score, 82 landmarks in the caller's
// frame, the head pose in degrees, the face identifier and the action bits
// (1 left eye open, 2 right eye open, 4 mouth open).
struct AICatFaceInfo {
    AIRect rect;
    float score = 0.0f;
    AIPoint points_array[82];
    float yaw = 0.0f;
    float pitch = 0.0f;
    float roll = 0.0f;
    int32_t id = 0;
    int32_t action = 0;
};

struct AICatFaceResult {
    AICatFaceInfo faces[10];
    int32_t face_count = 0;
};

static_assert(sizeof(AICatFaceInfo) == 16 + 4 + 82 * 8 + 5 * 4, "cat face entry layout");
static_assert(sizeof(AICatFaceResult) == 10 * sizeof(AICatFaceInfo) + 4, "ten faces, then the count");

namespace vision {

constexpr int32_t CAT_FACE_POINT_NUM = 82;
constexpr int32_t CAT_FACE_MAX_NUM = 10;

using CatFaceInfo = ::AICatFaceInfo;
using CatFaceResult = ::AICatFaceResult;

struct CatFaceApi {
    int32_t (*CF_CreateHandlerFromBuf)(const char* data, int64_t size, int32_t maxFaces, void** handle);
    int32_t (*CF_DoPredict)(void* handle, const void* pixels, int32_t format, int32_t width, int32_t height,
                            int32_t stride, int32_t rotation, CatFaceResult* result);
    int32_t (*CF_ReleaseHandle)(void* handle);
};

}  // namespace vision
