#pragma once
// C functions of the AR-scan module (image-target recognition).

#include <cstdint>

#include "vision/api/ModuleRegistry.h"

namespace vision {

enum ARScanPixelFormatType : int32_t { ARSCAN_PIXEL_RGBA = 0, ARSCAN_PIXEL_GRAY = 5 };
enum ARScanImageOrient : int32_t { ARSCAN_ORIENT_UP = 0, ARSCAN_ORIENT_MIRRORED = 4 };

constexpr int32_t ARSCAN_STATUS_RECOGNISED = 2;

struct ARScanResult {
    int32_t status;  // 2: a target recognised
    int32_t targetIndex;
    double values[4];
};

struct ArScanApi {
    // The scanner, or null when the data is refused.
    void* (*ARS_InitARScanFromBuffer)(const char* serial, int64_t serialSize, const char* vocabulary,
                                      int64_t vocabularySize);
    ARScanResult (*ARS_RunARScan)(void* scanner, const uint8_t* pixels, int32_t width, int32_t height, int32_t stride,
                                  ARScanPixelFormatType format, ARScanImageOrient orient, int32_t x, int32_t y,
                                  int32_t regionWidth, int32_t regionHeight, bool flag);
    const char* (*ARS_GetName)(void* scanner, int32_t targetIndex);
    void (*ARS_ResetARScan)(void* scanner);
    int32_t (*ARS_DestroyARScan)(void* scanner);
};

}  // namespace vision
