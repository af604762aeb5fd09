#pragma once
// C functions and records of the gaze-estimation module.

#include <cstdint>

#include "vision/api/FaceTypes.h"
#include "vision/api/ModuleRegistry.h"

namespace vision {

struct GazeArgs {
    const void* image;
    int32_t format;
    int32_t width;
    int32_t height;
    int32_t stride;
    int32_t rotation;
    const AIFaceInfo* faces;
    // Above 0: the gaze segment in millimetres; 0 or below: the ends are
    // pushed to the frame's border.
    float gaze_length;
};

struct GazeInfo {
    int64_t face_id;
    uint8_t valid;
    float head_r[3];
    float head_t[3];
    float leye_pos[3];
    float reye_pos[3];
    float leye_gaze[3];
    float reye_gaze[3];
    float mid_gaze[3];
    float leye_pos2d[2];
    float reye_pos2d[2];
    float leye_gaze2d[2];
    float reye_gaze2d[2];
};

// The records belong to the module.
struct GazeResult {
    const GazeInfo* infos;
    int32_t count;
};

struct GazeApi {
    int32_t (*GazeEstimation_CreateHandle)(void** handle);
    int32_t (*GazeEstimation_LoadModelFromBuff)(void* handle, int32_t kind, const char* data, int64_t size);
    int32_t (*GazeEstimation_SetParamF)(void* handle, int32_t id, float value);
    int32_t (*GazeEstimation_DO)(void* handle, const GazeArgs* args, GazeResult* result);
    int32_t (*GazeEstimation_ReleaseHandle)(void* handle);
};

}  // namespace vision
