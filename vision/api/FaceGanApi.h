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

// One eye: entry 2 i of the output is face i's left eye, 2 i + 1 its right.
struct FaceGanResult {
    int32_t face_id;
    const uint8_t* pixels;  // 128 x 128 RGB edited crop, owned by the module until its next call
    float double_rate;      // mean of the last eyelid scores (up to 9)
    float plump_rate;       // mean of the classifier's first output
    int32_t object_type;
    int32_t width;
    int32_t height;
    int32_t channels;
    float affine[6];  // frame to crop, row-major 2 x 3
    int32_t box[4];   // edited band: left, top, right, bottom (inclusive)
};
static_assert(sizeof(FaceGanResult) == 80, "one eye result is 80 bytes");

struct FaceGanOutput {
    FaceGanResult results[2 * AI_MAX_FACE_NUM];
    int32_t count;  // 2 x face count; eyes without an object stay zero
};
static_assert(sizeof(FaceGanOutput) == 1608, "the output record is 1608 bytes");

struct FaceGanApi {
    int32_t (*Gan_CreateHandler)(void** handle);
    int32_t (*Gan_InitModelFromBuf)(void* handle, const char* data, int64_t size, int32_t first, int32_t second);
    int32_t (*Gan_DoFaceGan)(void* handle, const FaceGanInput* input, int32_t config, FaceGanOutput* output);
    int32_t (*Gan_ReleaseHandle)(void* handle);
    int32_t (*Gan_SetParam)(void* handle, uint32_t id, float value);
};

}  // namespace vision
