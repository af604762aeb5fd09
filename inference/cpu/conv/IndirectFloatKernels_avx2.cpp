// AVX2+FMA forms of the indirect float micro-kernels.  Every output is the
// same fma chain as in the portable form (from the bias, taps in order,
// input channels in order), so both forms give the same bits.
#include "inference/cpu/conv/internal/IndirectFloatForms.h"

#if defined(__AVX2__) && defined(__FMA__)

#include <immintrin.h>

namespace brevalto::kernels {

namespace {

// Row pointers of a tile: rows at or beyond mr alias the row before.
template <int MR>
inline void TileRows(float* output, size_t mr, size_t cm_stride, float* (&rows)[MR]) {
    rows[0] = output;
    for (int r = 1; r < MR; ++r) rows[r] = static_cast<size_t>(r) < mr ? rows[r - 1] + cm_stride : rows[r - 1];
}

}  // namespace

void Indirect6x8Avx2(size_t mr, size_t nc, size_t kc, size_t ks, const float** indirection, const float* packed,
                     float* output, const float* bias, size_t cm_stride, int relu, size_t a_offset) {
    float* rows[6];
    TileRows<6>(output, mr, cm_stride, rows);
    __m256 b;
    if (nc == 8) {
        b = _mm256_loadu_ps(bias);
    } else {
        alignas(32) float part[8] = {};
        for (size_t j = 0; j < nc; ++j) part[j] = bias[j];
        b = _mm256_load_ps(part);
    }
    __m256 acc0 = b, acc1 = b, acc2 = b, acc3 = b, acc4 = b, acc5 = b;
    const float* w = packed;
    for (size_t t = 0; t < ks / 6; ++t) {
        const float* x[6];
        for (int r = 0; r < 6; ++r) x[r] = indirection[t * 6 + r] + a_offset;
        for (size_t ci = 0; ci < kc; ++ci, w += 8) {
            const __m256 wv = _mm256_loadu_ps(w);
            acc0 = _mm256_fmadd_ps(_mm256_broadcast_ss(x[0] + ci), wv, acc0);
            acc1 = _mm256_fmadd_ps(_mm256_broadcast_ss(x[1] + ci), wv, acc1);
            acc2 = _mm256_fmadd_ps(_mm256_broadcast_ss(x[2] + ci), wv, acc2);
            acc3 = _mm256_fmadd_ps(_mm256_broadcast_ss(x[3] + ci), wv, acc3);
            acc4 = _mm256_fmadd_ps(_mm256_broadcast_ss(x[4] + ci), wv, acc4);
            acc5 = _mm256_fmadd_ps(_mm256_broadcast_ss(x[5] + ci), wv, acc5);
        }
    }
    __m256 acc[6] = {acc0, acc1, acc2, acc3, acc4, acc5};
    if (relu) {
        // max(0, x) answers x when x is NaN and -0 for -0, as the portable clamp.
        const __m256 zero = _mm256_setzero_ps();
        for (__m256& a : acc) a = _mm256_max_ps(zero, a);
    }
    if (nc == 8) {
        for (int r = 5; r >= 0; --r) _mm256_storeu_ps(rows[r], acc[r]);
        return;
    }
    for (int r = 5; r >= 0; --r) {
        alignas(32) float v[8];
        _mm256_store_ps(v, acc[r]);
        for (size_t j = 0; j < nc; ++j) rows[r][j] = v[j];
    }
}

void Indirect4x4Avx2(size_t mr, size_t nc, size_t kc, size_t ks, const float** indirection, const float* packed,
                     float* output, const float* bias, size_t cm_stride, int relu, size_t a_offset) {
    float* rows[4];
    TileRows<4>(output, mr, cm_stride, rows);
    alignas(16) float part[4] = {};
    for (size_t j = 0; j < nc; ++j) part[j] = bias[j];
    const __m128 b = _mm_load_ps(part);
    __m128 acc[4] = {b, b, b, b};
    const float* w = packed;
    for (size_t t = 0; t < ks / 4; ++t) {
        const float* x[4];
        for (int r = 0; r < 4; ++r) x[r] = indirection[t * 4 + r] + a_offset;
        for (size_t ci = 0; ci < kc; ++ci, w += 4) {
            const __m128 wv = _mm_loadu_ps(w);
            for (int r = 0; r < 4; ++r) acc[r] = _mm_fmadd_ps(_mm_broadcast_ss(x[r] + ci), wv, acc[r]);
        }
    }
    if (relu)
        for (__m128& a : acc) a = _mm_max_ps(_mm_setzero_ps(), a);
    for (int r = 3; r >= 0; --r) {
        if (nc == 4) {
            _mm_storeu_ps(rows[r], acc[r]);
            continue;
        }
        alignas(16) float v[4];
        _mm_store_ps(v, acc[r]);
        for (size_t j = 0; j < nc; ++j) rows[r][j] = v[j];
    }
}

void Indirect6x2Avx2(size_t mr, size_t nc, size_t kc, size_t ks, const float** indirection, const float* packed,
                     float* output, const float* bias, size_t cm_stride, int relu, size_t a_offset) {
    // The six rows' values of one input channel side by side (lanes 0-5), so
    // each column's six chains advance in one fused multiply-add.
    float* rows[6];
    TileRows<6>(output, mr, cm_stride, rows);
    __m256 acc0 = _mm256_set1_ps(bias[0]);
    __m256 acc1 = _mm256_set1_ps(bias[nc > 1 ? 1 : 0]);
    const float* w = packed;
    for (size_t t = 0; t < ks / 6; ++t) {
        const float* x[6];
        for (int r = 0; r < 6; ++r) x[r] = indirection[t * 6 + r] + a_offset;
        for (size_t ci = 0; ci < kc; ++ci, w += 2) {
            const __m256 xv = _mm256_setr_ps(x[0][ci], x[1][ci], x[2][ci], x[3][ci], x[4][ci], x[5][ci], 0.0f, 0.0f);
            acc0 = _mm256_fmadd_ps(xv, _mm256_broadcast_ss(w), acc0);
            acc1 = _mm256_fmadd_ps(xv, _mm256_broadcast_ss(w + 1), acc1);
        }
    }
    if (relu) {
        // max(0, x) answers x when x is NaN and -0 for -0, as the portable clamp.
        const __m256 zero = _mm256_setzero_ps();
        acc0 = _mm256_max_ps(zero, acc0);
        acc1 = _mm256_max_ps(zero, acc1);
    }
    alignas(32) float c0[8], c1[8];
    _mm256_store_ps(c0, acc0);
    _mm256_store_ps(c1, acc1);
    // The last row first: aliased rows end with the last valid row's values.
    for (int r = 5; r >= 0; --r) {
        rows[r][0] = c0[r];
        if (nc > 1) rows[r][1] = c1[r];
    }
}

}  // namespace brevalto::kernels

#endif
