#pragma once
// C functions and records of the sky segmentation modules: the vision
// library's (SS_) and the algorithm-module library's (SkyAr_).

#include <cstdint>

#include "vision/api/ModuleRegistry.h"

namespace vision {

struct SkySegApi {
    int32_t (*SS_CreateHandler)(void** handle);
    int32_t (*SS_InitModelFromBuf)(void* handle, const char* data, int64_t size);
    int32_t (*SS_SetParam)(void* handle, int32_t a, int32_t b);
    int32_t (*SS_GetOutputShape)(void* handle, int32_t* width, int32_t* height, int32_t* channels);
    // Writes the mask at the output shape.
    int32_t (*SS_DoSkySegment)(void* handle, const void* pixels, int32_t pixel_fmt, int32_t width, int32_t height,
                               int32_t bytes_per_row, int32_t rotation, uint8_t* mask, int32_t value, bool* flag);
    int32_t (*SS_ReleaseHandle)(void* handle);
};

struct SkyArParams {
    int32_t a;                // 25
    double b;                 // 5.0
    int32_t guided_filters;   // "skyseg_guided_filters"
    int32_t c;                // -1
    int32_t d;                // 360
    int32_t width;            // 128
    int32_t height;           // 224
    bool stop_for_low_angle;  // "skyseg_stop_seg_for_low_angle" != 0
    double low_angle;         // -30.0
};

struct SkyArImage {
    void* data;
    int32_t width;
    int32_t height;
    int32_t channels;
    int32_t bytes_per_row;
};

struct SkyArApi {
    int32_t (*SkyAr_CreateHandle)(void** handle);
    int32_t (*SkyAr_initFromBuf)(void* handle, const char* data, int64_t size, const SkyArParams* params);
    int32_t (*SkyAr_GetOutputSize)(void* handle, int32_t width, int32_t height, int32_t* outWidth,
                                   int32_t* outHeight);
    int32_t (*SkyAr_DoSkySegmentation)(void* handle, const SkyArImage* input, int32_t pixel_fmt, SkyArImage* output,
                                       int32_t rotation, bool forward, const double quaternion[4]);
    int32_t (*SkyAr_ReleaseHandle)(void* handle);
};

}  // namespace vision
