#pragma once
// C functions and records of the matting-contour module: contours of a
// segmentation mask, optionally tied to body skeletons.

#include <cstdint>

#include "vision/api/ModuleRegistry.h"

namespace vision {

constexpr int32_t kMattingContourKeyPoints = 18;

struct MattingContourKeyPoint {
    float x;
    float y;
    float score;
    int32_t detected;
};

struct MattingContourRequest {
    const uint8_t* mask;  // width x height bytes
    int32_t width;
    int32_t height;
    int32_t contour_width;  // display size the contours are given in
    int32_t contour_height;
    int32_t density;
    int32_t thickness;
    // person_count runs of kMattingContourKeyPoints points (contour type 2).
    const MattingContourKeyPoint* skeletons;
    int32_t person_count;
};

struct MattingContourItem {
    const float* points;  // point_count (x, y) pairs
    int32_t point_count;
    int32_t skeleton_idx;
    const int32_t* keypoint_positions;  // -1 when missing
    int32_t keypoint_count;
};

// Owned by the module until its next call.
struct MattingContourResult {
    const MattingContourItem* contours;
    int32_t contour_count;
};

struct MattingContourApi {
    int32_t (*MattingContour_CreateHandle)(void** handle);
    int32_t (*MattingContour_SetParam)(void* handle, int32_t type, float stability);
    int32_t (*MattingContour_GetContour)(void* handle, const MattingContourRequest* request,
                                         MattingContourResult* result);
    int32_t (*MattingContour_ReleaseHandle)(void* handle);
};

}  // namespace vision
