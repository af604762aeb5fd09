// AVX2+FMA forms of the depthwise float kernels: the same fma chain per
// output as the portable forms, several channels at once.
#include "inference/cpu/conv/internal/DepthwiseFloatForms.h"

#if defined(__AVX2__) && defined(__FMA__)

#include <immintrin.h>

#include <cstdint>

namespace brevalto::kernels {

namespace {

// One vector width of channels: 8 (AVX) or 4 (SSE) lanes.
struct Lanes8 {
    using V = __m256;
    static constexpr int kN = 8;
    static V Load(const float* p) { return _mm256_loadu_ps(p); }
    static void Store(float* p, V v) { _mm256_storeu_ps(p, v); }
    static V Fma(V a, V b, V c) { return _mm256_fmadd_ps(a, b, c); }
    static V Relu(V v) { return _mm256_max_ps(_mm256_setzero_ps(), v); }
};
struct Lanes4 {
    using V = __m128;
    static constexpr int kN = 4;
    static V Load(const float* p) { return _mm_loadu_ps(p); }
    static void Store(float* p, V v) { _mm_storeu_ps(p, v); }
    static V Fma(V a, V b, V c) { return _mm_fmadd_ps(a, b, c); }
    // max(0, x) answers x for NaN and -0 for -0, as the portable clamp.
    static V Relu(V v) { return _mm_max_ps(_mm_setzero_ps(), v); }
};

template <class L>
void Interior(const float* in, float* out, const float* w, const float* bias, int y0, int y1, int x_end, int in_w,
              int out_w, int C, int sh, int sw, int relu) {
    using V = typename L::V;
    const int64_t row = int64_t{in_w} * C;
    const int64_t step = int64_t{sw} * C;
    for (int y = y0; y < y1; ++y)
        for (int c = 0; c < C; c += L::kN) {
            // The block's nine weight vectors and bias stay in registers for the row.
            V wv[9];
            for (int k = 0; k < 9; ++k) wv[k] = L::Load(w + k * C + c);
            const V b = L::Load(bias + c);
            const float* top = in + (int64_t{y} * sh - 1) * row + c;
            float* o = out + int64_t{y} * out_w * C + c;
            int x = 1;
            // Four pixels at once: four independent chains of nine taps.
            for (; x + 4 <= x_end; x += 4) {
                const float* p = top + (int64_t{x} * sw - 1) * C;
                V a0 = b, a1 = b, a2 = b, a3 = b;
                for (int ky = 0; ky < 3; ++ky) {
                    const float* r = p + ky * row;
                    for (int kx = 0; kx < 3; ++kx) {
                        const V wk = wv[ky * 3 + kx];
                        const float* q = r + kx * C;
                        a0 = L::Fma(L::Load(q), wk, a0);
                        a1 = L::Fma(L::Load(q + step), wk, a1);
                        a2 = L::Fma(L::Load(q + 2 * step), wk, a2);
                        a3 = L::Fma(L::Load(q + 3 * step), wk, a3);
                    }
                }
                if (relu) {
                    a0 = L::Relu(a0);
                    a1 = L::Relu(a1);
                    a2 = L::Relu(a2);
                    a3 = L::Relu(a3);
                }
                float* d = o + int64_t{x} * C;
                L::Store(d, a0);
                L::Store(d + C, a1);
                L::Store(d + 2 * C, a2);
                L::Store(d + 3 * C, a3);
            }
            for (; x < x_end; ++x) {
                const float* p = top + (int64_t{x} * sw - 1) * C;
                V acc = b;
                for (int ky = 0; ky < 3; ++ky)
                    for (int kx = 0; kx < 3; ++kx) acc = L::Fma(L::Load(p + ky * row + kx * C), wv[ky * 3 + kx], acc);
                if (relu) acc = L::Relu(acc);
                L::Store(o + int64_t{x} * C, acc);
            }
        }
}

template <class L>
void Border(const float* in, float* out, const float* w, const float* bias, int y, int x, int out_w, int in_h,
            int in_w, int C, int sh, int sw, int relu) {
    using V = typename L::V;
    float* o = out + (int64_t{y} * out_w + x) * C;
    for (int c = 0; c < C; c += L::kN) {
        V acc = L::Load(bias + c);
        for (int ky = 0; ky < 3; ++ky) {
            const int iy = y * sh - 1 + ky;
            if (iy < 0 || iy >= in_h) continue;
            for (int kx = 0; kx < 3; ++kx) {
                const int ix = x * sw - 1 + kx;
                if (ix < 0 || ix >= in_w) continue;
                acc = L::Fma(L::Load(in + (int64_t{iy} * in_w + ix) * C + c), L::Load(w + (ky * 3 + kx) * C + c), acc);
            }
        }
        if (relu) acc = L::Relu(acc);
        L::Store(o + c, acc);
    }
}

}  // namespace

void Depthwise3x3Interior8Avx2(const float* in, float* out, const float* w, const float* bias, int y0, int y1,
                               int x_end, int in_w, int out_w, int C, int sh, int sw, int relu) {
    Interior<Lanes8>(in, out, w, bias, y0, y1, x_end, in_w, out_w, C, sh, sw, relu);
}
void Depthwise3x3Interior4Avx2(const float* in, float* out, const float* w, const float* bias, int y0, int y1,
                               int x_end, int in_w, int out_w, int C, int sh, int sw, int relu) {
    Interior<Lanes4>(in, out, w, bias, y0, y1, x_end, in_w, out_w, C, sh, sw, relu);
}
void Depthwise3x3Border8Avx2(const float* in, float* out, const float* w, const float* bias, int y, int x, int out_w,
                             int in_h, int in_w, int C, int sh, int sw, int relu) {
    Border<Lanes8>(in, out, w, bias, y, x, out_w, in_h, in_w, C, sh, sw, relu);
}
void Depthwise3x3Border4Avx2(const float* in, float* out, const float* w, const float* bias, int y, int x, int out_w,
                             int in_h, int in_w, int C, int sh, int sw, int relu) {
    Border<Lanes4>(in, out, w, bias, y, x, out_w, in_h, in_w, C, sh, sw, relu);
}

namespace {

// Lanes of a channel block: 8, or the C mod 8 of the last block (masked
// loads read zeros and masked stores leave the other lanes alone).
struct Block {
    int c;
    __m256i mask;
    bool full;
    __m256 load(const float* p) const { return full ? _mm256_loadu_ps(p + c) : _mm256_maskload_ps(p + c, mask); }
    void store(float* p, __m256 v) const {
        if (full) _mm256_storeu_ps(p + c, v);
        else _mm256_maskstore_ps(p + c, mask, v);
    }
};

inline __m256 Finish(__m256 acc, __m256 b, int relu) {
    acc = _mm256_add_ps(acc, b);
    // max(0, x) keeps NaN and -0, as the portable clamp.
    return relu ? _mm256_max_ps(_mm256_setzero_ps(), acc) : acc;
}

// One pixel outside the interior: only the taps inside the input.
inline void CheckedPixel(const DepthwiseGeometry& g, const Block& blk, const float* in, float* o, const float* w,
                         __m256 b, int y, int x) {
    __m256 acc = _mm256_setzero_ps();
    for (int ky = 0; ky < g.kh; ++ky) {
        const int iy = y * g.sh - g.pt + ky * g.dh;
        if (iy < 0 || iy >= g.in_h) continue;
        for (int kx = 0; kx < g.kw; ++kx) {
            const int ix = x * g.sw - g.pl + kx * g.dw;
            if (ix < 0 || ix >= g.in_w) continue;
            acc = _mm256_fmadd_ps(blk.load(in + (int64_t{iy} * g.in_w + ix) * g.C),
                                  blk.load(w + (ky * g.kw + kx) * g.C), acc);
        }
    }
    blk.store(o, Finish(acc, b, g.relu));
}

// KH x KW known at compile time (0: read from the geometry).
template <int KH, int KW>
void Rows(const DepthwiseGeometry& g, const float* in, float* out, const float* w, const float* bias, int y0,
          int y1) {
    const int kh = KH ? KH : g.kh, kw = KW ? KW : g.kw;
    const int64_t C = g.C;
    const int64_t row = int64_t{g.in_w} * C;
    const int64_t tap_x = int64_t{g.dw} * C, tap_y = int64_t{g.dh} * row;
    const int64_t step = int64_t{g.sw} * C;
    alignas(32) int lanes[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};
    const int rest = static_cast<int>(C % 8);
    for (int y = y0; y < y1; ++y) {
        float* orow = out + int64_t{y} * g.out_w * C;
        // The kernel rows whose input row lies inside: all of them in the
        // interior rows, fewer on the top and bottom borders.  Columns whose
        // window lies inside run four at a time over those kernel rows (the
        // taps skipped are those the tested path skips too); the others test
        // every tap.
        const int base = y * g.sh - g.pt;
        int ky_lo = 0, ky_hi = kh;
        if (y < g.y_lo || y >= g.y_hi) {
            ky_lo = base >= 0 ? 0 : (-base + g.dh - 1) / g.dh;
            ky_hi = base > g.in_h - 1 ? 0 : (g.in_h - 1 - base) / g.dh + 1;
            if (ky_hi > kh) ky_hi = kh;
            if (ky_hi < ky_lo) ky_hi = ky_lo;
        }
        const int x_lo = g.x_lo, x_hi = g.x_hi;
        for (int c = 0; c < C; c += 8) {
            const bool full = c + 8 <= C;
            const Block blk{c, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes + 8 - (full ? 8 : rest))),
                            full};
            const __m256 b = blk.load(bias);
            for (int x = 0; x < x_lo; ++x) CheckedPixel(g, blk, in, orow + x * C, w, b, y, x);
            if (x_lo < x_hi) {
                // Offsets stay integers until they point inside the input.
                const int64_t top = int64_t{base} * row;
                int x = x_lo;
                // Four pixels at once: four independent chains in tap order.
                for (; x + 4 <= x_hi; x += 4) {
                    const int64_t p = top + (int64_t{x} * g.sw - g.pl) * C;
                    __m256 a0 = _mm256_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
                    for (int ky = ky_lo; ky < ky_hi; ++ky) {
                        const float* r = in + (p + ky * tap_y);
                        const float* wr = w + ky * kw * C;
                        for (int kx = 0; kx < kw; ++kx) {
                            const __m256 wk = blk.load(wr + kx * C);
                            const float* q = r + kx * tap_x;
                            a0 = _mm256_fmadd_ps(blk.load(q), wk, a0);
                            a1 = _mm256_fmadd_ps(blk.load(q + step), wk, a1);
                            a2 = _mm256_fmadd_ps(blk.load(q + 2 * step), wk, a2);
                            a3 = _mm256_fmadd_ps(blk.load(q + 3 * step), wk, a3);
                        }
                    }
                    float* d = orow + int64_t{x} * C;
                    blk.store(d, Finish(a0, b, g.relu));
                    blk.store(d + C, Finish(a1, b, g.relu));
                    blk.store(d + 2 * C, Finish(a2, b, g.relu));
                    blk.store(d + 3 * C, Finish(a3, b, g.relu));
                }
                for (; x < x_hi; ++x) {
                    const int64_t p = top + (int64_t{x} * g.sw - g.pl) * C;
                    __m256 acc = _mm256_setzero_ps();
                    for (int ky = ky_lo; ky < ky_hi; ++ky)
                        for (int kx = 0; kx < kw; ++kx)
                            acc = _mm256_fmadd_ps(blk.load(in + (p + ky * tap_y + kx * tap_x)),
                                                  blk.load(w + (ky * kw + kx) * C), acc);
                    blk.store(orow + int64_t{x} * C, Finish(acc, b, g.relu));
                }
            }
            for (int x = x_hi > x_lo ? x_hi : x_lo; x < g.out_w; ++x)
                CheckedPixel(g, blk, in, orow + x * C, w, b, y, x);
        }
    }
}

}  // namespace

void DepthwiseRowsAvx2(const DepthwiseGeometry& g, const float* in, float* out, const float* w, const float* bias,
                       int y0, int y1) {
    if (g.kh == 3 && g.kw == 3) Rows<3, 3>(g, in, out, w, bias, y0, y1);
    else if (g.kh == 5 && g.kw == 5) Rows<5, 5>(g, in, out, w, bias, y0, y1);
    else Rows<0, 0>(g, in, out, w, bias, y0, y1);
}

}  // namespace brevalto::kernels

#endif
