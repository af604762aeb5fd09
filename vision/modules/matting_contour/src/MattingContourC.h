#ifndef VORPA_MATTING_CONTOUR_C_H
#define VORPA_MATTING_CONTOUR_C_H
/* C interface of the matting contour module: outline strips of a person's
 * matte (inner outline paired with an outline offset by the stroke
 * thickness), resampled at an even spacing in output pixels. */

#include <stdint.h>

#include "vision/core/VisionTypes.h"
#include "vision/core/VorpaExport.h"

typedef struct MattingContourArgs {
    const unsigned char* mask; /* mask_height rows of mask_width bytes */
    int32_t mask_width;
    int32_t mask_height;
    int32_t contour_width; /* output coordinate space */
    int32_t contour_height;
    int32_t density;           /* spacing of outline points, output pixels */
    int32_t contour_thickness; /* stroke thickness, output pixels */
    const AIKeypoint* skeletons; /* person_count runs of 18 body key points */
    int32_t person_count;
} MattingContourArgs;

typedef struct MattingContourItem {
    const float* points; /* point_count (x, y) pairs */
    int32_t point_count;
    int32_t skeleton_index;
    const int32_t* key_points; /* key_point_count entries, -1 when absent */
    int32_t key_point_count;
} MattingContourItem;

typedef struct MattingContourResult {
    const MattingContourItem* items;
    int32_t count;
} MattingContourResult;

VORPA_EXPORT int MattingContour_CreateHandle(void** handle);
VORPA_EXPORT int MattingContour_SetParam(void* handle, int contour_type, float stable_ratio);
VORPA_EXPORT int MattingContour_SetParamF(void* handle, int contour_type, float stable_ratio);
VORPA_EXPORT int MattingContour_GetContour(void* handle, const MattingContourArgs* args,
                                           MattingContourResult* result);
VORPA_EXPORT int MattingContour_ReleaseHandle(void* handle);

#endif
