#ifndef VORPA_TEETH_H
#define VORPA_TEETH_H
/* C interface of the teeth module: eight key points along the upper teeth of
 * each face, found in a mouth crop aligned to a mean face and smoothed per
 * face slot.  Faces are matched by their position in the list, not by id. */

#include <stdint.h>

#include "vision/core/VisionTypes.h"
#include "vision/core/VorpaExport.h"

#define TEETH_POINT_NUM 8
#define TEETH_MAX_FACE_NUM 10

typedef enum TeethModelType { kTeethModel_Default = 1 } TeethModelType;
typedef enum TeethParamType { kTeethParam_Smooth = 1 } TeethParamType;

typedef struct TeethFaceInfo {
    int32_t face_id;
    AIPoint points[106]; /* 106-point layout, frame pixels */
} TeethFaceInfo;

typedef struct TeethInput {
    const unsigned char* image;
    int32_t width;
    int32_t height;
    int32_t stride; /* bytes per row */
    PixelFormatType pixel_format;
    ScreenOrient orientation; /* not read */
    const TeethFaceInfo* faces;
    int32_t face_count;
} TeethInput;

typedef struct TeethEntry {
    int32_t face_id;
    AIPoint points[TEETH_POINT_NUM];
} TeethEntry;

typedef struct TeethOutput {
    TeethEntry faces[TEETH_MAX_FACE_NUM];
    int32_t face_count;
} TeethOutput;

/* 0 success; -3 null model buffer; -5 model not readable or not usable;
 * -103 allocation; -104 bad argument; -108 null handle; -109 no model
 * loaded; -110 pixel format above 3. */
VORPA_EXPORT int Teeth_CreateHandle(void** handle);
VORPA_EXPORT int Teeth_LoadModel(void* handle, TeethModelType kind, const char* path);
VORPA_EXPORT int Teeth_LoadModelFromBuff(void* handle, TeethModelType kind, const char* buffer, int length);
VORPA_EXPORT int Teeth_SetParamF(void* handle, TeethParamType kind, float value);
VORPA_EXPORT int Teeth_DoPredict(void* handle, const TeethInput* input, TeethOutput* output);
VORPA_EXPORT int Teeth_ReleaseHandle(void* handle);
/* An uninitialised block of ten output records; freed with
 * Teeth_FreeResultMemory. */
VORPA_EXPORT void* Teeth_MallocResultMemory(void);
VORPA_EXPORT int Teeth_FreeResultMemory(void* memory);

#endif
