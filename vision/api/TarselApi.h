#pragma once
// C functions and records of the code-scanning module (QR and round codes).

#include <cstdint>

#include "vision/api/ModuleRegistry.h"

namespace vision {

struct TarselPoint {
    float x;  // frame pixels
    float y;
};

struct TarselCode {
    int32_t type;      // the module's code kind
    const char* text;  // owned by the module
    TarselPoint* points;
    int32_t point_count;
};

// Owned by the module; valid until the next decode on the same handle.
struct TarselResult {
    TarselCode* codes;
    int32_t code_count;
    float zoom_in_factor;  // 0: no suggestion
};

struct TarselApi {
    int32_t (*Tarsel_CreateHandle)(void** handle);
    int32_t (*Tarsel_SetDecodeHint)(void* handle, int32_t kind, float value);
    // Region in pixels; `result` is null when nothing could be scanned.
    int32_t (*Tarsel_Decode)(void* handle, const uint8_t* pixels, int32_t format, int32_t width, int32_t height,
                             int32_t stride, int32_t left, int32_t top, int32_t regionWidth, int32_t regionHeight,
                             int32_t reserved, TarselResult** result);
    int32_t (*Tarsel_Release)(void* handle);
};

}  // namespace vision
