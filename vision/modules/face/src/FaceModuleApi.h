#pragma once
// The face module's C functions (handles are opaque pointers to the face
// pipeline).  Codes: 0 success; -5 package rejected, -101 image rejected,
// -103 allocation, -104 bad argument, -107 configuration not allowed, -108
// null handle, -109 null model, -110 pixel format, -112 not ready, -1
// parameter refused.

#include <cstdint>

#include "vision/api/FaceTypes.h"
#include "vision/core/VorpaExport.h"

VORPA_EXPORT int FS_CreateHandler(uint64_t flags, const char* model_path, void** out);
VORPA_EXPORT int FS_CreateHandlerFromBuf(uint64_t flags, const char* buf, int len, void** out);
VORPA_EXPORT int FS_AddExtraModel(void* handle, uint64_t flags, const char* model_path);
VORPA_EXPORT int FS_AddExtraModelFromBuf(void* handle, uint64_t flags, const char* buf, int len);
VORPA_EXPORT int FS_AddExtraFastModel(void* handle, const char* model_path);
VORPA_EXPORT int FS_AddExtraFastModelFromBuf(void* handle, const char* buf, int len);
VORPA_EXPORT int FS_SetParam(void* handle, int kind, float value);
VORPA_EXPORT int FS_DoPredict(void* handle, const uint8_t* image, int pixel_format, int width, int height, int stride,
                              int orientation, uint64_t config, AIFaceInfo* out);
VORPA_EXPORT int FS_GetMouthMaskResult(void* handle, uint32_t config, vision::AIFaceMaskInfo* out);
VORPA_EXPORT int FS_GetTeenMaskResult(void* handle, uint32_t config, vision::AIFaceMaskInfo* out);
VORPA_EXPORT int FS_GetFaceMaskResult(void* handle, uint32_t config, vision::AIFaceMaskInfo* out);
VORPA_EXPORT int FS_GetFaceOcclusionInfo(void* handle, vision::AIFaceOcclusionInfo* out);
VORPA_EXPORT int FS_GetFrameFaceOrientation(const AIFaceInfoBase* face);
VORPA_EXPORT int FS_GetRuntimeInfo(void* handle, vision::FaceRuntimeInfo* out);
VORPA_EXPORT int FS_ReleaseHandle(void* handle);

namespace vorpa {
namespace face2 {
// Publishes the face module's table for the engine's callers; run once from
// the library's initialiser.
void RegisterFaceModule();

class Face2;
// The face pipeline behind a handle of FS_CreateHandlerFromBuf (null for a
// null handle), for in-process tools that tune what the C functions do not
// reach, such as the engine's thread count.
Face2* FaceOfHandle(void* handle);
}  // namespace face2
}  // namespace vorpa
