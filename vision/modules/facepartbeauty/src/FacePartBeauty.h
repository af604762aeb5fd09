#ifndef VORPA_FACE_PART_BEAUTY_H
#define VORPA_FACE_PART_BEAUTY_H
/* C interface of the face-part beauty module: a 256-value feature per face
 * from a 112 x 112 crop aligned on the eyes and the mouth, and five part
 * scores (brow, eye, nose, mouth, chin; 0 to 100) with the best part from
 * one feature. */

#include "vision/api/FacePartBeautyApi.h"
#include "vision/core/VisionTypes.h"
#include "vision/core/VorpaExport.h"

using vision::AIFaceFeatureInfo;
using vision::AIFacePartBeautyInfo;

/* 0 success; -1 model file not readable; -5 package or network not usable;
 * -101 model entry missing; -103 allocation; -104 bad argument; -105
 * inference failed; -108 null handle or run object not allocated; -109 null
 * model path or buffer; -110 pixel format above 3. */
VORPA_EXPORT int FPBS_CreateHandler(const char* model_path, int max_faces, void** handle);
VORPA_EXPORT int FPBS_CreateHandlerFromBuf(const char* buffer, unsigned int length, int max_faces, void** handle);
VORPA_EXPORT int FPBS_DoExtractFeature(void* handle, const unsigned char* image, PixelFormatType pixel_format,
                                       int width, int height, int stride, ScreenOrient orient,
                                       const AIFaceInfo* faces, AIFaceFeatureInfo* out);
VORPA_EXPORT int FPBS_FaceBeautyPart(const float* feature, AIFacePartBeautyInfo* out);
/* Writes 224 into each non-null pointer. */
VORPA_EXPORT void FPBS_GetInputSize(int* width, int* height);
VORPA_EXPORT void FPBS_ReleaseHandle(void* handle);

#endif
