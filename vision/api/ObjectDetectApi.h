#pragma once
// C functions and records of the generic object detector (GO_) and of the
// mug detector (MUG_).

#include <cstdint>

#include "vision/api/ModuleRegistry.h"

namespace vision {

constexpr int32_t GO_MAX_OBJECTS = 10;
constexpr int32_t MUG_MAX_MUGS = 10;

struct GOImage {
    const void* pixels;
    int32_t format;
    int32_t width;
    int32_t height;
    int32_t stride;
    int32_t detect;  // 1: detect and classify
};

struct GOEntry {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    float score;
};

struct GOAnswer {
    GOEntry entries[GO_MAX_OBJECTS];
    int32_t count;
};

struct GOApi {
    int32_t (*GO_CreateHandler)(void** handle);
    int32_t (*GO_InitModelFromBuf)(void* handle, const char* data, int64_t size);
    int32_t (*GO_SetParam)(void* handle, int32_t id, float value);
    int32_t (*GO_DoDetect)(void* handle, const GOImage* image, GOAnswer* answer);
    int32_t (*GO_DoPredict)(void* handle, const GOImage* image, GOAnswer* answer);
    int32_t (*GO_ReleaseHandle)(void* handle);
};

struct MugBox {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct MugInfos {
    MugBox boxes[MUG_MAX_MUGS];
    float points[MUG_MAX_MUGS][4][2];
    float probs[MUG_MAX_MUGS];
    int32_t ids[MUG_MAX_MUGS];
    int32_t count;
};

struct MugApi {
    int32_t (*MUG_CreateHandler)(void** handle);
    int32_t (*MUG_InitModelFromBuf)(void* handle, const char* data, int64_t size);
    int32_t (*MUG_SetParam)(void* handle, int32_t value);
    // Rotation 99 means 0.
    int32_t (*MUG_DoMugDetect)(void* handle, const void* pixels, int32_t format, int32_t width, int32_t height,
                               int32_t stride, int32_t rotation, MugInfos* answer);
    int32_t (*MUG_ReleaseHandle)(void* handle);
};

}  // namespace vision
