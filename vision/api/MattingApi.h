#pragma once
// C functions and records of the portrait-matting, matting-snapshot and
// hair-parsing modules.

#include <cstdint>

#include "vision/api/ModuleRegistry.h"

namespace vision {

// The frame as the matting and snapshot modules take it.
struct MattingImageArgs {
    const void* image;
    int32_t pixel_fmt;
    int32_t width;
    int32_t height;
    int32_t bytes_per_row;
    int32_t rotation;
};

struct MattingArgs {
    MattingImageArgs frame;
    bool invert_alpha;
};

// Where the module writes the alpha mask: width x height bytes, owned by the caller.
struct MattingAlpha {
    uint8_t* data;
    int32_t width;
    int32_t height;
};

struct PortraitMattingApi {
    int32_t (*MP_CreateHandler)(void** handle);
    int32_t (*MP_InitModelFromBuf)(void* handle, int32_t kind, const char* data, int64_t size);
    int32_t (*MP_SetParam)(void* handle, int32_t id, int32_t value);
    int32_t (*MP_GetParam)(void* handle, int32_t id, int32_t* value);
    int32_t (*MP_SetOclKernelBinPath)(void* handle, const char* path);
    int32_t (*MP_GetAlphaSize)(void* handle, int32_t width, int32_t height, int32_t* alphaWidth, int32_t* alphaHeight);
    // The rectangle comes as left, right, top, bottom, normalised to the module's input.
    int32_t (*MP_DoPortraitMattingRect)(void* handle, const MattingArgs* args, MattingAlpha* alpha, float* left,
                                        float* right, float* top, float* bottom);
    int32_t (*MP_ReleaseHandle)(void* handle);
};

struct SnapShotArgs {
    MattingImageArgs frame;
    const uint8_t* alpha;
    int32_t values[4];
};

struct SnapShotVerdict {
    bool take;
};

struct SnapShotApi {
    int32_t (*SnapShot_CreateHandle)(void** handle);
    int32_t (*SnapShot_SetParamF)(void* handle, int32_t a, int32_t b, int32_t c);
    int32_t (*SnapShot_DO)(void* handle, const SnapShotArgs* args, SnapShotVerdict* verdict);
    int32_t (*SnapShot_ReleaseHandle)(void* handle);
};

struct HairParseApi {
    int32_t (*HP_CreateHandler)(void** handle);
    int32_t (*HP_InitModelFromBuf)(void* handle, const char* data, int64_t size);
    int32_t (*HP_SetParamNew)(void* handle, int32_t id, int32_t value);
    int32_t (*HP_SetRefineParam)(void* handle, int32_t id, float value);
    // Writes the mask at the module's output size (HP_GetOutputShape).
    int32_t (*HP_DoHairParseing)(void* handle, const void* image, int32_t pixel_fmt, int32_t width, int32_t height,
                                 int32_t bytes_per_row, int32_t rotation, uint8_t* mask, bool flag);
    int32_t (*HP_GetOutputShape)(void* handle, int32_t* width, int32_t* height, int32_t* channels);
    // Left, right, top, bottom, normalised to the mask.
    int32_t (*HP_GetHairBbox)(void* handle, float* a, float* b, float* c, float* d);
    float (*HP_GetHairParam)(void* handle);
    int32_t (*HP_ReleaseHandle)(void* handle);
};

}  // namespace vision
