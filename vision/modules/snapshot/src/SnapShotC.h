#ifndef VORPA_SNAPSHOT_C_H
#define VORPA_SNAPSHOT_C_H
/* C interface of the snapshot judge: one answer per frame, true on the frame
 * a still picture should be taken. */

#include <stdbool.h>
#include <stdint.h>

#include "vision/core/VorpaExport.h"
#include "vision/modules/matting/src/PortraitMattingC.h"

typedef struct SnapShotArgs {
    ModuleBaseArgs base;
    const unsigned char* alpha;
    int32_t alpha_height;
    int32_t alpha_width;
    int32_t work_height;
    int32_t work_width;
} SnapShotArgs;

typedef struct SnapShotRet {
    bool take_this;
} SnapShotRet;

VORPA_EXPORT int SnapShot_CreateHandle(void** handle);
VORPA_EXPORT int SnapShot_SetParamF(void* handle, int frame_interval, int frame_delay, int long_time_scale);
VORPA_EXPORT int SnapShot_DO(void* handle, const SnapShotArgs* args, SnapShotRet* ret);
VORPA_EXPORT int SnapShot_DbgPretty(void* handle);
VORPA_EXPORT int SnapShot_ReleaseHandle(void* handle);

#endif
