#ifndef VORPA_PORTRAIT_MATTING_C_H
#define VORPA_PORTRAIT_MATTING_C_H
/* C interface of the portrait matting module: create, set the kernel cache
 * folder and parameters, load one model by kind, ask the alpha size for a
 * frame size, process frames into a caller-owned alpha buffer, release.
 * Every function answers 0 or a negative library code. */

#include <stdbool.h>
#include <stdint.h>

#include "vision/core/VisionTypes.h"
#include "vision/core/VorpaExport.h"

typedef struct ModuleBaseArgs {
    const unsigned char* image;
    PixelFormatType pixel_fmt;
    int32_t image_width;
    int32_t image_height;
    int32_t image_stride; /* bytes per row */
    ScreenOrient orient;
} ModuleBaseArgs;

typedef struct MP_Args {
    ModuleBaseArgs base;
    bool invert_alpha;
} MP_Args;

typedef struct MP_Ret {
    unsigned char* alpha; /* caller-owned, width x height bytes */
    int32_t width;
    int32_t height;
} MP_Ret;

typedef enum MP_ParamType {
    MP_EdgeMode = 0,
    MP_RefreshPeriod = 1,
    MP_NetSize = 2,
    MP_AlphaWidth = 3,
    MP_AlphaHeight = 4,
    MP_VideoMode = 5,
    MP_ForwardType = 6
} MP_ParamType;

typedef void* MattingHandle;

VORPA_EXPORT int MP_CreateHandler(MattingHandle* out);
VORPA_EXPORT int MP_InitModel(MattingHandle handle, int kind, const char* model_path);
VORPA_EXPORT int MP_InitModelFromBuf(MattingHandle handle, int kind, const char* buffer, int length);
VORPA_EXPORT int MP_SetParam(MattingHandle handle, MP_ParamType kind, int value);
VORPA_EXPORT int MP_GetParam(MattingHandle handle, MP_ParamType kind, int* value);
VORPA_EXPORT int MP_SetOclKernelBinPath(MattingHandle handle, const char* path);
VORPA_EXPORT int MP_GetAlphaSize(MattingHandle handle, int image_width, int image_height, int* alpha_width,
                                 int* alpha_height);
VORPA_EXPORT int MP_DoPortraitMattingRect(MattingHandle handle, const MP_Args* args, MP_Ret* ret, float* left,
                                          float* right, float* top, float* bottom);
VORPA_EXPORT int MP_DoPortraitMatting(MattingHandle handle, const MP_Args* args, MP_Ret* ret);
VORPA_EXPORT int MP_ProcessBorder(MattingHandle handle, const MP_Args* args, int out_width, int out_height,
                                  MP_Ret* ret);
VORPA_EXPORT int MP_ReleaseHandle(MattingHandle handle);

#endif
