#pragma once
// The loops of the named depthwise int16 / int8 kernels, written once over a
// lane policy: PortableLanes here (scalar lanes), Avx2Lanes in the AVX2 file
// (eight 32-bit lanes to a register).  A policy offers, for a block of L
// channels: the bias as accumulators, one exact tap (products widened to 32
// bits, sums modulo 2^32 like the reference's) and the store through the
// shared requantisation.
//
// Every kernel splits the output plane into an interior, whose windows lie
// wholly inside the input and are swept without any test, and border lines,
// whose kernel rows and columns inside the input are worked out once per line
// and column (a precomputed tap subset, not a test per tap).  All routines
// give the same bits, so the split only decides speed.
//
// Internal linkage throughout: the portable and the AVX2 files both include
// this header, and their copies must not stand in for each other.
#include <cstdint>
#include <type_traits>

#include "inference/cpu/conv/internal/DepthwiseFixedForms.h"

namespace brevalto::kernels {

// A range of output rows a kernel hands to the worker threads.
class DepthwiseRowJob {
public:
    virtual void rows(int begin, int end) const = 0;

protected:
    ~DepthwiseRowJob() = default;
};

// Runs job over [begin, end): through ThreadFor on the net's workers when
// `workers` (in the body of the element type, int8 or int16), otherwise once
// on the calling thread.  Lives in the portable file
// so that the thread machinery is never compiled with the vector extensions.
void RunDepthwiseRows(const Net* net, bool workers, bool int8, int begin, int end, const DepthwiseRowJob& job);

namespace {

// The requantised output's range and shift.
struct OutRule {
    int shift;
    int32_t lo, hi;
};

template <class T>
inline OutRule RuleOf(const DepthwiseGeometry& g) {
    const int32_t hi = sizeof(T) == 1 ? 127 : 2047;
    return {g.shift, g.relu != 0 ? 0 : (sizeof(T) == 1 ? -128 : -2047), hi};
}

// Weights in the stored order [kernel row][kernel column][channel].
template <class T>
struct StoredWeights {
    const T* w;
    int kernel_w, channels;
    const T* at(int ky, int kx, int c0) const { return w + int64_t{ky * kernel_w + kx} * channels + c0; }
};

struct PortableLanes {
    template <int L>
    struct Acc {
        int32_t v[L];
    };
    template <int L>
    static Acc<L> Bias(const int* b) {
        Acc<L> a;
        for (int i = 0; i < L; ++i) a.v[i] = b[i];
        return a;
    }
    template <int L, class T>
    static void Tap(Acc<L>& a, const T* in, const T* w) {
        for (int i = 0; i < L; ++i) a.v[i] = fixed::Add32(a.v[i], int32_t{in[i]} * int32_t{w[i]});
    }
    // The int8 kernels read the stored weights as they are.
    static StoredWeights<signed char> Int8Weights(const DepthwiseGeometry& g, const signed char* w) {
        return {w, g.kernel_w, g.channels};
    }
    template <int L, class T>
    static void Store(const Acc<L>& a, T* out, const OutRule& q) {
        for (int i = 0; i < L; ++i)
            out[i] = static_cast<T>(fixed::Requantise(a.v[i], q.shift, 0, 0, false, q.lo, q.hi));
    }
};

// Calls f(integral_constant<L>, c0) for the channel blocks: blocks of the
// first width while they fill, then of the next, and so on.
template <int L, int... Rest, class F>
inline void ForBlocks(int C, const F& f, int c0 = 0) {
    for (; c0 + L <= C; c0 += L) f(std::integral_constant<int, L>{}, c0);
    if constexpr (sizeof...(Rest) > 0) ForBlocks<Rest...>(C, f, c0);
}

// Channel block widths of a kernel; the last width 1 only completes channel
// counts that the kernel's choice rule never gives it.
struct Blocks8 {
    template <class F>
    static void Each(int C, const F& f) { ForBlocks<8, 1>(C, f); }
};
struct Blocks8Then4 {
    template <class F>
    static void Each(int C, const F& f) { ForBlocks<8, 4, 1>(C, f); }
};
struct Blocks16 {
    template <class F>
    static void Each(int C, const F& f) { ForBlocks<16, 1>(C, f); }
};
struct Blocks16Then8 {
    template <class F>
    static void Each(int C, const F& f) { ForBlocks<16, 8, 1>(C, f); }
};

// The packed 3x3 order: per block of eight channels 72 values, the nine taps
// column by column and each column top to bottom, eight channels a tap.
template <class T>
struct PackedWeights3x3 {
    const T* w;
    const T* at(int ky, int kx, int c0) const { return w + 72 * (c0 / 8) + (kx * 3 + ky) * 8 + c0 % 8; }
};

// Whether a weight view also offers the int8 taps in pairs (the AVX2 form's
// view, packed once per call): `pairs` pairs, the offsets of their two taps
// from a window's first element (an odd last tap paired with itself) and
// pair(p, c0), the two taps' weights interleaved per channel as 16-bit
// values, eight channels after eight.
template <class W, class = void>
struct HasPairs : std::false_type {};
template <class W>
struct HasPairs<W, std::void_t<decltype(W::kPairs)>> : std::true_type {};

// The taps [*k0, *k1) of a kernel extent whose positions base + t * d lie in
// [0, n).
inline void TapRange(int base, int k, int d, int n, int* k0, int* k1) {
    int a = 0;
    while (a < k && base + a * d < 0) ++a;
    int b = k;
    while (b > a && base + (b - 1) * d >= n) --b;
    *k0 = a;
    *k1 = b;
}

// The outputs [*lo, *hi) along one axis whose whole window lies inside the
// input (*lo == *hi when there is none).
inline void InteriorRange(int out, int in, int k, int s, int p, int d, int* lo, int* hi) {
    int a = 0;
    while (a < out && a * s - p < 0) ++a;
    int b = a;
    while (b < out && b * s - p + (k - 1) * d < in) ++b;
    *lo = a;
    *hi = b;
}

// N neighbouring output columns x, x + 1, ... of row y for the channels
// [c0, c0 + L), over the kernel rows [ky0, ky1) and columns [kx0, kx1), which
// the caller knows to lie inside the input for every one of the N columns.
// Each weight is read once per tap for the N columns.
template <class V, int L, int N, class T, class W>
[[gnu::always_inline]] inline void Columns(const DepthwiseGeometry& g, const T* in, T* out, const W& w, const int* bias, const OutRule& q,
                    int y, int x, int c0, int ky0, int ky1, int kx0, int kx1) {
    const int C = g.channels;
    typename V::template Acc<L> acc[N];
    for (int j = 0; j < N; ++j) acc[j] = V::template Bias<L>(bias + c0);
    const int iy0 = y * g.stride_h - g.pad_top, ix0 = x * g.stride_w - g.pad_left;
    const int64_t col_step = int64_t{g.stride_w} * C;
    if constexpr (HasPairs<W>::value && L % 8 == 0) {
        // The whole window: two taps a multiply-add, the exact sum of the
        // pair added modulo 2^32 as the single taps would be.
        if (ky0 == 0 && ky1 == g.kernel_h && kx0 == 0 && kx1 == g.kernel_w) {
            V::template PairWindow<L, N>(acc, in + (int64_t{iy0} * g.in_w + ix0) * C + c0, col_step, w, c0);
            T* o = out + (int64_t{y} * g.out_w + x) * C + c0;
            for (int j = 0; j < N; ++j) V::template Store<L>(acc[j], o + int64_t{j} * C, q);
            return;
        }
    }
    for (int ky = ky0; ky < ky1; ++ky) {
        const T* row = in + int64_t{iy0 + ky * g.dilation_h} * g.in_w * C + c0;
        for (int kx = kx0; kx < kx1; ++kx) {
            const T* wt = w.at(ky, kx, c0);
            const T* p = row + int64_t{ix0 + kx * g.dilation_w} * C;
            for (int j = 0; j < N; ++j) V::template Tap<L>(acc[j], p + j * col_step, wt);
        }
    }
    T* o = out + (int64_t{y} * g.out_w + x) * C + c0;
    for (int j = 0; j < N; ++j) V::template Store<L>(acc[j], o + int64_t{j} * C, q);
}

// One output pixel, all channels, over the taps inside the input.
template <class V, class B, class T, class W>
inline void BorderPixel(const DepthwiseGeometry& g, const T* in, T* out, const W& w, const int* bias, const OutRule& q,
                        int y, int x, int ky0, int ky1) {
    int kx0 = 0, kx1 = 0;
    TapRange(x * g.stride_w - g.pad_left, g.kernel_w, g.dilation_w, g.in_w, &kx0, &kx1);
    B::Each(g.channels, [&](auto l, int c0) {
        Columns<V, decltype(l)::value, 1>(g, in, out, w, bias, q, y, x, c0, ky0, ky1, kx0, kx1);
    });
}

// Columns [x0, x1) of row y, each with the taps inside the input.
template <class V, class B, class T, class W>
inline void Line(const DepthwiseGeometry& g, const T* in, T* out, const W& w, const int* bias, const OutRule& q, int y,
                 int x0, int x1) {
    int ky0 = 0, ky1 = 0;
    TapRange(y * g.stride_h - g.pad_top, g.kernel_h, g.dilation_h, g.in_h, &ky0, &ky1);
    for (int x = x0; x < x1; ++x) BorderPixel<V, B>(g, in, out, w, bias, q, y, x, ky0, ky1);
}

template <class F>
class RowJob final : public DepthwiseRowJob {
public:
    explicit RowJob(const F& f) : f_(f) {}
    void rows(int begin, int end) const override { f_(begin, end); }

private:
    const F& f_;
};

// The interior/border kernels (3x3 with padding 1, and the kernels without
// padding, whose border is empty): the interior rows, N columns a step and
// then one at a time, on the workers when the plane has at least `threshold`
// values (0: never); then, on the calling thread, the border lines: the rows
// outside the interior whole, and the columns outside it on interior rows.
template <class V, class B, int N, class T, class W>
void SplitKernel(const DepthwiseGeometry& g, const T* in, T* out, const W& w, const int* bias, const Net* net,
                 int threshold) {
    const OutRule q = RuleOf<T>(g);
    int y0 = 0, y1 = 0, x0 = 0, x1 = 0;
    InteriorRange(g.out_h, g.in_h, g.kernel_h, g.stride_h, g.pad_top, g.dilation_h, &y0, &y1);
    InteriorRange(g.out_w, g.in_w, g.kernel_w, g.stride_w, g.pad_left, g.dilation_w, &x0, &x1);
    const auto interior = [&](int begin, int end) {
        for (int y = begin; y < end; ++y)
            B::Each(g.channels, [&](auto l, int c0) {
                constexpr int L = decltype(l)::value;
                int x = x0;
                for (; x + N <= x1; x += N)
                    Columns<V, L, N>(g, in, out, w, bias, q, y, x, c0, 0, g.kernel_h, 0, g.kernel_w);
                for (; x < x1; ++x) Columns<V, L, 1>(g, in, out, w, bias, q, y, x, c0, 0, g.kernel_h, 0, g.kernel_w);
            });
    };
    if (x0 < x1 && y0 < y1) {
        const int64_t plane = int64_t{g.out_h} * g.out_w * g.channels;
        RunDepthwiseRows(net, threshold > 0 && plane >= threshold, sizeof(T) == 1, y0, y1,
                         RowJob<decltype(interior)>(interior));
    }
    for (int y = 0; y < g.out_h; ++y) {
        if (y >= y0 && y < y1 && x0 < x1) {
            Line<V, B>(g, in, out, w, bias, q, y, 0, x0);
            Line<V, B>(g, in, out, w, bias, q, y, x1, g.out_w);
        } else {
            Line<V, B>(g, in, out, w, bias, q, y, 0, g.out_w);
        }
    }
}

// The general kernels for symmetric padding (int16 c4x_overflow, int8 c4x):
// the first and last T = ceil(pad_top / stride_h) rows through the line
// routine on the calling thread; then the middle rows, on the workers from
// `threshold` values a plane: per row the left columns through the line
// routine, groups of N neighbouring columns whose windows lie inside the
// input without tests, and the rest of the row through the line routine.
// `group_end` bounds the grouped columns as the kernel's rule does; the
// interior's end bounds them too, so no window ever leaves the input.
template <class V, class B, int N, class T, class W>
void MiddleKernel(const DepthwiseGeometry& g, const T* in, T* out, const W& w, const int* bias, const Net* net,
                  int threshold, bool groups_of_four_from_zero) {
    const OutRule q = RuleOf<T>(g);
    const int top = (g.pad_top + g.stride_h - 1) / g.stride_h;
    int y0 = 0, y1 = 0, x0 = 0, x1 = 0;
    InteriorRange(g.out_h, g.in_h, g.kernel_h, g.stride_h, g.pad_top, g.dilation_h, &y0, &y1);
    InteriorRange(g.out_w, g.in_w, g.kernel_w, g.stride_w, g.pad_left, g.dilation_w, &x0, &x1);
    const int m0 = top > y0 ? top : y0, m1 = g.out_h - top < y1 ? g.out_h - top : y1;
    // Rows outside the middle: the first and last `top`, and any row whose
    // window still leaves the input (none with symmetric padding).
    for (int y = 0; y < g.out_h; ++y)
        if (y < m0 || y >= m1) Line<V, B>(g, in, out, w, bias, q, y, 0, g.out_w);
    if (m0 >= m1) return;
    const int left = (g.pad_left + g.stride_w - 1) / g.stride_w;
    const int first = left > x0 ? left : x0;
    int end = groups_of_four_from_zero ? 4 * ((g.out_w - left) / 4) : g.out_w - left;
    if (end > x1) end = x1;
    const auto middle = [&](int begin, int stop) {
        for (int y = begin; y < stop; ++y) {
            Line<V, B>(g, in, out, w, bias, q, y, 0, first < g.out_w ? first : g.out_w);
            int x = first;
            for (; x + N <= end; x += N)
                B::Each(g.channels, [&](auto l, int c0) {
                    Columns<V, decltype(l)::value, N>(g, in, out, w, bias, q, y, x, c0, 0, g.kernel_h, 0, g.kernel_w);
                });
            Line<V, B>(g, in, out, w, bias, q, y, x, g.out_w);
        }
    };
    const int64_t plane = int64_t{g.out_h} * g.out_w * g.channels;
    RunDepthwiseRows(net, plane >= threshold, sizeof(T) == 1, m0, m1, RowJob<decltype(middle)>(middle));
}

// Every pixel with its taps inside the input found per row and column.
template <class V, class B, class T, class W>
void SkipKernel(const DepthwiseGeometry& g, const T* in, T* out, const W& w, const int* bias) {
    const OutRule q = RuleOf<T>(g);
    for (int y = 0; y < g.out_h; ++y) Line<V, B>(g, in, out, w, bias, q, y, 0, g.out_w);
}

// The named kernels over one policy.
template <class V>
struct DepthwiseRoutines {
    using S = short;
    using C8 = signed char;
    static StoredWeights<S> Stored(const DepthwiseGeometry& g, const S* w) { return {w, g.kernel_w, g.channels}; }
    static StoredWeights<C8> Stored(const DepthwiseGeometry& g, const C8* w) { return {w, g.kernel_w, g.channels}; }

    static void v3(const DepthwiseGeometry& g, const S* in, S* out, const S* w, const int* b, const Net* net) {
        SplitKernel<V, Blocks8, 1>(g, in, out, PackedWeights3x3<S>{w}, b, net, 8192);
    }
    static void v2(const DepthwiseGeometry& g, const S* in, S* out, const S* w, const int* b, const Net* net) {
        SplitKernel<V, Blocks8, 1>(g, in, out, Stored(g, w), b, net, 8192);
    }
    static void pad0(const DepthwiseGeometry& g, const S* in, S* out, const S* w, const int* b, const Net*) {
        SplitKernel<V, Blocks8, 1>(g, in, out, Stored(g, w), b, nullptr, 0);
    }
    static void c4x_overflow(const DepthwiseGeometry& g, const S* in, S* out, const S* w, const int* b,
                             const Net* net) {
        MiddleKernel<V, Blocks8Then4, 4>(g, in, out, Stored(g, w), b, net, 4096, true);
    }
    static void line16(const DepthwiseGeometry& g, const S* in, S* out, const S* w, const int* b, int row, int x0,
                       int x1) {
        Line<V, Blocks8Then4>(g, in, out, Stored(g, w), b, RuleOf<S>(g), row, x0, x1);
    }

    static void p1_16(const DepthwiseGeometry& g, const C8* in, C8* out, const C8* w, const int* b, const Net*) {
        SplitKernel<V, Blocks16, 4>(g, in, out, V::Int8Weights(g, w), b, nullptr, 0);
    }
    static void c8(const DepthwiseGeometry& g, const C8* in, C8* out, const C8* w, const int* b, const Net*) {
        SplitKernel<V, Blocks8, 2>(g, in, out, V::Int8Weights(g, w), b, nullptr, 0);
    }
    static void p_16_8(const DepthwiseGeometry& g, const C8* in, C8* out, const C8* w, const int* b, const Net*) {
        SplitKernel<V, Blocks16Then8, 4>(g, in, out, V::Int8Weights(g, w), b, nullptr, 0);
    }
    static void c4x(const DepthwiseGeometry& g, const C8* in, C8* out, const C8* w, const int* b, const Net* net) {
        MiddleKernel<V, Blocks16Then8, 2>(g, in, out, V::Int8Weights(g, w), b, net, 8192, false);
    }
    static void times16(const DepthwiseGeometry& g, const C8* in, C8* out, const C8* w, const int* b, const Net*) {
        SkipKernel<V, Blocks16>(g, in, out, V::Int8Weights(g, w), b);
    }
    static void line8(const DepthwiseGeometry& g, const C8* in, C8* out, const C8* w, const int* b, int row, int x0,
                      int x1) {
        Line<V, Blocks16Then8>(g, in, out, Stored(g, w), b, RuleOf<C8>(g), row, x0, x1);
    }

    // Any geometry, dilation included, on the calling thread: the interior,
    // then the bands (kernel rows or columns left out) and the corners (both).
    static void regions16(const DepthwiseGeometry& g, const S* in, S* out, const S* w, const int* b, const Net*) {
        SplitKernel<V, Blocks8, 1>(g, in, out, Stored(g, w), b, nullptr, 0);
    }
    static void regions8(const DepthwiseGeometry& g, const C8* in, C8* out, const C8* w, const int* b, const Net*) {
        SplitKernel<V, Blocks16Then8, 4>(g, in, out, V::Int8Weights(g, w), b, nullptr, 0);
    }

    static DepthwiseInt16Set Int16() {
        return {&v3, &v2, &pad0, &pad0, &pad0, &c4x_overflow, &regions16, &line16};
    }
    static DepthwiseInt8Set Int8() {
        return {&p1_16, &c8, &p_16_8, &p1_16, &p_16_8, &c4x, &times16, &regions8, &line8};
    }
};

}  // namespace

}  // namespace brevalto::kernels
