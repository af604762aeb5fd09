#pragma once
// C functions and records of the scene classifiers (C1 and C3) and of the
// video classifier.

#include <cstdint>

#include "vision/api/FaceTypes.h"
#include "vision/api/ModuleRegistry.h"

namespace vision {

constexpr int32_t C1_CLASS_COUNT = 22;

struct C1Entry {
    float prob;
    uint8_t flags;  // bit 0: satisfied
};

struct C1Answer {
    C1Entry entries[C1_CLASS_COUNT];
};

struct ClsImageArgs {
    const void* image;
    int32_t format;
    int32_t width;
    int32_t height;
    int32_t stride;
    int32_t rotation;
};

struct C1Api {
    // Kinds 1 and 2 create the classifier, kind 3 adds the detection model to it.
    int32_t (*C1_CreateHandlerFromBuf)(const char* data, int64_t size, int32_t kind, void** handle);
    int32_t (*C1_SetParam)(void* handle, int32_t id, float value);
    int32_t (*C1_DoPredict)(void* handle, const void* pixels, int32_t format, int32_t width, int32_t height,
                            int32_t stride, int32_t rotation, C1Answer* answer);
    int32_t (*C1_Refine)(C1Answer* answer, const AIFaceAttrResult* faces, bool multiLabel);
    int32_t (*C1_ReleaseHandle)(void* handle);
};

struct C3ClsEntry {
    int32_t id;
    float confidence;
    uint8_t flags;  // bit 0: satisfied
};

struct C3ClsResult {
    C3ClsEntry* entries;
    int32_t count;
    float* feature;
    int32_t featureCount;
};

struct C3ClsApi {
    int32_t (*C3Cls_CreateHandle)(void** handle);
    int32_t (*C3Cls_SetParamF)(void* handle, int32_t id, float value);
    int32_t (*C3Cls_LoadModelFromBuff)(void* handle, int32_t kind, const char* data, int64_t size);
    C3ClsResult* (*C3Cls_MallocMemoryForRet)(void* handle);
    int32_t (*C3Cls_DO)(void* handle, const ClsImageArgs* args, C3ClsResult* result);
    void (*C3Cls_FreeMemoryForRet)(void* handle, C3ClsResult* result);
    int32_t (*C3Cls_ReleaseHandle)(void* handle);
};

struct VideoClsEntry {
    int32_t classIndex;
    float score;
    float threshold;
};

struct VideoClsInput {
    const ClsImageArgs* args;
    int32_t isLast;
};

// Entries owned by the module.
struct VideoClsAnswer {
    VideoClsEntry* entries;
    int32_t count;
};

struct VideoClsApi {
    int32_t (*VideoCls_CreateHandle)(void** handle);
    int32_t (*VideoCls_LoadModelFromBuff)(void* handle, int32_t kind, const char* data, int64_t size);
    int32_t (*VideoCls_DO)(void* handle, const VideoClsInput* input, VideoClsAnswer* answer);
    int32_t (*VideoCls_GetClassName)(void* handle, int32_t classIndex, const char** name);
    int32_t (*VideoCls_ReleaseHandle)(void* handle);
};

}  // namespace vision
