#pragma once
// The hand module's C functions.  A handle stands for one hand pipeline; the
// records are the ones the module table of vision/api declares.  Every
// function answers an int code (0 success) and never throws.

#include <cstdint>

#include "vision/api/HandApi.h"
#include "vision/core/VorpaExport.h"

VORPA_EXPORT int32_t HS_CreateHandler(void** handle);
VORPA_EXPORT int32_t HS_ReleaseHandle(void* handle);
VORPA_EXPORT int32_t HS_SetParam(void* handle, int32_t kind, float value);
VORPA_EXPORT int32_t HS_SetModelFromBuf(void* handle, int64_t kind, const char* data, int64_t size);
VORPA_EXPORT int32_t HS_SetModel(void* handle, int64_t kind, const char* path);
VORPA_EXPORT int32_t HS_SetROI(void* handle, float x, float y, float w, float h);
VORPA_EXPORT int32_t HS_DoPredict(void* handle, const void* pixels, int32_t format, int32_t width, int32_t height,
                                  int32_t stride, int32_t orientation, int64_t request,
                                  vision::HSHandResult* result,
                                  int32_t delay);
VORPA_EXPORT int32_t HS_GetHandResultExtra(void* handle, vision::HSHandExtraResult* extra);
VORPA_EXPORT vision::HSRingResult* HS_MallocResultForRingMemory(void* handle, int32_t height, int32_t width);
VORPA_EXPORT int32_t HS_FreeResultForRingMemory(void* handle, vision::HSRingResult* memory);
VORPA_EXPORT int32_t HS_GetHandResultForRing(void* handle, vision::HSRingResult* memory);

namespace vorpa {
namespace hand {

// Publishes the functions above as the hand table of the module registry.
void RegisterHandModule();

}  // namespace hand
}  // namespace vorpa
