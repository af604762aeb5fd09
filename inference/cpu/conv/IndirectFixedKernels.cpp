#include "inference/cpu/conv/IndirectFixedKernels.h"

#include "inference/core/CpuFeatures.h"
#include "inference/cpu/conv/internal/IndirectFixedForms.h"
#include "inference/cpu/conv/internal/IndirectionFill.h"

namespace brevalto {

void int16_indirection_init_conv2d(const short** indirection, const short* input, const short* zero, size_t in_h,
                                   size_t in_w, size_t pixel_stride, size_t out_h, size_t out_w, size_t kernel_h,
                                   size_t kernel_w, size_t stride_h, size_t stride_w, size_t dilation_h,
                                   size_t dilation_w, size_t pad_top, size_t pad_left, size_t tile) {
    indirect::FillIndirection(indirection, input, zero, in_h, in_w, pixel_stride, out_h, out_w, kernel_h, kernel_w,
                              stride_h, stride_w, dilation_h, dilation_w, pad_top, pad_left, tile);
}

void int8_indirection_init_conv2d(const signed char** indirection, const signed char* input, const signed char* zero,
                                  size_t in_h, size_t in_w, size_t pixel_stride, size_t out_h, size_t out_w,
                                  size_t kernel_h, size_t kernel_w, size_t stride_h, size_t stride_w,
                                  size_t dilation_h, size_t dilation_w, size_t pad_top, size_t pad_left, size_t tile) {
    indirect::FillIndirection(indirection, input, zero, in_h, in_w, pixel_stride, out_h, out_w, kernel_h, kernel_w,
                              stride_h, stride_w, dilation_h, dilation_w, pad_top, pad_left, tile);
}

void indirect_conv2d_pack_int16(size_t co, size_t taps, size_t ci, size_t nr, const short* w, short* packed) {
    for (size_t b = 0; b < co; b += nr)
        for (size_t t = 0; t < taps; ++t)
            for (size_t c = 0; c < ci; ++c) {
                short* dst = packed + ((b / nr * taps + t) * ci + c) * nr;
                for (size_t j = 0; j < nr && b + j < co; ++j) dst[j] = w[((b + j) * taps + t) * ci + c];
            }
}

void int8_indirect_conv2d_pack(size_t co, size_t taps, size_t ci, size_t, const signed char* w, signed char* packed) {
    for (size_t b = 0; b < co; b += 8)
        for (size_t t = 0; t < taps; ++t)
            for (size_t r = 0; r < ci; r += 8) {
                signed char* dst = packed + ((b / 8 * taps + t) * (ci / 8) + r / 8) * 64;
                for (size_t o = 0; o < 8; ++o)
                    for (size_t c = 0; c < 8; ++c)
                        dst[kernels::Int8BlockByte(o, c)] = w[((b + o) * taps + t) * ci + r + c];
            }
}

namespace kernels {

void Int16Indirect4x8Portable(size_t mr, size_t nc, size_t kc, size_t ks, const short** indirection,
                              const short* packed, short* output, const int* bias, size_t cm_stride, size_t MR,
                              size_t NR, int relu, int shift) {
    const size_t taps = ks / MR;
    for (size_t p = 0; p < mr; ++p)
        for (size_t j = 0; j < nc; ++j) {
            int64_t acc = 0;
            for (size_t k = 0; k < taps; ++k) {
                const short* a = indirection[k * MR + p];
                for (size_t c = 0; c < kc; ++c) acc += int32_t{a[c]} * packed[(k * kc + c) * NR + j];
            }
            output[p * cm_stride + j] = StoreFixed<short>(fixed::Wrap32(acc), bias[j], relu, shift);
        }
}

void Int8Indirect2x8Portable(size_t mr, size_t nc, size_t kc, size_t ks, const signed char** indirection,
                             const signed char* packed, signed char* output, const int* bias, size_t cm_stride,
                             size_t MR, size_t, int relu, int shift) {
    const size_t taps = ks / MR;
    for (size_t p = 0; p < mr; ++p)
        for (size_t j = 0; j < nc; ++j) {
            int64_t acc = 0;
            for (size_t k = 0; k < taps; ++k) {
                const signed char* a = indirection[k * MR + p];
                for (size_t r = 0; r < kc; r += 8) {
                    const signed char* blk = packed + (k * (kc / 8) + r / 8) * 64;
                    for (size_t c = 0; c < 8; ++c) acc += int32_t{a[r + c]} * blk[Int8BlockByte(j, c)];
                }
            }
            output[p * cm_stride + j] = StoreFixed<signed char>(fixed::Wrap32(acc), bias[j], relu, shift);
        }
}

#if !defined(CALV_X86_KERNELS)
void Int16Indirect4x8Avx2(size_t mr, size_t nc, size_t kc, size_t ks, const short** indirection, const short* packed,
                          short* output, const int* bias, size_t cm_stride, size_t MR, size_t NR, int relu,
                          int shift) {
    Int16Indirect4x8Portable(mr, nc, kc, ks, indirection, packed, output, bias, cm_stride, MR, NR, relu, shift);
}
void Int8Indirect2x8Avx2(size_t mr, size_t nc, size_t kc, size_t ks, const signed char** indirection,
                         const signed char* packed, signed char* output, const int* bias, size_t cm_stride, size_t MR,
                         size_t NR, int relu, int shift) {
    Int8Indirect2x8Portable(mr, nc, kc, ks, indirection, packed, output, bias, cm_stride, MR, NR, relu, shift);
}
#endif

}  // namespace kernels

namespace {

#if defined(CALV_X86_KERNELS)
const Int16IndirectUkernel k16Fast = CpuHasAvx2Fma() ? &kernels::Int16Indirect4x8Avx2 : nullptr;
const Int8IndirectUkernel k8Fast = CpuHasAvx2Fma() ? &kernels::Int8Indirect2x8Avx2 : nullptr;
#else
const Int16IndirectUkernel k16Fast = nullptr;
const Int8IndirectUkernel k8Fast = nullptr;
#endif

}  // namespace

// The channel tails change nothing in the sums; the names tell the tail.
#define CALV_INT16_INDIRECT_BODY(name)                                                                             \
    void name(size_t mr, size_t nc, size_t kc, size_t ks, const short** indirection, const short* packed,          \
              short* output, const int* bias, size_t cm_stride, size_t MR, size_t NR, int relu, int shift) {       \
        pickKernel(k16Fast, &kernels::Int16Indirect4x8Portable)(mr, nc, kc, ks, indirection, packed, output, bias,  \
                                                               cm_stride, MR, NR, relu, shift);                    \
    }
CALV_INT16_INDIRECT_BODY(int16_indirect_ukernel_4x8)
CALV_INT16_INDIRECT_BODY(int16_indirect_ukernel_4x8_remain1)
CALV_INT16_INDIRECT_BODY(int16_indirect_ukernel_4x8_remain2)
CALV_INT16_INDIRECT_BODY(int16_indirect_ukernel_4x8_remain3)
#undef CALV_INT16_INDIRECT_BODY

void int8_indirect_ukernel_2x8(size_t mr, size_t nc, size_t kc, size_t ks, const signed char** indirection,
                               const signed char* packed, signed char* output, const int* bias, size_t cm_stride,
                               size_t MR, size_t NR, int relu, int shift) {
    pickKernel(k8Fast, &kernels::Int8Indirect2x8Portable)(mr, nc, kc, ks, indirection, packed, output, bias, cm_stride,
                                                          MR, NR, relu, shift);
}

}  // namespace brevalto
