#include "inference/cpu/conv/DirectInt8Kernels.h"

#include <cstdio>

#include "inference/core/CpuFeatures.h"
#include "inference/cpu/conv/internal/DirectInt8Forms.h"

namespace brevalto {

namespace kernels {

void DotRows32Portable(const signed char* patch, const signed char* w, int rows, int32_t* sums) {
    for (int r = 0; r < rows; ++r) {
        int32_t s = 0;
        for (int i = 0; i < 32; ++i) s += int32_t{patch[i]} * w[r * 32 + i];
        sums[r] = s;
    }
}

void DotPairRows32Portable(const signed char* a, const signed char* b, const signed char* w, int32_t* sums) {
    DotRows32Portable(a, w, 8, sums);
    DotRows32Portable(b, w, 8, sums + 8);
}

void DotChunksPortable(const signed char* const* pixels, unsigned mask, const signed char* w, int32_t* sums) {
    for (int o = 0; o < 8; ++o) {
        int32_t s = 0;
        for (int t = 0; t < 9; ++t) {
            if (!(mask & (1u << t))) continue;
            const signed char* c = w + ChunkIndex(o, t) * 8;
            for (int i = 0; i < 8; ++i) s += int32_t{pixels[t][i]} * c[i];
        }
        sums[o] = s;
    }
}

#if !defined(CALV_X86_KERNELS)
void DotRows32Avx2(const signed char* patch, const signed char* w, int rows, int32_t* sums) {
    DotRows32Portable(patch, w, rows, sums);
}
void DotPairRows32Avx2(const signed char* a, const signed char* b, const signed char* w, int32_t* sums) {
    DotPairRows32Portable(a, b, w, sums);
}
void DotChunksAvx2(const signed char* const* pixels, unsigned mask, const signed char* w, int32_t* sums) {
    DotChunksPortable(pixels, mask, w, sums);
}
#endif

}  // namespace kernels

namespace {

#if defined(CALV_X86_KERNELS)
const kernels::DotRows32 kRowsFast = CpuHasAvx2Fma() ? &kernels::DotRows32Avx2 : nullptr;
const kernels::DotChunks kChunksFast = CpuHasAvx2Fma() ? &kernels::DotChunksAvx2 : nullptr;
const kernels::DotPairRows32 kPairsFast = CpuHasAvx2Fma() ? &kernels::DotPairRows32Avx2 : nullptr;
#else
const kernels::DotPairRows32 kPairsFast = nullptr;
const kernels::DotRows32 kRowsFast = nullptr;
const kernels::DotChunks kChunksFast = nullptr;
#endif

}  // namespace

void direct_int8_c3_s2(const signed char* in, const signed char* w, const int* bias, signed char* out, int cout, int,
                       int relu, int shift, int in_h, int in_w, int, int out_h, int out_w) {
    kernels::Run3Channel(pickKernel(kRowsFast, &kernels::DotRows32Portable), in, w, bias, out, cout, relu, shift, in_h,
                         in_w, out_h, out_w);
}

void direct_int8_c3_s2_n8(const signed char* in, const signed char* w, const int* bias, signed char* out, int, int,
                          int relu, int shift, int in_h, int in_w, int, int out_h, int out_w) {
    kernels::Run3Channel8(pickKernel(kPairsFast, &kernels::DotPairRows32Portable),
                          pickKernel(kRowsFast, &kernels::DotRows32Portable), in, w, bias, out, relu, shift, in_h, in_w,
                          out_h, out_w);
}

void direct_int8_c8_n8_s1(const signed char* in, const signed char* w, const int* bias, signed char* out, int, int,
                          int relu, int shift, int in_h, int in_w, int, int out_h, int out_w) {
    kernels::Run8To8(pickKernel(kChunksFast, &kernels::DotChunksPortable), in, w, bias, out, relu, shift, in_h, in_w,
                     out_h, out_w);
}

void direct_int8_chunk_layout(const signed char* rows, signed char* chunks) {
    for (int o = 0; o < 8; ++o)
        for (int t = 0; t < 9; ++t)
            for (int c = 0; c < 8; ++c) chunks[kernels::ChunkIndex(o, t) * 8 + c] = rows[o * 72 + t * 8 + c];
}

}  // namespace brevalto
