#ifndef VORPA_GAZE_ESTIMATION_H
#define VORPA_GAZE_ESTIMATION_H
/* C interface of the gaze module: per face of the face detector the head
 * pose, both 3D eye centres, the gaze of each eye and of their midpoint
 * (camera coordinates, millimetres) and their 2D end points in the frame.
 * The result records belong to the handle until the next call. */

#include <stdbool.h>
#include <stdint.h>

#include "vision/core/VisionTypes.h"
#include "vision/core/VorpaExport.h"
#include "vision/modules/matting/src/PortraitMattingC.h"

#define GAZE_MAX_FACES 10

typedef enum GazeEstimationModelType { kGazeEstimationModel_Default = 1 } GazeEstimationModelType;

typedef enum GazeEstimationParamType {
    GAZE_ESTIMATION_EDGE_MODE = 1,
    GAZE_ESTIMATION_CAMERA_FOV = 2,
    GAZE_ESTIMATION_DIVERGENCE = 3
} GazeEstimationParamType;

typedef struct GazeEstimationArgs {
    ModuleBaseArgs base; /* read as 4 bytes per pixel */
    const AIFaceInfo* face_info;
    float gaze_length; /* above 0: gaze segment in mm; else edge mode */
} GazeEstimationArgs;

typedef struct AIGazeInfoBase {
    int64_t face_id;
    bool valid;
    float head_r[3];
    float head_t[3];
    float leye_pos[3];
    float reye_pos[3];
    float leye_gaze[3];
    float reye_gaze[3];
    float mid_gaze[3];
    float leye_pos2d[2];
    float reye_pos2d[2];
    float leye_gaze2d[2];
    float reye_gaze2d[2];
} AIGazeInfoBase;

typedef struct GazeEstimationRet {
    AIGazeInfoBase* gaze_infos;
    int32_t face_count;
} GazeEstimationRet;

/* 0 success; -3 null model buffer; -5 model not readable or incomplete;
 * -102 not loaded; -103 allocation; -104 bad argument or parameter kind;
 * -105 network build or run failed; -108 null handle; -109 process before
 * load; -110 null pixels; -113 string parameter. */
VORPA_EXPORT int GazeEstimation_CreateHandle(void** handle);
VORPA_EXPORT int GazeEstimation_LoadModel(void* handle, GazeEstimationModelType kind, const char* path);
VORPA_EXPORT int GazeEstimation_LoadModelFromBuff(void* handle, GazeEstimationModelType kind, const char* buffer,
                                                  int length);
VORPA_EXPORT int GazeEstimation_SetParamF(void* handle, GazeEstimationParamType kind, float value);
VORPA_EXPORT int GazeEstimation_SetParamS(void* handle, int kind, const char* value);
VORPA_EXPORT int GazeEstimation_DO(void* handle, const GazeEstimationArgs* args, GazeEstimationRet* ret);
VORPA_EXPORT int GazeEstimation_ReleaseHandle(void* handle);
VORPA_EXPORT int GazeEstimation_DbgPretty(void* handle);

#endif
