#pragma once
// C interface of the sky segmentation module (SS_).  Every function answers a
// result code of vision/core/VisionCommon.h and never throws.

#include <cstdint>

#include "vision/core/VorpaExport.h"

VORPA_EXPORT int SS_CreateHandler(void** handle);
VORPA_EXPORT int SS_InitModel(void* handle, const char* path);
VORPA_EXPORT int SS_InitModelFromBuf(void* handle, const char* buf, int len);
// Network input (= mask) size; the graph uses 128 x 224.  A later call
// replaces the size and starts the mask history again.
VORPA_EXPORT int SS_SetParam(void* handle, int width, int height);
VORPA_EXPORT int SS_GetOutputShape(void* handle, int* width, int* height, int* channels);
// The mask (output width x height bytes) of one frame; with `check_sky`
// `contains_sky` (may be null) tells whether a large sky region is present.
VORPA_EXPORT int SS_DoSkySegment(void* handle, const unsigned char* image, int pixel_format, int width, int height,
                                 int stride, int orientation, unsigned char* mask, bool invert, bool check_sky,
                                 int* contains_sky);
VORPA_EXPORT int SS_ReleaseHandle(void* handle);

namespace vorpa {
namespace skyseg {
// Publishes the SS_ functions in the module registry of vision/api.
void RegisterSkySegModule();
}  // namespace skyseg
}  // namespace vorpa
