#include "inference/cpu/conv/IndirectFloatKernels.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "inference/core/CpuFeatures.h"
#include "inference/cpu/conv/internal/IndirectFloatForms.h"
#include "inference/cpu/conv/internal/IndirectionFill.h"

namespace brevalto {

namespace kernels {

void Indirect6x8Portable(size_t mr, size_t nc, size_t kc, size_t ks, const float** indirection, const float* packed,
                         float* output, const float* bias, size_t cm_stride, int relu, size_t a_offset) {
    IndirectTileScalar<6, 8>(mr, nc, kc, ks, indirection, packed, output, bias, cm_stride, relu, a_offset);
}
void Indirect6x2Portable(size_t mr, size_t nc, size_t kc, size_t ks, const float** indirection, const float* packed,
                         float* output, const float* bias, size_t cm_stride, int relu, size_t a_offset) {
    IndirectTileScalar<6, 2>(mr, nc, kc, ks, indirection, packed, output, bias, cm_stride, relu, a_offset);
}
void Indirect4x4Portable(size_t mr, size_t nc, size_t kc, size_t ks, const float** indirection, const float* packed,
                         float* output, const float* bias, size_t cm_stride, int relu, size_t a_offset) {
    IndirectTileScalar<4, 4>(mr, nc, kc, ks, indirection, packed, output, bias, cm_stride, relu, a_offset);
}

#if !defined(CALV_X86_KERNELS)
#define CALV_NO_VECTOR(name)                                                                                         \
    void name##Avx2(size_t mr, size_t nc, size_t kc, size_t ks, const float** indirection, const float* packed,     \
                    float* output, const float* bias, size_t cm_stride, int relu, size_t a_offset) {                \
        name##Portable(mr, nc, kc, ks, indirection, packed, output, bias, cm_stride, relu, a_offset);               \
    }
CALV_INDIRECT_FLOAT_KERNELS(CALV_NO_VECTOR)
#undef CALV_NO_VECTOR
#endif

}  // namespace kernels

namespace {

using Form = void (*)(size_t, size_t, size_t, size_t, const float**, const float*, float*, const float*, size_t, int,
                      size_t);

#if defined(CALV_X86_KERNELS)
#define CALV_PICK_INDIRECT(name) const Form k##name##Fast = CpuHasAvx2Fma() ? &kernels::name##Avx2 : nullptr;
#else
#define CALV_PICK_INDIRECT(name) const Form k##name##Fast = nullptr;
#endif
CALV_INDIRECT_FLOAT_KERNELS(CALV_PICK_INDIRECT)
#undef CALV_PICK_INDIRECT

}  // namespace

void indirection_init_conv2d(const float** indirection, const float* input, const float* zero, size_t in_h,
                             size_t in_w, size_t pixel_stride, size_t out_h, size_t out_w, size_t kernel_h,
                             size_t kernel_w, size_t stride_h, size_t stride_w, size_t dilation_h, size_t dilation_w,
                             size_t pad_top, size_t pad_left, size_t tile) {
    indirect::FillIndirection(indirection, input, zero, in_h, in_w, pixel_stride, out_h, out_w, kernel_h, kernel_w,
                              stride_h, stride_w, dilation_h, dilation_w, pad_top, pad_left, tile);
}

void indirect_conv2d_pack_f32(size_t groups, size_t nc, size_t ks, size_t kc, size_t nr, const float* weights,
                              float* packed) {
    for (size_t g = 0; g < groups; ++g) {
        const float* src = weights + g * nc * ks * kc;
        for (size_t n = 0; n < nc; n += nr) {
            const size_t block = std::min(nr, nc - n);
            for (size_t k = 0; k < ks; ++k)
                for (size_t ci = 0; ci < kc; ++ci) {
                    for (size_t j = 0; j < block; ++j) packed[j] = src[((n + j) * ks + k) * kc + ci];
                    packed += nr;
                }
        }
    }
}

void indirect_ukernel_6x8(size_t mr, size_t nc, size_t kc, size_t ks, const float** indirection, const float* packed,
                          float* output, const float* bias, size_t cm_stride, size_t, int relu, size_t a_offset) {
    pickKernel(kIndirect6x8Fast, &kernels::Indirect6x8Portable)(mr, nc, kc, ks, indirection, packed, output, bias,
                                                                cm_stride, relu, a_offset);
}
void indirect_ukernel_6x2(size_t mr, size_t nc, size_t kc, size_t ks, const float** indirection, const float* packed,
                          float* output, const float* bias, size_t cm_stride, size_t, int relu, size_t a_offset) {
    pickKernel(kIndirect6x2Fast, &kernels::Indirect6x2Portable)(mr, nc, kc, ks, indirection, packed, output, bias,
                                                                cm_stride, relu, a_offset);
}
void indirect_ukernel_4x4(size_t mr, size_t nc, size_t kc, size_t ks, const float** indirection, const float* packed,
                          float* output, const float* bias, size_t cm_stride, size_t, int relu, size_t a_offset) {
    pickKernel(kIndirect4x4Fast, &kernels::Indirect4x4Portable)(mr, nc, kc, ks, indirection, packed, output, bias,
                                                                cm_stride, relu, a_offset);
}

}  // namespace brevalto
