#pragma once
// C functions and records of the image-target AR tracker of the
// algorithm-module library.

#include <cstdint>

#include "vision/api/ModuleRegistry.h"

namespace vision {

struct Dorvo_TrackingAr_Params {
    int32_t trackingType;
    int32_t pointsThreshold;
    float smoothness;
    bool flag;
    bool needGyro;
    const float* extraValues;
    int32_t extraCount;
};

struct Dorvo_CameraSettings {
    const float* cameraMatrix;  // nine floats, row-major, or null
    int32_t cameraMatrixElements;
    float fov;  // degrees
    int32_t imageWidth;
    int32_t imageHeight;
};

struct Dorvo_Mat {
    const void* data;
    int32_t width;
    int32_t height;
    int32_t channels;
    int64_t stride;
    int32_t reserved;
};

struct Dorvo_TrackingAr_InputFrame {
    Dorvo_Mat image;
    int32_t pixelFormat;
    int32_t rotateMode;
    int32_t extTrackingStatus;
    int32_t extFeatureCount;
    float cameraView[16];
    float quaternion[4];  // w, x, y, z
};

struct Dorvo_TrackingAr_Result {
    int32_t objectId;  // negative: none
    int32_t status;    // 1 or 2 while a pose exists
    int32_t accuracy;
    float pose[16];  // column by column
};

struct TrackingArApi {
    int32_t (*Dorvo_TrackingAr_createHandle)(void** handle);
    int32_t (*Dorvo_TrackingAr_releaseHandle)(void* handle);
    int32_t (*Dorvo_TrackingAr_init)(void* handle, const Dorvo_TrackingAr_Params* params, const char* path,
                                     const char* buffer, int64_t length);
    int32_t (*Dorvo_TrackingAr_setParams)(void* handle, const Dorvo_TrackingAr_Params* params);
    int32_t (*Dorvo_TrackingAr_setCamera)(void* handle, const Dorvo_CameraSettings* settings, float scale);
    int32_t (*Dorvo_TrackingAr_trackFrame)(void* handle, const Dorvo_TrackingAr_InputFrame* frame, bool flag);
    int32_t (*Dorvo_TrackingAr_getTrackingResult)(void* handle, Dorvo_TrackingAr_Result* result);
    int32_t (*Dorvo_TrackingAr_reset)(void* handle);
};

}  // namespace vision
