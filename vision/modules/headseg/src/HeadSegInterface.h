#pragma once
// C interface of the head segmentation module (HSeg_).  The handle is an
// opaque pointer; every function answers a result code of
// vision/core/VisionCommon.h and never throws.  Call order: create, set the
// crop size and the number of faces, load the model, then one call per frame.

#include <cstdint>

#include "vision/core/VisionTypes.h"
#include "vision/core/VorpaExport.h"

typedef struct HeadSegConfig {
    int width;   // crop width
    int height;  // crop height
} HeadSegConfig;

typedef int HeadSegParamType;  // 1 tracking on/off, 2 maximum number of faces

// One face: its ID and its 106 landmarks in frame pixels.
typedef struct HeadSegFace {
    int face_id;
    AIPoint points[106];
} HeadSegFace;

// One frame, 4 bytes per pixel (format 0 RGBA or 1 BGRA).
typedef struct HeadSegInput {
    const unsigned char* image;
    int width;
    int height;
    int stride;
    PixelFormatType pixel_format;
    int reserved;  // not read
    const HeadSegFace* faces;
    int face_count;
} HeadSegInput;

// One head: the mask and the BGR crop at crop size, and the 2 x 3 matrix
// (row by row) mapping frame to crop coordinates.  The buffers are the
// handle's until its next frame or release.
typedef struct HeadSegItem {
    int face_id;
    unsigned char* alpha;
    unsigned char* image;
    int width;
    int height;
    int channels;
    double matrix[6];
} HeadSegItem;

typedef struct HeadSegOutput {
    HeadSegItem* heads;
    int count;
} HeadSegOutput;

VORPA_EXPORT int HSeg_CreateHandler(void** handle);
VORPA_EXPORT int HSeg_SetConfig(void* handle, const HeadSegConfig* config);
VORPA_EXPORT int HSeg_SetParam(void* handle, HeadSegParamType kind, float value);
VORPA_EXPORT int HSeg_InitModel(void* handle, const char* path);
VORPA_EXPORT int HSeg_SetModelFromBuff(void* handle, const char* buffer, int length);
VORPA_EXPORT int HSeg_DoHeadSeg(void* handle, const HeadSegInput* input, HeadSegOutput* output);
VORPA_EXPORT int HSeg_ReleaseHandle(void* handle);

namespace vorpa {
namespace beautyengine3 {
// Publishes the HSeg_ functions in the module registry of vision/api.
void RegisterHeadSegModule();
}  // namespace beautyengine3
}  // namespace vorpa
