#pragma once
// The action-recognition module's C functions and the records they take and
// fill.  A handle matches each person's pose feature against a template set;
// mode 0 runs an attached skeleton handle on the frame, mode 1 takes the
// skeleton network's backbone features and heat maps in the arguments.
// Every function answers an int code (0 success) or null, and never throws.

#include <cstdint>

#include "vision/core/VisionTypes.h"
#include "vision/core/VorpaExport.h"

namespace vorpa {
namespace module {
namespace action_recognition {

// The templates of a buffer, owned by the caller (freed with
// ActionRecognition_FreeTemplateMemory).
struct ActionRecognitionTemplate {
    float* feat;          // total centres x 768
    int32_t template_num;
    int32_t* center_num;  // one per template
    float* kpt_weights;   // total centres x 12
    float* low_param;     // one per centre
    float* high_param;    // one per centre
    float* threshold;     // one per template
};

struct ActionRecognitionArgs {
    const uint8_t* image;
    PixelFormatType pixel_format;
    int32_t image_width;
    int32_t image_height;
    int32_t image_stride;
    ScreenOrient orient;
    const float* backbone_feat;  // target_num x 6912
    int32_t backbone_feat_dim;
    const float* heatmap;        // target_num x 7344
    int32_t heatmap_dim;
    int32_t target_num;
};

// Sized for the handle's maxima by ActionRecognition_MallocResultMemory.
struct ActionRecognitionRet {
    bool is_ready;
    int32_t target_num;
    AIRect* rects;           // 5
    AIKeypoint* keypoints;   // 5 x 18
    int32_t* tracking_IDs;   // 5
    int32_t* is_valid;       // 5
    float* kpt_dists;        // 5 x 50 x 5 x 12
    float* scores;           // 5 x 50 x 5; mode 1: template_num per person
    int32_t* labels;         // 5
};

}  // namespace action_recognition
}  // namespace module
}  // namespace vorpa

VORPA_EXPORT int32_t ActionRecognition_CreateHandle(void** handle);
VORPA_EXPORT int32_t ActionRecognition_LoadModel(void* handle, int32_t modelType, const char* path);
VORPA_EXPORT int32_t ActionRecognition_LoadModelFromBuff(void* handle, int32_t modelType, const char* buffer,
                                                         int32_t length);
VORPA_EXPORT int32_t ActionRecognition_SetParamF(void* handle, int32_t kind, float value);
VORPA_EXPORT int32_t ActionRecognition_SetSkeletonHandle(void* handle, void* skeleton);
VORPA_EXPORT int32_t ActionRecognition_SetTemplateParams(void* handle, const float* feat, int32_t num,
                                                         const int32_t* centerNum, const float* weights,
                                                         const float* low, const float* high, const float* threshold);
VORPA_EXPORT vorpa::module::action_recognition::ActionRecognitionTemplate* ActionRecognition_LoadTemplateFromBuff(
    void* handle, const char* buffer, int64_t length);
VORPA_EXPORT int32_t ActionRecognition_FreeTemplateMemory(vorpa::module::action_recognition::ActionRecognitionTemplate* t);
VORPA_EXPORT int32_t ActionRecognition_DO(void* handle, const vorpa::module::action_recognition::ActionRecognitionArgs* args,
                                          vorpa::module::action_recognition::ActionRecognitionRet* ret);
VORPA_EXPORT vorpa::module::action_recognition::ActionRecognitionRet* ActionRecognition_MallocResultMemory(void* handle);
VORPA_EXPORT int32_t ActionRecognition_FreeResultMemory(vorpa::module::action_recognition::ActionRecognitionRet* r);
VORPA_EXPORT int32_t ActionRecognition_DbgPretty(void* handle);
VORPA_EXPORT int32_t ActionRecognition_ReleaseHandle(void* handle);
