#ifndef VORPA_NAIL_C_H
#define VORPA_NAIL_C_H
/* C interface of the nail module: a segmentation network run on a crop that
 * follows the hand, and optionally a key-point network per nail.  The
 * result record and its 448 x 448 mask come from Nail_MallocResultMemory. */

#include <stdbool.h>
#include <stdint.h>

#include "vision/core/VisionTypes.h"
#include "vision/core/VorpaExport.h"

#define MAX_NUM_OF_NAILS 5
#define MAX_NUM_OF_POINT_VERRYNAIL 8
#define NAIL_MASK_CAPACITY (448 * 448)

typedef enum NailModelType { kNailModel_Seg = 1, kNailModel_Kpts = 2 } NailModelType;
typedef enum NailParamType { kNailParam_PredictKpts = 1, kNailParam_MaxLength = 2 } NailParamType;

typedef struct NailInfo {
    unsigned char* mask; /* mask_height rows of mask_width bytes, capacity 448 x 448 */
    int32_t mask_width;
    int32_t mask_height;
    AIRect nail_rects[MAX_NUM_OF_NAILS];
    AIKeypoint nail_points[MAX_NUM_OF_NAILS][MAX_NUM_OF_POINT_VERRYNAIL];
    int32_t nail_cls[MAX_NUM_OF_NAILS];
} NailInfo;

VORPA_EXPORT int Nail_CreateHandle(void** handle);
VORPA_EXPORT int Nail_LoadModel(void* handle, NailModelType type, const char* path);
VORPA_EXPORT int Nail_LoadModelFromBuff(void* handle, NailModelType type, const unsigned char* data, int length);
VORPA_EXPORT int Nail_SetParam(void* handle, int kind, int value);
VORPA_EXPORT int Nail_PredictKpts(void* handle, int on);
VORPA_EXPORT int Nail_SetInputShape(void* handle, int width, int height);
VORPA_EXPORT int Nail_SetMaxLength(void* handle, int length);
VORPA_EXPORT int Nail_DoPredict(void* handle, const unsigned char* pixels, PixelFormatType format, int width,
                                int height, int stride, ScreenOrient orientation, NailInfo* result);
VORPA_EXPORT NailInfo* Nail_MallocResultMemory(void);
VORPA_EXPORT int Nail_FreeResultMemory(NailInfo* info);
VORPA_EXPORT int Nail_ReleaseHandle(void* handle);

#endif
