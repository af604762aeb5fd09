#pragma once
// The portable and AVX2+FMA forms behind the float GEMM kernels of
// GemmFloatKernels.h; the entries there pick one form at load.
namespace brevalto::kernels {

#define CALV_GEMM_FLOAT_KERNELS(X) \
    X(GemmN16)                     \
    X(GemmN8)                      \
    X(GemmN4)                      \
    X(GemmDefault)                 \
    X(GemmN16Padded)               \
    X(GemmK3N8)

#define CALV_DECLARE_GEMM_FORMS(name)                                                                           \
    void name##Portable(const float* A, float* C, const float* W, const float* bias, int relu, int M, int K, \
                        int N);                                                                                 \
    void name##Avx2(const float* A, float* C, const float* W, const float* bias, int relu, int M, int K, int N);
CALV_GEMM_FLOAT_KERNELS(CALV_DECLARE_GEMM_FORMS)
#undef CALV_DECLARE_GEMM_FORMS

void PackGroupRowsPortable(const float* in_block, float* out_panel, const float* w_block, int row_begin, int row_end);
void PackGroupRowsAvx2(const float* in_block, float* out_panel, const float* w_block, int row_begin, int row_end);

// Depth rounded up to a multiple of 4 (negative depths count as 0).
inline int PaddedDepth(int K) { return K > 0 ? (K + 3) & ~3 : 0; }

}  // namespace brevalto::kernels
