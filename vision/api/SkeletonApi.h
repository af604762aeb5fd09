#pragma once
// C functions of the skeleton module: up to many people with 18 key points
// each, tracked from frame to frame or estimated on a still image, and on
// request the network's backbone feature and heat map of the last run.

#include <cstdint>

#include "vision/api/ModuleRegistry.h"

namespace vision {

constexpr int32_t SK_KEY_POINT_NUM = 18;
constexpr int32_t SK_BACKBONE_FLOATS_PER_PERSON = 6912;
constexpr int32_t SK_HEATMAP_FLOATS_PER_PERSON = 11232;

// SK_SetParamF keys.
constexpr int32_t SK_PARAM_RESET = 1;
constexpr int32_t SK_PARAM_TARGET_NUM = 2;
constexpr int32_t SK_PARAM_FORCE_DETECT = 3;
constexpr int32_t SK_PARAM_EXTRACT_BACKBONE = 4;
constexpr int32_t SK_PARAM_KEY_POINT_SET = 5;

struct SkeletonKeyPoint {
    float x;
    float y;
    float score;
    int32_t detected;
};

struct SkeletonBox {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// The people of one run.  The arrays are the module's and stay valid until
// its next run: `points` holds count x points_per_person entries (18, or 27
// with the hand-and-foot set), `boxes` and `ids` count.
struct SkeletonOutput {
    int32_t count;
    const SkeletonKeyPoint* points;
    const SkeletonBox* boxes;
    const int32_t* ids;
    int32_t points_per_person;
};

struct SkeletonApi {
    int32_t (*SK_CreateHandle)(void** handle);
    int32_t (*SK_InitModelFromBuf)(void* handle, const char* data, int64_t size);
    int32_t (*SK_SetParamF)(void* handle, int32_t key, float value);
    int32_t (*SK_SetTargetNum)(void* handle, int32_t count);
    int32_t (*SK_DoSkeletonTracking)(void* handle, const void* pixels, int32_t format, int32_t width, int32_t height,
                                     int32_t stride, int32_t rotation, SkeletonOutput* output);
    int32_t (*SK_DoSkeletonEstimationInImage)(void* handle, const void* pixels, int32_t format, int32_t width,
                                              int32_t height, int32_t stride, int32_t rotation,
                                              SkeletonOutput* output, int32_t iterations);
    // Writes the feature and heat map of every person of the last run, one
    // after the other; with null feature and heat-map pointers it only
    // reports the person count and both per-person lengths (to size them).
    int32_t (*SK_GetBackboneFeatandHeatmap)(void* handle, float* feature, float* heatmap, int32_t* scratch,
                                            int32_t* featureInfo, int32_t* heatmapInfo);
    int32_t (*SK_ReleaseHandle)(void* handle);
};

// Publishes the skeleton module's own table (idempotent).
void registerSkeletonModule();

}  // namespace vision
