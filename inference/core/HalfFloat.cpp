#include "inference/core/HalfFloat.h"

#include <cstring>

#include "inference/core/CpuFeatures.h"
#include "inference/core/internal/HalfFloatKernels.h"

namespace brevalto {

namespace {

uint32_t bitsOf(float x) {
    uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

float floatOf(uint32_t u) {
    float x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}

using DecompressFn = void (*)(const uint16_t*, float*, int);
using CompressFn = void (*)(const float*, uint16_t*, int);

#if defined(CALV_X86_KERNELS)
const DecompressFn kFastDecompress = CpuHasAvx2Fma() ? kernels::floatsDecompressAvx2 : nullptr;
const CompressFn kFastCompress = CpuHasAvx2Fma() ? kernels::floatsCompressAvx2 : nullptr;
#else
const DecompressFn kFastDecompress = nullptr;
const CompressFn kFastCompress = nullptr;
#endif

}  // namespace

float floatDecompress(uint16_t h) {
    const uint32_t s = static_cast<uint32_t>(h & 0x8000u) << 16;
    uint32_t m = h & 0x7FFFu;
    if (m > 0x3FF) {
        // Rebias the exponent from 15 to 127; infinities and NaNs get the
        // rest of the way to exponent 255.
        m += 0x1C000;
        if ((m >> 10) > 0x8E) m += 0x1C000;
    }
    if (m < 0x400) {
        // Zero or subnormal: m * 2^-24 is exact in float.
        return floatOf(s | bitsOf(static_cast<float>(m) * 5.9604644775390625e-8f));
    }
    return floatOf(s | (m << 13));
}

uint16_t floatCompress(float x) {
    const uint32_t bits = bitsOf(x);
    const uint32_t s = (bits >> 16) & 0x8000u;
    uint32_t v = bits & 0x7FFFFFFFu;
    if (((v >> 23) & 0xFF) < 113) {
        // |x| < 2^-14: the subnormal half, truncated.
        v = static_cast<uint32_t>(floatOf(v) * 137438953472.0f);  // 2^37
    }
    if (v > 0x477FE000u && v < 0x7F800000u) v = 0x7F800000u;
    if (v > 0x7F800000u && v < 0x7F802000u) v = 0x7F802000u;
    v >>= 13;
    if (v > 0x23BFF) v -= 0x1C000;
    if (v > 0x3FF) v -= 0x1C000;
    return static_cast<uint16_t>((v | s) & 0xFFFF);
}

namespace kernels {

void floatsDecompressPortable(const uint16_t* src, float* dst, int count) {
    for (int i = 0; i < count; ++i) dst[i] = floatDecompress(src[i]);
}

void floatsCompressPortable(const float* src, uint16_t* dst, int count) {
    for (int i = 0; i < count; ++i) dst[i] = floatCompress(src[i]);
}

}  // namespace kernels

void floatsDecompress(const uint16_t* src, float* dst, int count) {
    if (count <= 0) return;
    pickKernel(kFastDecompress, &kernels::floatsDecompressPortable)(src, dst, count);
}

void floatsCompress(const float* src, uint16_t* dst, int count) {
    if (count <= 0) return;
    pickKernel(kFastCompress, &kernels::floatsCompressPortable)(src, dst, count);
}

}  // namespace brevalto
