#pragma once
// C functions and records of the HDR-net enhancement module.

#include <cstdint>

#include "vision/api/ModuleRegistry.h"

namespace vision {

// Floats of the bilateral grid one run produces.
constexpr int32_t kHdrnetGridFloats = 24576;

// The model's fixed colour parameters; owned by the module.
struct HdrnetModelParam {
    float ccm[9];
    float ccm_bias[3];
    float shifts[48];
    float slopes[48];
    float channel_mix_weight[3];
    float channel_mix_bias;
};

struct HdrNetApi {
    int32_t (*Hdrnet_CreateHandler)(void** handle);
    int32_t (*Hdrnet_InitModelFromBuf)(void* handle, int32_t kind, const char* data, int64_t size);
    int32_t (*Hdrnet_GetModelParam)(void* handle, const HdrnetModelParam** param);
    // Id 0: the run interval.
    int32_t (*Hdrnet_SetParam)(void* handle, int32_t id, int32_t value);
    // Channel order 1 for RGBA, 3 for BGRA; the grid belongs to the module.
    int32_t (*Hdrnet_RunGridNet)(void* handle, const uint8_t* pixels, int32_t height, int32_t width,
                                 int32_t bytes_per_row, int32_t channel_order, const float** grid);
    int32_t (*Hdrnet_ReleaseHandle)(void* handle);
};

}  // namespace vision
