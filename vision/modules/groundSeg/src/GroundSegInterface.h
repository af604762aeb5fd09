#pragma once
// C interface of the ground segmentation module (GS_).  The handle is an
// opaque pointer; every function answers a result code of
// vision/core/VisionCommon.h and never throws.  Call order: create, load,
// set the size, GS_InitParam, then per frame optionally GS_SetHomography and
// GS_DoGroundSegmentation.

#include "vision/core/VorpaExport.h"

typedef int GS_ParamType;  // 0 model index, 1 width, 2 height, 3 local map

VORPA_EXPORT int GS_CreateHandler(void** handle);
VORPA_EXPORT int GS_InitModel(void* handle, const char* path, const char* output);
VORPA_EXPORT int GS_InitModelFromBuf(void* handle, const char* buffer, int length, const char* output);
VORPA_EXPORT int GS_SetParamF(void* handle, GS_ParamType kind, float value);
VORPA_EXPORT int GS_InitParam(void* handle);
VORPA_EXPORT int GS_GetOutputShape(void* handle, int* width, int* height, int* channels);
VORPA_EXPORT int GS_DoGroundSegmentation(void* handle, const unsigned char* pixels, int format, int width, int height,
                                         int stride, int orientation, unsigned char* mask, bool invert);
// H (the plane tracker's frame homography), a second matrix (not used) and
// the matrix from the homography's coordinates to map pixels, each 9 floats
// row major.
VORPA_EXPORT int GS_SetHomography(void* handle, int status, const float* H, const float* second, const float* third);
VORPA_EXPORT int GS_ReleaseHandle(void* handle);

namespace vorpa {
namespace module {
namespace groundSeg {
// Publishes the GS_ functions in the module registry of vision/api.
void RegisterGroundSegModule();
}  // namespace groundSeg
}  // namespace module
}  // namespace vorpa
