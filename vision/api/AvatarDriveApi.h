#pragma once
// C functions and records of the avatar-drive module.

#include <cstdint>

#include "vision/api/FaceTypes.h"
#include "vision/api/ModuleRegistry.h"

namespace vision {

struct AvatarDriveOutput {
    float alpha[75];
    float beta[52];
    AIPoint landmarks[240];
    float rot[3];
    float mvp[16];
    float mv[16];
    float affine_mat[9];
    int32_t count;  // faces driven; 2 or more means a new face came into view
};

struct AvatarDriveApi {
    int32_t (*ADM_CreateHandler)(const void* config, void** handle);
    int32_t (*ADM_SetParamsFromBuf)(void* handle, const char* data, int64_t size, int32_t width, int32_t height);
    int32_t (*ADM_FaceDetectAndDoPreditWOFD)(void* handle, const void* pixels, int32_t format, int32_t width,
                                             int32_t height, int32_t stride, int32_t rotation, int32_t faceCount,
                                             const int32_t* ids, const AIPoint* points, AvatarDriveOutput* output);
    int32_t (*ADM_ReleaseHandle)(void* handle);
};

}  // namespace vision
