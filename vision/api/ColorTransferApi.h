#pragma once
// C functions and records of the colour-transfer module: a 3 x 3 colour
// transform and two mean colours that move a frame's colour statistics
// towards those of a reference.

#include <cstdint>

#include "vision/api/HandObjectSegTrackApi.h"  // Dorvo_Mat
#include "vision/api/ModuleRegistry.h"

namespace vision {

struct ColorTransferParams {
    int32_t use_mask;  // 1: the frame's statistics are taken under a mask
};

// Colour statistics of an image: mean (r, g, b) and 3 x 3 covariance.
struct ColorTransferFeature {
    float mean[3];
    float cov[9];
};

struct ColorTransferResult {
    uint8_t valid;
    float target_mean[3];
    float source_mean[3];
    float transform[9];
};

struct ColorTransferApi {
    int32_t (*ColorTransfer_CreateHandle)(void** handle);
    int32_t (*ColorTransfer_init)(void* handle, const ColorTransferParams* params);
    int32_t (*ColorTransfer_CalcImageFeature)(void* handle, const Dorvo_Mat* image, ColorTransferFeature* feature);
    int32_t (*ColorTransfer_SetRefImageFeature)(void* handle, const ColorTransferFeature* feature);
    int32_t (*ColorTransfer_CalcColorTransfer)(void* handle, const Dorvo_Mat* frame, const Dorvo_Mat* mask,
                                               ColorTransferResult* result);
    int32_t (*ColorTransfer_ReleaseHandle)(void* handle);
};

}  // namespace vision
