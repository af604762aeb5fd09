#pragma once
// C interface of the hair parser (HP_).  The handle is an opaque pointer;
// every function answers a result code of vision/core/VisionCommon.h (the
// hair parameter answers -108.0 for a null handle) and never throws.  The
// network size follows each frame's aspect ratio; the alpha the caller
// receives has exactly that size.

#include <cstdint>

#include "vision/core/VorpaExport.h"

VORPA_EXPORT int HP_CreateHandler(void** handle);
VORPA_EXPORT int HP_InitModel(void* handle, const char* path);
VORPA_EXPORT int HP_InitModelFromBuf(void* handle, const char* buffer, int length);
VORPA_EXPORT int HP_SetParam(void* handle, int width, int height);
VORPA_EXPORT int HP_SetParamNew(void* handle, int kind, int value);
VORPA_EXPORT int HP_SetRefineParam(void* handle, int kind, float value);
VORPA_EXPORT int HP_GetOutputShape(void* handle, int* width, int* height, int* channels);
VORPA_EXPORT int HP_GetOutputShapeWithInputShape(void* handle, int width, int height, int* out_width,
                                                 int* out_height);
VORPA_EXPORT int HP_DoHairParseing(void* handle, const unsigned char* pixels, int format, int width, int height,
                                   int stride, int orientation, unsigned char* alpha, bool invert);
VORPA_EXPORT int HP_DoHairParseingWithSize(void* handle, const unsigned char* pixels, int format, int width,
                                           int height, int stride, int orientation, unsigned char* alpha,
                                           int alpha_size, bool invert);
VORPA_EXPORT float HP_GetHairParam(void* handle);
VORPA_EXPORT int HP_GetHairBbox(void* handle, float* left, float* right, float* top, float* bottom);
VORPA_EXPORT int HP_ReleaseHandle(void* handle);

namespace vorpa {
namespace hair {
// Publishes the HP_ functions in the module registry of vision/api.
void RegisterHairParserModule();
}  // namespace hair
}  // namespace vorpa
