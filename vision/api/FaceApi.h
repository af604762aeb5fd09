#pragma once
// C functions of the face detection and landmark module and of its attribute
// module.  Codes: 0 success, negative failure.

#include <cstdint>

#include "vision/api/FaceTypes.h"
#include "vision/api/ModuleRegistry.h"

namespace vision {

struct FaceApi {
    int32_t (*FS_CreateHandlerFromBuf)(int64_t config, const char* data, int64_t size, void** handle);
    int32_t (*FS_AddExtraModelFromBuf)(void* handle, int32_t config, const char* data, int64_t size);
    int32_t (*FS_AddExtraFastModelFromBuf)(void* handle, const char* data, int64_t size);
    int32_t (*FS_SetParam)(void* handle, int32_t id, float value);
    int32_t (*FS_DoPredict)(void* handle, const void* pixels, int32_t format, int32_t width, int32_t height,
                            int32_t stride, int32_t rotation, uint64_t config, AIFaceInfo* result);
    int32_t (*FS_GetFaceOcclusionInfo)(void* handle, AIFaceOcclusionInfo* result);
    int32_t (*FS_GetMouthMaskResult)(void* handle, uint64_t config, AIFaceMaskInfo* result);
    int32_t (*FS_GetTeenMaskResult)(void* handle, uint64_t config, AIFaceMaskInfo* result);
    int32_t (*FS_GetFaceMaskResult)(void* handle, uint64_t config, AIFaceMaskInfo* result);
    int32_t (*FS_ReleaseHandle)(void* handle);
    // Path forms: the module reads the package file itself.
    int32_t (*FS_CreateHandler)(uint64_t config, const char* path, void** handle);
    int32_t (*FS_AddExtraModel)(void* handle, uint64_t config, const char* path);
};

struct FaceAttrApi {
    int32_t (*FS_CreateAttrHandlerFromBuf)(int32_t config, const char* data, int64_t size, void** handle);
    int32_t (*FS_AttrLoadModelFromBuff)(void* handle, int32_t kind, const char* data, int64_t size);
    int32_t (*FS_DoAttrPredict)(void* handle, const void* pixels, int32_t format, int32_t width, int32_t height,
                                int32_t stride, const AIFaceInfoBase* face, uint64_t ability,
                                AIFaceAttrResult* result);
    int32_t (*FS_DoAttrPredictBatch)(void* handle, const void* pixels, int32_t format, int32_t width,
                                     int32_t height, int32_t stride, const AIFaceInfoBase* faces, int32_t count,
                                     uint64_t ability, AIFaceAttrResult* result);
    int32_t (*FS_ReleaseAttrHandle)(void* handle);
    // Path form: the module reads the package file itself.
    int32_t (*FS_CreateAttrHandler)(uint64_t config, const char* path, void** handle);
};

}  // namespace vision
