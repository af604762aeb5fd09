#pragma once
// Requantisation of fixed-point sums, shared by the fixed-point matrix
// multiplier and every int16 / int8 GEMM kernel so that all of them give the
// same bits.
//
// A sum acc at fraction length fa goes to the output by the shift s (output
// fraction length minus fa): a left shift saturating to the sum's range for
// s >= 0, a right shift rounding halves toward +infinity for s < 0, computed
// without intermediate overflow.  Activation code 2 first maps acc to the
// hard sigmoid clamp(x + 4, 0, 8) at a fraction length of at least -2 and
// divides by 8 through the shift.  The result is then clamped to the
// output's range: int8 [-128, 127], int16 [-2047, 2047] (a 12-bit range);
// a ReLU raises the low end to 0.
//
// The functions have internal linkage: the AVX2 files include this header
// too, and their copies must not stand in for the portable ones.
#include <cstdint>
#include <limits>

namespace brevalto::fixed {

using Wide = __int128;

// v * 2^s (saturated to [lo, hi]) for s >= 0, else round-half-up v / 2^-s.
static inline Wide ShiftRound(Wide v, int s, Wide lo, Wide hi) {
    if (s >= 0) {
        if (v == 0) return 0;
        if (s >= 64) return v > 0 ? hi : lo;
        if (v > (hi >> s)) return hi;
        if (v < (lo >> s)) return lo;
        return v * (Wide{1} << s);
    }
    const int n = -s >= 100 ? 100 : -s;  // |v| < 2^100 here: every larger shift gives the same
    return (v + (Wide{1} << (n - 1))) >> n;
}

// The requantised element.  acc is the sum as the kernel's width left it
// (wrapped to 32 bits for 32-bit sums); wide64 tells which range a left
// shift saturates to.  act: 0 none, 2 hard sigmoid, any other ReLU.
// out_lo / out_hi: the output range before the ReLU (-128/127, -2047/2047).
static inline int32_t Requantise(int64_t acc, int shift, int act, int fa, bool wide64, int32_t out_lo, int32_t out_hi) {
    if (act != 2 && shift < 0 && shift > -62 && acc < (int64_t{1} << 61) && acc > -(int64_t{1} << 61)) {
        // The common case in 64-bit arithmetic.
        const int n = -shift;
        int64_t u = (acc + (int64_t{1} << (n - 1))) >> n;
        const int64_t lo = act != 0 ? 0 : out_lo;
        return static_cast<int32_t>(u < lo ? lo : (u > out_hi ? out_hi : u));
    }
    const Wide acc_lo = wide64 ? Wide{std::numeric_limits<int64_t>::min()} : Wide{INT32_MIN};
    const Wide acc_hi = wide64 ? Wide{std::numeric_limits<int64_t>::max()} : Wide{INT32_MAX};
    Wide t = acc;
    int s = shift;
    if (act == 2) {
        if (fa < -2) {
            // acc * 2^m + 1 with m >= 1, clamped to [0, 2]: only the sign counts.
            t = acc < 0 ? 0 : (acc > 0 ? 2 : 1);
            s = shift - (-2 - fa) - 3;
        } else {
            const int f = fa > 120 ? 120 : fa;
            const Wide four = Wide{1} << (f + 2);
            t = Wide{acc} + four;
            if (t < 0) t = 0;
            if (t > 2 * four) t = 2 * four;
            s = shift - 3;
        }
    }
    Wide u = ShiftRound(t, s, acc_lo, acc_hi);
    const Wide lo = act != 0 ? 0 : out_lo;
    if (u < lo) u = lo;
    if (u > out_hi) u = out_hi;
    return static_cast<int32_t>(u);
}

// Sums that wrap in 32 bits: two's-complement addition without the
// undefined behaviour of signed overflow.
static inline int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }
static inline int32_t Add32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

}  // namespace brevalto::fixed
