#pragma once
// The portable and AVX2+FMA forms behind the indirect float micro-kernels;
// the entries of IndirectFloatKernels.h pick one form at load.
#include <cmath>
#include <cstddef>

namespace brevalto::kernels {

#define CALV_INDIRECT_FLOAT_KERNELS(X) \
    X(Indirect6x8)                     \
    X(Indirect6x2)                     \
    X(Indirect4x4)

#define CALV_DECLARE_INDIRECT_FORMS(name)                                                                         \
    void name##Portable(size_t mr, size_t nc, size_t kc, size_t ks, const float** indirection, const float* packed, \
                        float* output, const float* bias, size_t cm_stride, int relu, size_t a_offset);            \
    void name##Avx2(size_t mr, size_t nc, size_t kc, size_t ks, const float** indirection, const float* packed,     \
                    float* output, const float* bias, size_t cm_stride, int relu, size_t a_offset);
CALV_INDIRECT_FLOAT_KERNELS(CALV_DECLARE_INDIRECT_FORMS)
#undef CALV_DECLARE_INDIRECT_FORMS

// ReLU that keeps NaN and -0, as the vector max(0, x) does.
inline float IndirectRelu(float v) { return v < 0.0f ? 0.0f : v; }

// The scalar form of an MR x NR tile: every output an fma chain from its
// bias over taps, then input channels.
template <int MR, int NR>
static inline void IndirectTileScalar(size_t mr, size_t nc, size_t kc, size_t ks, const float** indirection,
                               const float* packed, float* output, const float* bias, size_t cm_stride, int relu,
                               size_t a_offset) {
    float* rows[MR];
    rows[0] = output;
    for (int r = 1; r < MR; ++r) rows[r] = static_cast<size_t>(r) < mr ? rows[r - 1] + cm_stride : rows[r - 1];
    float acc[MR][NR];
    for (int r = 0; r < MR; ++r)
        for (int j = 0; j < NR; ++j) acc[r][j] = bias[j < static_cast<int>(nc) ? j : 0];
    const float* w = packed;
    for (size_t t = 0; t < ks / MR; ++t) {
        const float* x[MR];
        for (int r = 0; r < MR; ++r) x[r] = indirection[t * MR + r] + a_offset;
        for (size_t ci = 0; ci < kc; ++ci, w += NR)
            for (int r = 0; r < MR; ++r)
                for (int j = 0; j < NR; ++j) acc[r][j] = std::fma(x[r][ci], w[j], acc[r][j]);
    }
    // The last row first: aliased rows end with the last valid row's values.
    for (int r = MR - 1; r >= 0; --r)
        for (size_t j = 0; j < nc; ++j) rows[r][j] = relu ? IndirectRelu(acc[r][j]) : acc[r][j];
}

}  // namespace brevalto::kernels
