#pragma once
// C functions and records of the cover and summary scoring module.

#include <cstdint>

#include "vision/api/FaceTypes.h"
#include "vision/api/ModuleRegistry.h"

namespace vision {

// Parameter kinds of AfterEffect_SetParamF.
enum AfterEffectParamType : int32_t {
    AFTER_EFFECT_SUMMARY_MODE = 0,
    AFTER_EFFECT_SAMPLE_MAX_NUM = 1,
    AFTER_EFFECT_SAMPLE_FPS = 2,
    AFTER_EFFECT_SAMPLE_MAX_COVER = 3,
    AFTER_EFFECT_USE_FACE_ATTR = 4,
    AFTER_EFFECT_SCORE_VERSION = 5,
};

struct AfterEffectImage {
    const uint8_t* image;
    int32_t pixel_fmt;
    int32_t image_width;
    int32_t image_height;
    int32_t image_stride;
    int32_t orient;
};

struct AfterEffectArgs {
    int32_t type;  // the operation; 1 scores one frame
    AfterEffectImage base;
    int32_t video_duration;
    int32_t timestamp;
    const AIFaceInfo* face_info;
    int32_t summary_duration;
    const AIFaceAttrResult* face_attr;  // may be null
};

struct AfterEffectRet {
    int32_t sample_count;
    int32_t* sample_times;
    float score;
    float face_score;
    float quality;
    float sharpness;
    float meaningless_prob;
    float portrait_score;
    int32_t cover_count;
    int32_t* cover_times;
    float* cover_scores;
    int32_t frame_count;
    void* frames;
    int32_t segment_count;
    void* segments;
    int32_t summary_count;
    void* summary;
};

struct AfterEffectApi {
    int32_t (*AfterEffect_CreateHandle)(void** handle);
    int32_t (*AfterEffect_LoadModelFromBuff)(void* handle, int32_t kind, const char* data, int64_t size);
    int32_t (*AfterEffect_SetParamF)(void* handle, int32_t kind, float value);
    int32_t (*AfterEffect_DO)(void* handle, const AfterEffectArgs* args, AfterEffectRet* ret);
    int32_t (*AfterEffect_ReleaseHandle)(void* handle);
};

}  // namespace vision
