#pragma once
// C functions of the AR-scan module (image-target recognition).

#include <cstdint>

#include "vision/api/ModuleRegistry.h"

namespace vision {

enum ARScanPixelFormatType : int32_t {
    ARSCAN_PIXEL_RGBA = 0,
    ARSCAN_PIXEL_BGRA = 1,
    ARSCAN_PIXEL_BGR = 2,
    ARSCAN_PIXEL_RGB = 3,
    ARSCAN_PIXEL_GRAY = 5,
};
// 4 to 7: the frame is mirrored left to right; the low two bits change nothing.
enum ARScanImageOrient : int32_t {
    ARSCAN_ORIENT_UP = 0,
    ARSCAN_ORIENT_1 = 1,
    ARSCAN_ORIENT_2 = 2,
    ARSCAN_ORIENT_3 = 3,
    ARSCAN_ORIENT_MIRRORED = 4,
    ARSCAN_ORIENT_MIRRORED_1 = 5,
    ARSCAN_ORIENT_MIRRORED_2 = 6,
    ARSCAN_ORIENT_MIRRORED_3 = 7,
};

// -1 input refused, 0 searching, 1 matching, 2 tracking.
constexpr int32_t ARSCAN_STATUS_RECOGNISED = 2;

struct ARScanCorner {
    float x;
    float y;
};

// The target picture's corners in the frame, normalised (y from the top).
struct ARScanTargetArea {
    ARScanCorner top_left;
    ARScanCorner top_right;
    ARScanCorner bottom_left;
    ARScanCorner bottom_right;
};

struct ARScanResult {
    int32_t status;
    int32_t target_index;  // -1 when the status sets none
    ARScanTargetArea target_area;  // zeros unless tracking
};

struct ArScanApi {
    // The scanner, or null when the data is refused.
    void* (*ARS_InitARScanFromBuffer)(const char* serial, int64_t serialSize, const char* vocabulary,
                                      int64_t vocabularySize);
    ARScanResult (*ARS_RunARScan)(void* scanner, const uint8_t* pixels, int32_t width, int32_t height, int32_t stride,
                                  ARScanPixelFormatType format, ARScanImageOrient orient, int32_t x, int32_t y,
                                  int32_t regionWidth, int32_t regionHeight, bool draw);
    // The target's name up to its first dot; "" for an index out of range.
    const char* (*ARS_GetName)(void* scanner, int32_t targetIndex);
    // 0, or -1 on failure.
    int32_t (*ARS_ResetARScan)(void* scanner);
    int32_t (*ARS_DestroyARScan)(void* scanner);
};

}  // namespace vision
