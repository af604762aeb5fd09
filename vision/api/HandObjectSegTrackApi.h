#pragma once
// The image record of the algorithm-module library and the C functions of
// its hand-object segmentation and tracking module.

#include <cstdint>

#include "vision/api/ModuleRegistry.h"

namespace vision {

// An 8-bit image view with `channels` channels; the library only reads it.
struct Dorvo_Mat {
    const uint8_t* data;
    int32_t width;
    int32_t height;
    int32_t channels;
    int64_t bytes_per_row;
    int32_t reserved;  // 0
};

struct Dorvo_HandObjectSegTrack_Params {
    float object_size_thresh;
    float hand_size_thresh;
    bool use_optical_flow;
    int32_t seg_step;
    int32_t label_prop_step;
    float prop_decay_rate;
    float prop_weight;
    float match_dist_thresh;
    int32_t store_frame_thresh;
    int32_t lost_frame_thresh;
    // Fields the module keeps at its own defaults.
    float reserved[8];
};

struct Dorvo_HandObjectSegTrack_Input {
    Dorvo_Mat image;
    int32_t format;  // 3: three-channel image
};

constexpr int32_t kHandObjectMaxObjects = 20;

// The mask belongs to the module until its next call.
struct Dorvo_HandObjectSegTrack_Result {
    const uint8_t* mask;
    int32_t mask_width;
    int32_t mask_height;
    int32_t mask_channels;
    float objects[kHandObjectMaxObjects][5];  // centre x, centre y, width, height (pixels), angle
    int32_t object_count;
};

struct HandObjectSegTrackApi {
    int32_t (*Dorvo_HandObjectSegTrack_createHandle)(void** handle);
    int32_t (*Dorvo_HandObjectSegTrack_init)(void* handle, const char* path, const char* data, int64_t size);
    int32_t (*Dorvo_HandObjectSegTrack_getDefaultParams)(void* handle, Dorvo_HandObjectSegTrack_Params* params);
    int32_t (*Dorvo_HandObjectSegTrack_setParams)(void* handle, const Dorvo_HandObjectSegTrack_Params* params);
    int32_t (*Dorvo_HandObjectSegTrack_process)(void* handle, const Dorvo_HandObjectSegTrack_Input* input,
                                                Dorvo_HandObjectSegTrack_Result* result);
    int32_t (*Dorvo_HandObjectSegTrack_releaseHandle)(void* handle);
};

}  // namespace vision
