#pragma once
// The loops of the direct int8 3x3 kernels, shared by the portable and the
// AVX2 forms, which differ only in the dot products they are given.  Sums
// are exact (products widened before any addition), the bias is added in
// 32 bits, then the shared requantisation: saturate to [-128, 127], ReLU
// for any non-zero activation code.
//
// Internal linkage throughout: both forms include this header.
#include <cstdint>
#include <cstring>

#include "inference/cpu/conv/internal/FixedRequant.h"

namespace brevalto::kernels {
namespace {

// sums[r] = dot(patch[0..31], w[r * 32 ..]) for r < rows (rows a multiple of 8).
using DotRows32 = void (*)(const signed char* patch, const signed char* w, int rows, int32_t* sums);
// sums[r] = dot(a[0..31], w[r * 32 ..]) and sums[8 + r] = dot(b[0..31],
// w[r * 32 ..]) for the eight rows r < 8: two patches against one weight load.
using DotPairRows32 = void (*)(const signed char* a, const signed char* b, const signed char* w, int32_t* sums);
// sums[o] = sum over the taps in mask (bit t: tap t inside) of the 8-channel
// dot of the tap's input pixel with chunk (o, t) of the 8-to-8 layout.
using DotChunks = void (*)(const signed char* const* pixels, unsigned mask, const signed char* w, int32_t* sums);

static inline signed char Requant8(int32_t sum, int32_t bias, int shift, int relu) {
    return static_cast<signed char>(
        fixed::Requantise(fixed::Add32(sum, bias), shift, relu != 0 ? 1 : 0, 0, false, -128, 127));
}

// The 3x3 x 3 patch of output (oy, ox) at stride 2, pads 1: 27 values, zeros
// outside the input, 5 zero bytes at the end.
static inline void GatherPatch3(const signed char* in, int H, int W, int oy, int ox, signed char* patch) {
    std::memset(patch, 0, 32);
    for (int ky = 0; ky < 3; ++ky) {
        const int y = 2 * oy - 1 + ky;
        if (y < 0 || y >= H) continue;
        for (int kx = 0; kx < 3; ++kx) {
            const int x = 2 * ox - 1 + kx;
            if (x < 0 || x >= W) continue;
            std::memcpy(patch + (ky * 3 + kx) * 3, in + (int64_t{y} * W + x) * 3, 3);
        }
    }
}

static inline void Run3Channel(DotRows32 dot, const signed char* in, const signed char* w, const int* bias,
                               signed char* out, int cout, int relu, int shift, int H, int W, int OH, int OW) {
    alignas(32) signed char patch[32];
    int32_t sums[8];
    for (int oy = 0; oy < OH; ++oy)
        for (int ox = 0; ox < OW; ++ox) {
            GatherPatch3(in, H, W, oy, ox, patch);
            signed char* o = out + (int64_t{oy} * OW + ox) * cout;
            for (int n = 0; n < cout; n += 8) {
                dot(patch, w + int64_t{n} * 32, 8, sums);
                for (int j = 0; j < 8; ++j) o[n + j] = Requant8(sums[j], bias[n + j], shift, relu);
            }
        }
}

// The eight-output form: two output pixels per step along a row, 16 output
// bytes a step; an odd last column goes alone.
static inline void Run3Channel8(DotPairRows32 pair, DotRows32 dot, const signed char* in, const signed char* w,
                                const int* bias, signed char* out, int relu, int shift, int H, int W, int OH, int OW) {
    alignas(32) signed char a[32], b[32];
    int32_t sums[16];
    for (int oy = 0; oy < OH; ++oy) {
        signed char* o = out + int64_t{oy} * OW * 8;
        int ox = 0;
        for (; ox + 1 < OW; ox += 2, o += 16) {
            GatherPatch3(in, H, W, oy, ox, a);
            GatherPatch3(in, H, W, oy, ox + 1, b);
            pair(a, b, w, sums);
            for (int j = 0; j < 16; ++j) o[j] = Requant8(sums[j], bias[j % 8], shift, relu);
        }
        if (ox < OW) {
            GatherPatch3(in, H, W, oy, ox, a);
            dot(a, w, 8, sums);
            for (int j = 0; j < 8; ++j) o[j] = Requant8(sums[j], bias[j], shift, relu);
        }
    }
}

// Chunk (o, t) of the 8-to-8 layout: taps paired (0,1) (2,3) (4,5) (6,7),
// each pair 16 chunks (outputs 0-3 at t, 0-3 at t+1, 4-7 at t, 4-7 at t+1),
// then tap 8 for outputs 0-7.
static inline int ChunkIndex(int o, int t) {
    if (t == 8) return 64 + o;
    return (t / 2) * 16 + (o / 4) * 8 + (t % 2) * 4 + (o % 4);
}

// The taps of a 3x3 window inside the input are known per output row (kernel
// rows) and per output column (kernel columns): interior pixels take all
// nine, the first and last rows and columns the masks of their border, so
// no tap is tested on its own.
static inline unsigned RowTaps(int oy, int H) {
    unsigned m = 0;
    for (int ky = 0; ky < 3; ++ky)
        if (oy - 1 + ky >= 0 && oy - 1 + ky < H) m |= 7u << (3 * ky);
    return m;
}
static inline unsigned ColumnTaps(int ox, int W) {
    unsigned m = 0;
    for (int kx = 0; kx < 3; ++kx)
        if (ox - 1 + kx >= 0 && ox - 1 + kx < W) m |= 0x49u << kx;
    return m;
}

static inline void Run8To8(DotChunks dot, const signed char* in, const signed char* w, const int* bias,
                           signed char* out, int relu, int shift, int H, int W, int OH, int OW) {
    const signed char* pixels[9];
    int32_t sums[8];
    const unsigned first_col = ColumnTaps(0, W), last_col = ColumnTaps(OW - 1, W);
    for (int oy = 0; oy < OH; ++oy) {
        const unsigned rows = RowTaps(oy, H);
        for (int ox = 0; ox < OW; ++ox) {
            const unsigned cols = ox == 0 ? first_col : (ox == OW - 1 ? last_col : 0x1FFu);
            const unsigned mask = rows & cols;
            const int64_t corner = int64_t{oy - 1} * W + (ox - 1);
            for (int t = 0; t < 9; ++t)
                pixels[t] = (mask & (1u << t)) ? in + (corner + int64_t{t / 3} * W + t % 3) * 8 : nullptr;
            dot(pixels, mask, w, sums);
            signed char* o = out + (int64_t{oy} * OW + ox) * 8;
            for (int j = 0; j < 8; ++j) o[j] = Requant8(sums[j], bias[j], shift, relu);
        }
    }
}

}  // namespace

void DotRows32Portable(const signed char* patch, const signed char* w, int rows, int32_t* sums);
void DotRows32Avx2(const signed char* patch, const signed char* w, int rows, int32_t* sums);
void DotPairRows32Portable(const signed char* a, const signed char* b, const signed char* w, int32_t* sums);
void DotPairRows32Avx2(const signed char* a, const signed char* b, const signed char* w, int32_t* sums);
void DotChunksPortable(const signed char* const* pixels, unsigned mask, const signed char* w, int32_t* sums);
void DotChunksAvx2(const signed char* const* pixels, unsigned mask, const signed char* w, int32_t* sums);

}  // namespace brevalto::kernels
