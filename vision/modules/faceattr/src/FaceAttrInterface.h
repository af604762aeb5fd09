#pragma once
// C interface of the face attribute module (FS_ attribute functions).  Every
// function answers a result code of vision/core/VisionCommon.h and never
// throws.

#include <cstdint>

#include "vision/core/VisionTypes.h"
#include "vision/core/VorpaExport.h"
#include "vision/modules/faceattr/src/AttrTypes.h"

typedef int32_t AttrModelType;  // 1: the type model

// The handle is stored in *handle as soon as it exists, also when a later
// step fails; release it with FS_ReleaseAttrHandle.
VORPA_EXPORT int FS_CreateAttrHandlerFromBuf(uint64_t config, const char* buffer, int length, void** handle);
VORPA_EXPORT int FS_CreateAttrHandler(uint64_t config, const char* path, void** handle);
VORPA_EXPORT int FS_AttrLoadModelFromBuff(void* handle, AttrModelType type, const char* buffer, int length);
VORPA_EXPORT int FS_AttrLoadModel(void* handle, AttrModelType type, const char* path);
VORPA_EXPORT int FS_AttrSetParam(void* handle, int kind, float value);
// Formats 0 RGBA, 1 BGRA, 2 BGR, 3 RGB; the stride is in bytes and at least
// width x bytes per pixel.
VORPA_EXPORT int FS_DoAttrPredict(void* handle, const unsigned char* image, int format, int width, int height,
                                  int stride, const AIFaceInfoBase* face, int64_t request,
                                  vorpa::attr::AttrInfo* result);
// At most 10 faces (the record's room).
VORPA_EXPORT int FS_DoAttrPredictBatch(void* handle, const unsigned char* image, int format, int width, int height,
                                       int stride, const AIFaceInfoBase* faces, int face_count, int64_t request,
                                       vorpa::attr::AttrResult* result);
VORPA_EXPORT int FS_ReleaseAttrHandle(void* handle);
