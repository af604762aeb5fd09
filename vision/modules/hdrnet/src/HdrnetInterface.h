#pragma once
// C interface of the HDR net module (Hdrnet_).  The handle is an opaque
// pointer; no function throws.  Call order: create, optionally set the
// interval, load one model kind, then per frame Hdrnet_RunGridNet (the
// caller slices on the GPU) or Hdrnet_ProcessAllInCPU, optionally
// Hdrnet_PredictDiff; release.  Every function but Hdrnet_CreateHandler
// answers -16 for a null handle.  Formats: 0 RGB, 1 RGBA, 2 BGR, 3 BGRA.

#include "vision/api/HdrNetApi.h"
#include "vision/core/VorpaExport.h"

VORPA_EXPORT int Hdrnet_CreateHandler(void** handle);
// The interval is the value rounded; -1 when it is below 1.  `kind` is not read.
VORPA_EXPORT int Hdrnet_SetParam(void* handle, int kind, float value);
VORPA_EXPORT int Hdrnet_InitModel(void* handle, int model, const char* path);
VORPA_EXPORT int Hdrnet_InitModelFromBuf(void* handle, int model, const char* buffer, long length);
// -10 while no guide parameters are loaded; they belong to the handle.
VORPA_EXPORT int Hdrnet_GetModelParam(void* handle, const vision::HdrnetModelParam** param);
// -15 null pixels; -111 a side outside 40 to 10000 or a stride below one row.
// The grid (24576 floats, owned by the handle) is handed out on frames where
// the network runs; its contents change on every call.
VORPA_EXPORT int Hdrnet_RunGridNet(void* handle, const unsigned char* pixels, int height, int width, int stride,
                                   int format, const float** grid);
// The running mean L*a*b* change (3 floats owned by the handle); -1 before
// the network has run.
VORPA_EXPORT int Hdrnet_PredictDiff(void* handle, const float** diff);
// Enhances the pixels in place; the checks of Hdrnet_RunGridNet.
VORPA_EXPORT int Hdrnet_ProcessAllInCPU(void* handle, unsigned char* pixels, int height, int width, int stride,
                                        int format);
VORPA_EXPORT int Hdrnet_ReleaseHandle(void* handle);

namespace vorpa {
namespace hdrnet {
// Publishes the Hdrnet_ functions in the module registry of vision/api.
void RegisterHdrnetModule();
}  // namespace hdrnet
}  // namespace vorpa
