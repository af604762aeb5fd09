#pragma once
// Interface of the face beauty module.  These functions have C++ linkage:
// their exported symbols carry their parameter types.  Every function
// answers a result code of vision/core/VisionCommon.h and never throws.

#include "vision/core/VisionTypes.h"
#include "vision/modules/faceattr/src/BeautySDK.h"

#define VORPA_EXPORT_CXX __attribute__((visibility("default")))

// A negative config (as a signed number) selects the extended model; the
// remaining bits are the frame interval (4 when 0).  On failure nothing is
// stored in *handle.
VORPA_EXPORT_CXX int FS_CreateFaceBeautyHandlerFromBuf(unsigned int config, const char* buffer, unsigned int length,
                                                       void** handle);
VORPA_EXPORT_CXX int FS_CreateFaceBeautyHandler(unsigned int config, const char* path, void** handle);
// `results` holds face_count records.
VORPA_EXPORT_CXX int FS_DoFaceBeautyPredict(void* handle, const unsigned char* image, PixelFormatType format,
                                            int width, int height, int stride, const AIFaceInfoBase* faces,
                                            int face_count, AIFaceBeauty* results);
VORPA_EXPORT_CXX int FS_ReleaseFaceBeautyHandle(void* handle);
