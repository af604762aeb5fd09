#pragma once
// C functions and records of the face-GAN module.

#include <cstdint>

#include "vision/api/FaceTypes.h"
#include "vision/api/ModuleRegistry.h"

namespace vision {

struct FaceGanInput {
    int32_t face_count;
    int32_t face_ids[AI_MAX_FACE_NUM];
    const AIPoint* face_points[AI_MAX_FACE_NUM];  // 106 points each
    int32_t frame_width;
    int32_t frame_height;
    const uint8_t* pixels;
    int32_t width;
    int32_t height;
    int32_t bytes_per_row;
    int32_t bgra;  // 1 when the pixels are BGRA
};

struct FaceGanResult {
    int32_t face_id;
    const uint8_t* pixels;
    float double_rate;
    float plump_rate;
    int32_t object_type;
    int32_t width;
    int32_t height;
    int32_t channels;
    float affine[6];
    int32_t box[4];
};

struct FaceGanOutput {
    FaceGanResult results[2 * AI_MAX_FACE_NUM];
    int32_t count;
};

struct FaceGanApi {
    int32_t (*Gan_CreateHandler)(void** handle);
    int32_t (*Gan_InitModelFromBuf)(void* handle, const char* data, int64_t size, int32_t first, int32_t second);
    int32_t (*Gan_DoFaceGan)(void* handle, const FaceGanInput* input, int32_t config, FaceGanOutput* output);
    int32_t (*Gan_ReleaseHandle)(void* handle);
    int32_t (*Gan_SetParam)(void* handle, int32_t id, int32_t value);
};

}  // namespace vision
