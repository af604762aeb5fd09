#pragma once
// The portable and AVX2 bodies behind the fixed-point GEMM kernels of
// GemmFixedKernels.h; several named kernels share one body, each with its own
// layout and sum rule.  fa is the sum's fraction length (only the hard
// sigmoid reads it).
namespace brevalto::kernels {

// Panels of B channels from channel n0 on: panel p's W[n0 + p*B + l][k] at
// W[p * B * K + k * B + l].  chunked: 32-bit sums per 512 depths added in 64
// bits; otherwise one 32-bit sum.
#define CALV_FIXED_PANEL_FORMS(suffix)                                                                            \
    void Int16Panels16##suffix(const short* in, short* out, const short* W, const int* bias, int shift, int act,  \
                               int M, int K, int N, int n0, int panels, int fa, bool chunked);                     \
    void Int16Plain##suffix(const short* in, short* out, const short* W, const int* bias, int shift, int act,     \
                            int M, int K, int N, int fa, bool lanes4);                                             \
    void Int8Dot##suffix(const signed char* in, signed char* out, const signed char* W, const int* bias, int shift, \
                         int act, int M, int K, int N, int fa, bool grouped);
CALV_FIXED_PANEL_FORMS(Portable)
CALV_FIXED_PANEL_FORMS(Avx2)
#undef CALV_FIXED_PANEL_FORMS

// Narrow panels (8 or 4 channels wide), 32-bit sums.
void Int16PanelsNarrowAvx2(const short* in, short* out, const short* W, const int* bias, int shift, int act, int M,
                           int K, int N, int n0, int width, int fa);
void Int16PanelsNarrow(const short* in, short* out, const short* W, const int* bias, int shift, int act, int M,
                       int K, int N, int n0, int width, int fa);

}  // namespace brevalto::kernels
