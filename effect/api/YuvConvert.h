#pragma once
// CPU colour conversion between RGBA and the 4:2:0 YUV layouts of the buffer
// interface (I420, NV12, NV21).  The GPU converter's shaders are built from the
// same coefficients, so a frame converted on either side gives the same bytes
// within rounding.
//
// Colour model: BT.601 full range (Y, U, V all 0..255, chroma zero at 128).
// Chroma is sub-sampled by taking the top-left pixel of each 2x2 block and
// up-sampled by repeating each sample over its block.
//
// The kernels check nothing: sizes are positive and even, and every plane is
// large enough.  Callers validate with pixelBufferSize() first.
//
// Two sets of kernels give the same bytes: portable loops, and on x86-64
// processors with AVX2 intrinsics kernels.  The set is chosen once, when the
// library loads, from what the processor reports (no IFUNC resolver, so
// sanitizer builds run it like any other code).

#include <cstddef>
#include <cstdint>

namespace VQE {

namespace yuvcoef {
// RGB to YUV.
constexpr float kYR = 0.299f, kYG = 0.587f, kYB = 0.114f;
constexpr float kUR = -0.1687f, kUG = -0.3313f, kUB = 0.5f;
constexpr float kVR = 0.5f, kVG = -0.4187f, kVB = -0.0813f;
// YUV to RGB (u and v already centred on 0).
constexpr float kRV = 1.4f, kGU = -0.343f, kGV = -0.711f, kBU = 1.765f;
// Byte value of zero chroma.
constexpr int kChromaZero = 128;
}  // namespace yuvcoef

// Largest width or height any conversion accepts.
constexpr int kMaxFrameDimension = 16384;

// True for I420, NV12 and NV21.
bool isYuv420Format(int format);

// Bytes of a tightly packed frame, or 0 when the buffer interface cannot move
// it: a format other than RGBA, BGRA, I420, NV12, NV21; a size that is not
// positive or above kMaxFrameDimension; an odd size for a YUV layout.
size_t pixelBufferSize(int format, int width, int height);

// Plane pointers of one 4:2:0 frame.  uvStep is 1 for planar chroma and 2 for
// interleaved chroma (u and v then point into the same plane).
template <class T>
struct Yuv420Planes {
    T* y = nullptr;
    T* u = nullptr;
    T* v = nullptr;
    int yStride = 0;
    int uvStride = 0;
    int uvStep = 1;
};
using Yuv420ConstPlanes = Yuv420Planes<const uint8_t>;
using Yuv420MutablePlanes = Yuv420Planes<uint8_t>;

// Planes of a tightly packed frame; false when the format is not I420, NV12 or NV21.
bool yuv420Planes(int format, const uint8_t* base, int width, int height, Yuv420ConstPlanes* out);
bool yuv420Planes(int format, uint8_t* base, int width, int height, Yuv420MutablePlanes* out);

// YUV to RGBA with alpha 255, rounded to nearest and clamped.
void yuv420ToRgba(const Yuv420ConstPlanes& src, int width, int height, uint8_t* rgba,
                  size_t rgbaStride);

// RGBA (alpha ignored) to YUV, rounded to nearest and clamped.
void rgbaToYuv420(const uint8_t* rgba, size_t rgbaStride, int width, int height,
                  const Yuv420MutablePlanes& dst);

// The kernel set in use: "avx2" or "portable".
const char* yuvKernelSet();
// True when the processor runs the AVX2 kernels (and they were built).
bool yuvAvx2KernelsAvailable();
// Test hook: true makes every conversion use the portable kernels until it is
// called again with false, which restores the set chosen at load.
void forcePortableYuvKernels(bool portable);

// Places already converted full-resolution samples (4 bytes per pixel: Y, U, V,
// unused) into a 4:2:0 layout: every Y, and U and V of each block's top-left pixel.
void packYuvxTo420(const uint8_t* yuvx, int width, int height, const Yuv420MutablePlanes& dst);

}  // namespace VQE
