#pragma once
// C functions of the action-detection module (per-person action bit sets from
// 18 key points, with a static-pose and a motion-sequence model) and of the
// action-recognition module (a label and score per person, matched against a
// template set, from the frame and the skeleton network's feature maps).

#include <cstdint>

#include "vision/api/ModuleRegistry.h"
#include "vision/modules/action_recognition/ActionRecognitionModule.h"

namespace vision {

constexpr int64_t AD_KIND_STATIC = 1;
constexpr int64_t AD_KIND_SEQUENCE = 2;
constexpr int32_t AD_KEY_POINT_NUM = 18;

struct ActionPoint {
    float x;
    float y;
    uint8_t visible;
};

struct ActionDetectInput {
    ActionPoint points[AD_KEY_POINT_NUM];
    int64_t kind;  // request bits: 1 static pose, 2 movement sequence
};

struct ActionDetectApi {
    int32_t (*AD_CreateHandler)(void** handle);
    int32_t (*AD_InitModelFromBuf)(void* handle, const char* data, int64_t size, int64_t kind);
    int32_t (*AD_DoActionDetection)(void* handle, const ActionDetectInput* input, int64_t* actions);
    int32_t (*AD_ReleaseHandle)(void* handle);
};

// The action-recognition module's records are its own C header's.
using ActionRecognitionTemplate = vorpa::module::action_recognition::ActionRecognitionTemplate;
using ActionRecognitionArgs = vorpa::module::action_recognition::ActionRecognitionArgs;
using ActionRecognitionRet = vorpa::module::action_recognition::ActionRecognitionRet;

// ActionRecognition_SetParamF kinds.
constexpr int32_t AR_PARAM_MODE = 1;
constexpr int32_t AR_PARAM_VIDEO_OR_IMAGE = 2;

struct ActionRecognitionApi {
    int32_t (*ActionRecognition_CreateHandle)(void** handle);
    int32_t (*ActionRecognition_LoadModel)(void* handle, int32_t modelType, const char* path);
    int32_t (*ActionRecognition_LoadModelFromBuff)(void* handle, int32_t modelType, const char* buffer,
                                                   int32_t length);
    int32_t (*ActionRecognition_SetParamF)(void* handle, int32_t kind, float value);
    int32_t (*ActionRecognition_SetSkeletonHandle)(void* handle, void* skeleton);
    int32_t (*ActionRecognition_SetTemplateParams)(void* handle, const float* feat, int32_t num,
                                                   const int32_t* centerNum, const float* weights, const float* low,
                                                   const float* high, const float* threshold);
    ActionRecognitionTemplate* (*ActionRecognition_LoadTemplateFromBuff)(void* handle, const char* buffer,
                                                                         int64_t length);
    int32_t (*ActionRecognition_FreeTemplateMemory)(ActionRecognitionTemplate* t);
    int32_t (*ActionRecognition_DO)(void* handle, const ActionRecognitionArgs* args, ActionRecognitionRet* ret);
    ActionRecognitionRet* (*ActionRecognition_MallocResultMemory)(void* handle);
    int32_t (*ActionRecognition_FreeResultMemory)(ActionRecognitionRet* r);
    int32_t (*ActionRecognition_DbgPretty)(void* handle);
    int32_t (*ActionRecognition_ReleaseHandle)(void* handle);
};

// Publishes the action-detection module's own table (idempotent).
void registerActionDetectionModule();

// Publishes the action-recognition module's own table (idempotent).
void registerActionRecognitionModule();

}  // namespace vision
