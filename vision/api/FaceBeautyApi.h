#pragma once
// C functions and records of the face module's beauty-attribute predictor.

#include <cstdint>

#include "vision/api/FaceTypes.h"
#include "vision/api/ModuleRegistry.h"

namespace vision {

struct FaceBeautyEntry {
    char name[32];  // zero-terminated
    float value;
    float score;
};

struct FaceBeautyBlock {
    FaceBeautyEntry entries[32];
    int32_t count;
};

struct FaceBeautyOutput {
    FaceBeautyBlock faces[AI_MAX_FACE_NUM];
};

struct FaceBeautyApi {
    int32_t (*FS_CreateFaceBeautyHandlerFromBuf)(int32_t config, const char* data, int64_t size, void** handle);
    int32_t (*FS_DoFaceBeautyPredict)(void* handle, const void* pixels, int32_t format, int32_t width,
                                      int32_t height, int32_t stride, const AIFaceInfoBase* faces, int32_t count,
                                      FaceBeautyOutput* output);
    int32_t (*FS_ReleaseFaceBeautyHandle)(void* handle);
};

}  // namespace vision
