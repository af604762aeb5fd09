#pragma once
// C functions and records of the head segmentation module.

#include <cstdint>

#include "vision/api/FaceTypes.h"
#include "vision/api/ModuleRegistry.h"

namespace vision {

struct HeadSegFace {
    int32_t face_id;
    AIPoint points[AI_FACE_POINT_NUM];  // image pixels
};

struct HeadSegInput {
    const uint8_t* image;
    int32_t width;
    int32_t height;
    int32_t bytes_per_row;
    int32_t pixel_format;
    int32_t rotation;
    const HeadSegFace* faces;
    int32_t face_count;
};

// One head; the mask and the matrix belong to the module.
struct HeadSegResult {
    int32_t face_id;
    const uint8_t* mask;
    int32_t width;
    int32_t height;
    int32_t channel;
    double matrix[6];  // 2 x 3, image to mask
};

struct HeadSegOutput {
    const HeadSegResult* results;
    int32_t count;
};

struct HeadSegApi {
    int32_t (*HSeg_CreateHandler)(void** handle);
    int32_t (*HSeg_SetConfig)(void* handle, int32_t width, int32_t height);
    int32_t (*HSeg_SetParam)(void* handle, int32_t id, float value);
    int32_t (*HSeg_SetModelFromBuff)(void* handle, const char* data, int64_t size);
    int32_t (*HSeg_DoHeadSeg)(void* handle, const HeadSegInput* input, HeadSegOutput* output);
    int32_t (*HSeg_ReleaseHandle)(void* handle);
};

}  // namespace vision
