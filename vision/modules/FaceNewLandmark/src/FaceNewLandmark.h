#ifndef VORPA_FACE_NEW_LANDMARK_H
#define VORPA_FACE_NEW_LANDMARK_H
/* C interface of the face outline module: 88 points around the whole face,
 * forehead included, per face of the face detector, smoothed per tracked
 * face; points 88 to 91 of every entry are (-1, -1).  Output and outline
 * records belong to the caller. */

#include <stdint.h>

#include "vision/core/VisionTypes.h"
#include "vision/core/VorpaExport.h"

#define FACE_NEW_LANDMARK_MAX_FACES 10
#define FACE_NEW_LANDMARK_POINTS 92
#define FACE_NEW_LANDMARK_OUTLINE_POINTS 88

typedef enum FaceNewLandmarkModelType { kFaceNewLandmarkModel_Default = 1 } FaceNewLandmarkModelType;
typedef enum FaceNewLandmarkParamType { kFaceNewLandmarkParam_Smooth = 1 } FaceNewLandmarkParamType;

typedef struct FaceBaseInfo_St {
    int32_t face_id;
    AIPoint points[106]; /* 106-point layout, frame pixels */
} FaceBaseInfo_St;

typedef struct FaceNewLandmark_Input_St {
    const unsigned char* image;
    int32_t image_width;
    int32_t image_height;
    int32_t image_stride; /* bytes per row */
    int32_t pixel_fmt;    /* PixelFormatType 0 to 3 */
    int32_t orient;       /* not read */
    const FaceBaseInfo_St* faces;
    int32_t face_count;
} FaceNewLandmark_Input_St;

typedef struct FaceNewLandmark_Entry_St {
    int32_t face_id;
    float* points; /* caller's buffer of 92 points (184 floats) */
} FaceNewLandmark_Entry_St;

typedef struct FaceNewLandmark_Output_St {
    FaceNewLandmark_Entry_St faces[FACE_NEW_LANDMARK_MAX_FACES];
    int32_t face_count;
} FaceNewLandmark_Output_St;

typedef struct FaceNewLandmark_OutlineEntry_St {
    int32_t face_id;
    float points[2 * FACE_NEW_LANDMARK_POINTS];
} FaceNewLandmark_OutlineEntry_St;

typedef struct FaceNewLandmark_Outline_St {
    FaceNewLandmark_OutlineEntry_St faces[FACE_NEW_LANDMARK_MAX_FACES];
    int32_t face_count;
} FaceNewLandmark_Outline_St;

/* 0 success; -3 null model buffer; -5 package, model or set-up failure;
 * -9 slot allocation; -103 handle allocation; -104 bad input or parameter
 * kind; -105 network run failed; -108 null handle; -109 null model path or
 * no model loaded; -110 pixel format above 3. */
VORPA_EXPORT int FaceNewLandmark_CreateHandle(void** handle);
VORPA_EXPORT int FaceNewLandmark_LoadModel(void* handle, FaceNewLandmarkModelType kind, const char* path);
VORPA_EXPORT int FaceNewLandmark_LoadModelFromBuff(void* handle, FaceNewLandmarkModelType kind, const char* buffer,
                                                   int length);
VORPA_EXPORT int FaceNewLandmark_SetParamF(void* handle, FaceNewLandmarkParamType kind, float value);
VORPA_EXPORT int FaceNewLandmark_DO(void* handle, const FaceNewLandmark_Input_St* input,
                                    FaceNewLandmark_Output_St* output);
VORPA_EXPORT int FaceNewLandmark_GetOutlineInfo(const FaceNewLandmark_Output_St* output, void* handle,
                                                FaceNewLandmark_Outline_St* outline);
VORPA_EXPORT FaceNewLandmark_Output_St* FaceNewLandmark_MallocResultMemory(void);
VORPA_EXPORT int FaceNewLandmark_FreeResultMemory(FaceNewLandmark_Output_St* output);
VORPA_EXPORT FaceNewLandmark_Outline_St* FaceNewLandmark_MallocResultMemoryFaceoutline(void);
VORPA_EXPORT int FaceNewLandmark_FreeResultMemoryFaceoutline(FaceNewLandmark_Outline_St* outline);
VORPA_EXPORT int FaceNewLandmark_ReleaseHandle(void* handle);

#endif
