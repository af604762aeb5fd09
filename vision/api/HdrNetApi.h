#pragma once
// C functions and records of the HDR-net enhancement module.

#include <cstdint>

#include "vision/api/ModuleRegistry.h"

namespace vision {

// Floats of the bilateral grid one run produces.
constexpr int32_t kHdrnetGridFloats = 24576;

// The model's guide curve (112 floats); owned by the module.  ccm[3 i + k]
// weighs input channel i for output channel k; knot t of channel k sits at
// 3 t + k in shifts and slopes.
struct HdrnetModelParam {
    float ccm[9];
    float ccm_bias[3];
    float shifts[48];
    float slopes[48];
    float channel_mix_weight[3];
    float channel_mix_bias;
};
static_assert(sizeof(HdrnetModelParam) == 448, "the guide parameters are 112 floats");

struct HdrNetApi {
    int32_t (*Hdrnet_CreateHandler)(void** handle);
    int32_t (*Hdrnet_InitModelFromBuf)(void* handle, int32_t kind, const char* data, int64_t size);
    int32_t (*Hdrnet_GetModelParam)(void* handle, const HdrnetModelParam** param);
    // The run interval (the value rounded; the id is not read).
    int32_t (*Hdrnet_SetParam)(void* handle, int32_t id, float value);
    // Format 0 RGB, 1 RGBA, 2 BGR, 3 BGRA; the grid belongs to the module and
    // is handed out on the frames where the network runs.
    int32_t (*Hdrnet_RunGridNet)(void* handle, const uint8_t* pixels, int32_t height, int32_t width,
                                 int32_t bytes_per_row, int32_t channel_order, const float** grid);
    int32_t (*Hdrnet_ReleaseHandle)(void* handle);
};

}  // namespace vision
