#pragma once
// C functions of the action-detection module (per-person action bit sets from
// 18 key points, with a static-pose and a motion-sequence model) and of the
// action-recognition module (a label and score per person, matched against a
// template set, from the frame and the skeleton network's feature maps).

#include <cstdint>

#include "vision/api/ModuleRegistry.h"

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

// The template set the module loaded; `classCount` actions per template row.
struct ActionTemplateSet {
    int32_t classCount;
    int32_t templateCount;
    const float* templates;
};

struct ActionImageArgs {
    const void* image;
    int32_t format;
    int32_t width;
    int32_t height;
    int32_t stride;
    int32_t rotation;
};

struct ActionRecognitionArgs {
    ActionImageArgs image;
    const float* feature;
    int32_t featureInfo;
    const float* heatmap;
    int32_t heatmapInfo;
    int32_t targetCount;
};

// Room for `capacity` people: a valid flag and a label each, and a score row
// of the template set's class count each.
struct ActionRecognitionResult {
    int32_t capacity;
    int32_t* valid;
    int32_t* labels;
    float* scores;
};

struct ActionRecognitionApi {
    int32_t (*ActionRecognition_CreateHandle)(void** handle);
    ActionTemplateSet* (*ActionRecognition_LoadTemplateFromBuff)(void* handle, const char* data, int64_t size);
    int32_t (*ActionRecognition_SetTemplateParams)(void* handle, int32_t classCount, int32_t templateCount,
                                                   const float* templates);
    int32_t (*ActionRecognition_SetParamF)(void* handle, int32_t key, float value);
    ActionRecognitionResult* (*ActionRecognition_MallocResultMemory)(void* handle);
    int32_t (*ActionRecognition_DO)(void* handle, const ActionRecognitionArgs* args, ActionRecognitionResult* result);
    void (*ActionRecognition_FreeResultMemory)(ActionRecognitionResult* result);
    void (*ActionRecognition_FreeTemplateMemory)(ActionTemplateSet* templates);
    int32_t (*ActionRecognition_ReleaseHandle)(void* handle);
};

// Publishes the action-detection module's own table (idempotent).
void registerActionDetectionModule();

}  // namespace vision
