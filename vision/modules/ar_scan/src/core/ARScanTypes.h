#pragma once
// The AR scan's C records and functions: one handler per video stream that
// recognises trained planar targets, outlines them and follows them.
#include <cstdint>

#include "vision/core/VorpaExport.h"

typedef enum {
    ARSCAN_PIX_FMT_RGBA8888 = 0,
    ARSCAN_PIX_FMT_BGRA8888 = 1,
    ARSCAN_PIX_FMT_BGR888 = 2,
    ARSCAN_PIX_FMT_RGB888 = 3,
    ARSCAN_PIX_FMT_GRAY8 = 5,
} ARScanPixelFormatType;

// 4 to 7: the frame is mirrored left to right; the low two bits change nothing.
typedef enum {
    ARSCAN_ORIENT_0 = 0,
    ARSCAN_ORIENT_1 = 1,
    ARSCAN_ORIENT_2 = 2,
    ARSCAN_ORIENT_3 = 3,
    ARSCAN_ORIENT_MIRROR_0 = 4,
    ARSCAN_ORIENT_MIRROR_1 = 5,
    ARSCAN_ORIENT_MIRROR_2 = 6,
    ARSCAN_ORIENT_MIRROR_3 = 7,
} ARScanImageOrient;

typedef struct {
    float x;
    float y;
} ARScanPoint;

// Corners of the target picture in the caller's frame, normalised by its
// width and height (y from the top).
typedef struct {
    ARScanPoint top_left;
    ARScanPoint top_right;
    ARScanPoint bottom_left;
    ARScanPoint bottom_right;
} TargetArea;

// status: -1 input refused, 0 searching, 1 matching, 2 tracking.
// target_index is -1 and target_area zeros where the status sets neither.
typedef struct {
    int32_t status;
    int32_t target_index;
    TargetArea target_area;
} ARScanResult;

/* Null when there is no model, or when the model or vocabulary is refused. */
VORPA_EXPORT void* ARS_InitARScanFromBuffer(const char* model_buffer, unsigned int model_size,
                                            const char* voc_buffer, unsigned int voc_size);
/* 0, or -1 for a null handle or a failure. */
VORPA_EXPORT int ARS_ResetARScan(void* handle);
VORPA_EXPORT ARScanResult ARS_RunARScan(void* handle, const unsigned char* image_data, int image_width,
                                        int image_height, int bytes_per_row, ARScanPixelFormatType image_format,
                                        ARScanImageOrient image_orientation, int roi_x, int roi_y, int roi_width,
                                        int roi_height, bool draw);
VORPA_EXPORT int ARS_DestroyARScan(void* handle);
/* The target's name up to its first dot, owned by the handle until its next
 * ARS_GetName; "" for a null handle or an index out of range. */
VORPA_EXPORT const char* ARS_GetName(void* handle, int index);
