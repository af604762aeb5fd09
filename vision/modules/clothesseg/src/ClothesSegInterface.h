#pragma once
// C interface of the clothes segmentation module (ClothesSeg_).  The handle
// is an opaque pointer; every function answers a result code of
// vision/core/VisionCommon.h and never throws.

#include <cstdint>

#include "vision/core/VisionTypes.h"
#include "vision/core/VorpaExport.h"

// One frame.  Formats 0 and 1 are 4 bytes per pixel, 2 and 3 are 3.
typedef struct ClothesSegArgs {
    const unsigned char* image;
    PixelFormatType pixel_format;
    int width;
    int height;
    int stride;
    ScreenOrient orientation;
} ClothesSegArgs;

// The clothes mask at the network size (rows of `width` bytes; the buffer is
// the handle's and stays valid until a frame of another size or orientation,
// or release), the clothed region's accumulated motion as fractions of the
// tracking size, and the mask's inclusive box (all zero without clothes).
typedef struct ClothesSegRet {
    unsigned char* alpha;
    int width;
    int height;
    float motion_x;
    float motion_y;
    AIRect box;
} ClothesSegRet;

typedef int ClothesSegModelType;
typedef int ClothesSegParamType;

VORPA_EXPORT int ClothesSeg_CreateHandle(void** handle);
VORPA_EXPORT int ClothesSeg_LoadModel(void* handle, ClothesSegModelType type, const char* path);
VORPA_EXPORT int ClothesSeg_LoadModelFromBuff(void* handle, ClothesSegModelType type, const char* buffer, int length);
VORPA_EXPORT int ClothesSeg_SetParamF(void* handle, ClothesSegParamType kind, float value);
VORPA_EXPORT int ClothesSeg_SetParamS(void* handle, ClothesSegParamType kind, const char* value);
VORPA_EXPORT int ClothesSeg_DO(void* handle, ClothesSegArgs* args, ClothesSegRet* ret);
VORPA_EXPORT int ClothesSeg_DbgPretty(void* handle);
// A zero-filled record; FreeResultMemory frees its alpha (if any) and it.
VORPA_EXPORT ClothesSegRet* ClothesSeg_MallocResultMemory();
VORPA_EXPORT int ClothesSeg_FreeResultMemory(ClothesSegRet* ret);
VORPA_EXPORT int ClothesSeg_ReleaseHandle(void* handle);

namespace vorpa {
namespace module {
namespace clothes_seg {
// Publishes the ClothesSeg_ functions in the module registry of vision/api.
void RegisterClothesSegModule();
}  // namespace clothes_seg
}  // namespace module
}  // namespace vorpa
