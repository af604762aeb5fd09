#ifndef VORPA_FOOT_C_H
#define VORPA_FOOT_C_H
/* C interface of the foot module: up to two feet per frame with a box, 66
 * key points, side, confidence, direction, a 3 x 4 template transform and
 * two 160 x 160 masks.  Result records come from Foot_MallocResultMemory
 * and own their mask buffers. */

#include <stdbool.h>
#include <stdint.h>

#include "vision/core/VisionTypes.h"
#include "vision/core/VorpaExport.h"

#define FOOT_KEY_POINTS 66
#define FOOT_MAX_NUM 2

typedef enum FootParamType { kFootParam_UseMask = 1, kFootParam_DelayMode = 2 } FootParamType;

typedef struct FootArgs {
    const uint8_t* image;
    PixelFormatType pixel_format;
    int32_t image_width;
    int32_t image_height;
    int32_t image_stride; /* bytes per row */
    ScreenOrient orient;
} FootArgs;

typedef struct FootKeyPoint2D {
    float x;
    float y;
    bool is_detect;
} FootKeyPoint2D;

typedef struct FootInfo {
    int32_t footId;
    int32_t box[4]; /* left, top, right, bottom */
    float left_prob;
    bool is_left;
    float foot_prob;
    FootKeyPoint2D key_points[FOOT_KEY_POINTS];
    float u_model[4];
    uint8_t* segment; /* 160 x 160 leg mask */
    uint8_t* mask2;   /* 160 x 160 second mask */
    int32_t segment_box[4];
    float transMat[12]; /* row-major [R | t] */
} FootInfo;

typedef struct FootRet {
    FootInfo feet[FOOT_MAX_NUM];
    int32_t foot_num;
    bool use_shank;
} FootRet;

/* One shoe outline point in the foot template's frame. */
typedef struct ZVKeyPoint3D {
    float x;
    float y;
    float z;
    bool is_detect;
} ZVKeyPoint3D;

VORPA_EXPORT int Foot_CreateHandle(void** handle);
VORPA_EXPORT int Foot_LoadModel(void* handle, int type, const char* path);
VORPA_EXPORT int Foot_LoadModelFromBuff(void* handle, int type, const unsigned char* data, int length);
VORPA_EXPORT int Foot_SetRenderResolution(void* handle, int width, int height);
VORPA_EXPORT int Foot_SetParamF(void* handle, int kind, int value);
VORPA_EXPORT int Foot_DO(void* handle, const FootArgs* args, FootRet* result);
VORPA_EXPORT int Foot_GetMask(void* handle, const FootRet* result, int index, const ZVKeyPoint3D* points, int count,
                              int width, int height, uint8_t* mask);
VORPA_EXPORT int Foot_ReleaseHandle(void* handle);
VORPA_EXPORT FootRet* Foot_MallocResultMemory(void* handle);
VORPA_EXPORT int Foot_FreeResultMemory(FootRet* result);

#endif
