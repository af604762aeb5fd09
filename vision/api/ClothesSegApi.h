#pragma once
// C functions and records of the clothes segmentation module.

#include <cstdint>

#include "vision/api/ModuleRegistry.h"

namespace vision {

struct ClothesSegInput {
    const void* image;
    int32_t pixel_fmt;
    int32_t width;
    int32_t height;
    int32_t bytes_per_row;
    int32_t rotation;
};

// The mask belongs to the module until its next call.
struct ClothesSegOutput {
    const uint8_t* mask;
    int32_t width;
    int32_t height;
    float shiftX;
    float shiftY;
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct ClothesSegApi {
    int32_t (*ClothesSeg_CreateHandle)(void** handle);
    int32_t (*ClothesSeg_LoadModelFromBuff)(void* handle, int32_t kind, const char* data, int64_t size);
    int32_t (*ClothesSeg_SetParamF)(void* handle, int32_t id, float value);
    int32_t (*ClothesSeg_DO)(void* handle, const ClothesSegInput* input, ClothesSegOutput* output);
    int32_t (*ClothesSeg_ReleaseHandle)(void* handle);
};

}  // namespace vision
