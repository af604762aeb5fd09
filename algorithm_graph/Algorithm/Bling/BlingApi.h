#pragma once
// The sparkle-point detector's flat C interface: stable corners (mode 0) or
// small bright highlights (mode 1), at most 50 points in input pixels.

#include <cstdint>

namespace vorpa {
namespace bling {

enum BlingAlgorithmType : int32_t { BLING_CORNERS = 0, BLING_HIGHLIGHTS = 1 };

constexpr int32_t BLING_MAX_POINTS = 50;

struct BlingBlingResult {
    float points[BLING_MAX_POINTS][3];  // x, y in input pixels, score
    int32_t count;
};

}  // namespace bling
}  // namespace vorpa

// 0 with a new detector, -103 when it cannot be made.
int32_t BBR_CreateHandler(void** handle);
// -1 (result untouched) for a null handle or pixels or a size below 1, or
// when the detector fails (logged); else 0 with the points of `mode` (none
// for an unknown mode).  Formats: 0 RGBA, 1 BGRA.
int32_t BBR_Corner_OP(void* handle, const uint8_t* pixels, int32_t format, int32_t width, int32_t height,
                      int32_t stride, int32_t mode, vorpa::bling::BlingBlingResult* result);
// 1 for null, else 0.
int32_t BBR_ReleaseHandle(void* handle);
