#pragma once
// Portable and AVX2 forms behind the fixed-point indirect micro-kernels.
#include <cstddef>
#include <cstdint>

#include "inference/cpu/conv/internal/FixedRequant.h"

namespace brevalto::kernels {
namespace {

// Byte of (output o, input channel c) in a 64-byte int8 block.
static inline size_t Int8BlockByte(size_t o, size_t c) { return ((o / 4) * 2 + c / 4) * 16 + (o % 4) * 4 + c % 4; }

template <class T>
static inline T StoreFixed(int32_t sum, int32_t bias, int relu, int shift) {
    const int32_t lo = sizeof(T) == 1 ? -128 : -2047, hi = sizeof(T) == 1 ? 127 : 2047;
    return static_cast<T>(fixed::Requantise(fixed::Add32(sum, bias), shift, relu != 0 ? 1 : 0, 0, false, lo, hi));
}

}  // namespace

void Int16Indirect4x8Portable(size_t mr, size_t nc, size_t kc, size_t ks, const short** indirection,
                              const short* packed, short* output, const int* bias, size_t cm_stride, size_t MR,
                              size_t NR, int relu, int shift);
void Int16Indirect4x8Avx2(size_t mr, size_t nc, size_t kc, size_t ks, const short** indirection, const short* packed,
                          short* output, const int* bias, size_t cm_stride, size_t MR, size_t NR, int relu, int shift);
void Int8Indirect2x8Portable(size_t mr, size_t nc, size_t kc, size_t ks, const signed char** indirection,
                             const signed char* packed, signed char* output, const int* bias, size_t cm_stride,
                             size_t MR, size_t NR, int relu, int shift);
void Int8Indirect2x8Avx2(size_t mr, size_t nc, size_t kc, size_t ks, const signed char** indirection,
                         const signed char* packed, signed char* output, const int* bias, size_t cm_stride, size_t MR,
                         size_t NR, int relu, int shift);

}  // namespace brevalto::kernels
