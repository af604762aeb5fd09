#pragma once
// The face verification module's C functions: features for the faces of a
// frame (the caller supplies the face records), and a crop-only handle that
// hands back the aligned crop itself.  Codes: 0 success; -1 handle not
// ready; -5 package rejected; -103 allocation; -104 bad argument; -108 null
// handle; -109 null model buffer; -110 pixel format.  The orientation
// arguments are accepted and not used: the landmarks are in the frame as
// given.

#include <cstdint>

#include "vision/core/VisionTypes.h"
#include "vision/core/VorpaExport.h"

// Output of FVS_DoExtractFeature: entry k of `features` belongs to face k.
typedef struct FaceVerifyResult {
    AIFaceInfoBase base_infos[VORPA_AI_MAX_FACE_NUM];
    float features[VORPA_AI_MAX_FACE_NUM][128];
    int32_t face_count;
} FaceVerifyResult;

// In and out of FVS_AlignCrop: the face, then the 112 x 112 BGR crop.
typedef struct FaceAlignCropInfo {
    AIFaceInfoBase base_info;
    uint8_t crop[112 * 112 * 3];
} FaceAlignCropInfo;

static_assert(sizeof(FaceVerifyResult) == 10 * sizeof(AIFaceInfoBase) + 10 * 128 * 4 + 4, "result layout");
static_assert(sizeof(FaceAlignCropInfo) == sizeof(AIFaceInfoBase) + 112 * 112 * 3, "crop record layout");

VORPA_EXPORT int FVS_CreateHandler(const char* model_path, int max_faces, void** out);
VORPA_EXPORT int FVS_CreateHandlerFromBuf(const char* buf, int len, int max_faces, void** out);
VORPA_EXPORT int FVS_DoExtractFeature(void* handle, const uint8_t* image, int pixel_format, int width, int height,
                                      int stride, int orientation, const AIFaceInfo* faces, FaceVerifyResult* out);
// `feature` receives 128 floats.
VORPA_EXPORT int FVS_DoExtractFeatureSingle(void* handle, const uint8_t* image, int pixel_format, int width,
                                            int height, int stride, int orientation, const AIFaceInfoBase* face,
                                            float* feature);
VORPA_EXPORT int FVS_ReleaseHandle(void* handle);
VORPA_EXPORT int FVS_AlingCropInitHandle(void** out);
// Four-channel pixels only (formats 0 and 1).
VORPA_EXPORT int FVS_AlignCrop(void* aligner, const uint8_t* image, int pixel_format, int width, int height,
                               int stride, int orientation, FaceAlignCropInfo* info);
VORPA_EXPORT int FVS_AlignCropRelease(void* aligner);
