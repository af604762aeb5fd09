#pragma once
// C functions of the ground segmentation module.

#include <cstdint>

#include "vision/api/ModuleRegistry.h"

namespace vision {

// The module's output: 128 x 224 probabilities as 32-bit floats.
constexpr int32_t kGroundSegOutputBytes = 128 * 224 * 4;

struct GroundSegApi {
    int32_t (*GS_CreateHandler)(void** handle);
    int32_t (*GS_InitModelFromBuf)(void* handle, const char* data, int64_t size, const char* outputLayer);
    int32_t (*GS_SetParamF)(void* handle, int32_t id, float value);
    int32_t (*GS_InitParam)(void* handle);
    int32_t (*GS_GetOutputShape)(void* handle, int32_t* width, int32_t* height);
    // H, Kin and Kout row-major 3 x 3.
    int32_t (*GS_SetHomography)(void* handle, int32_t status, const float* H, const float* Kin, const float* Kout);
    int32_t (*GS_DoGroundSegmentation)(void* handle, const void* pixels, int32_t pixel_fmt, int32_t width,
                                       int32_t height, int32_t bytes_per_row, int32_t rotation, uint8_t* output,
                                       bool flag);
    int32_t (*GS_ReleaseHandle)(void* handle);
};

}  // namespace vision
