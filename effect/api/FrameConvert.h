#pragma once
// Whole-frame conversions on the CPU for callers holding camera frames in
// memory: scale a YUV frame, convert it to RGBA and rotate or mirror it;
// convert RGBA back to YUV; scale RGBA.  Colours follow YuvConvert.h, so these
// agree with the GPU converter.  Buffers are tightly packed (see
// pixelBufferSize()).  Results: 0, -1 for an unsupported layout or size or a
// buffer that is too small, -47 for a null buffer.  Nothing is written to the
// destination unless the call succeeds.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace VQE {

enum class FrameRotation : int {
    NONE = 0,
    CW_90 = 1,   // 90 degrees clockwise
    R_180 = 2,
    CCW_90 = 3,  // 90 degrees counter-clockwise
};

struct YuvToRgbaParams {
    int layout = 0;  // vqe_ai_pixel_format: I420, NV12 or NV21
    int srcWidth = 0;
    int srcHeight = 0;
    int dstWidth = 0;   // scaled size, before rotation
    int dstHeight = 0;
    int rotation = 0;   // FrameRotation values; others leave the image unrotated
    bool mirror = false;  // around the vertical axis, after rotating
};

// Scales the YUV frame to dstWidth x dstHeight (bilinear, plane by plane),
// converts it to RGBA, then rotates and mirrors it.  The destination holds
// dstWidth * dstHeight * 4 bytes; a 90-degree rotation makes its rows
// dstHeight pixels long.
int yuvToRgbaFrame(const uint8_t* src, size_t srcSize, uint8_t* dst, size_t dstSize,
                   const YuvToRgbaParams& params);

// RGBA to the layout (I420, NV12 or NV21) at the same size.
int rgbaToYuvFrame(const uint8_t* src, size_t srcSize, uint8_t* dst, size_t dstSize, int layout,
                   int width, int height);

// Bilinear scaling of an RGBA frame into `out` (resized to fit).
int resizeRgbaFrame(const uint8_t* src, size_t srcSize, int width, int height, int newWidth,
                    int newHeight, std::vector<uint8_t>& out);

}  // namespace VQE
