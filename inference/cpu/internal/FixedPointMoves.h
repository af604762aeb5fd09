#pragma once
// Moving fixed-point values from one fraction length to another, as the
// joining, cutting and shuffling layers do it.  t is the new fraction length
// minus the old one.
#include <cstdint>
#include <cstring>

#include "inference/cpu/TensorLayer.h"
#include "inference/cpu/internal/TensorKernels.h"

namespace brevalto::fixedmove {

// The difference new - old of two fraction lengths, limited to shifts that
// still mean something (every value saturates or rounds to 0 beyond them).
inline int32_t ShiftBetween(int64_t from_fl, int64_t to_fl) {
    const int64_t t = to_fl - from_fl;
    return static_cast<int32_t>(t > 64 ? 64 : (t < -64 ? -64 : t));
}

// The output ranges of converted fixed-point results.
template <class T>
struct Bounds;
template <>
struct Bounds<int8_t> {
    static constexpr int64_t lo = -128, hi = 127;
};
template <>
struct Bounds<int16_t> {
    static constexpr int64_t lo = -2047, hi = 2047;
};

// t > 0: shift left and saturate; t < 0: round right (halves up), saturated
// only when clampRight is set; t = 0: saturation alone when clampZero is set.
template <class T>
inline T Move(int64_t x, int32_t t, bool clampRight, bool clampZero) {
    if (t > 0) return SaturateTo<T>(RoundingShift(x, t), Bounds<T>::lo, Bounds<T>::hi);
    if (t < 0) {
        const int64_t r = RoundingShift(x, t);
        return clampRight ? SaturateTo<T>(r, Bounds<T>::lo, Bounds<T>::hi) : static_cast<T>(r);
    }
    return clampZero ? SaturateTo<T>(x, Bounds<T>::lo, Bounds<T>::hi) : static_cast<T>(x);
}

// n values from src to dst: a byte copy for t = 0 (unless clampZero), else
// element by element.
template <class T>
inline void MoveRun(const T* src, T* dst, int64_t n, int32_t t, bool clampRight, bool clampZero) {
    if (t == 0 && !clampZero) {
        std::memcpy(dst, src, static_cast<size_t>(n) * sizeof(T));
        return;
    }
    for (int64_t i = 0; i < n; ++i) dst[i] = Move<T>(src[i], t, clampRight, clampZero);
}

// MoveRun through the kernels (a vector form where the machine has one).
template <class T>
inline void MoveRunFast(const T* src, T* dst, int64_t n, int32_t t, bool clampRight, bool clampZero) {
    const int flags = (clampRight ? kernels::kClampRight : 0) | (clampZero ? kernels::kClampZero : 0);
    if constexpr (sizeof(T) == 1) kernels::MoveInt8(src, dst, static_cast<int>(n), t, flags);
    else kernels::MoveInt16(src, dst, static_cast<int>(n), t, flags);
}

// Float values times 2^t (a copy for t = 0).
inline void MoveRunFloat(const float* src, float* dst, int64_t n, int32_t t) {
    if (t == 0) {
        std::memcpy(dst, src, static_cast<size_t>(n) * sizeof(float));
        return;
    }
    const float s = OutputScale(t);
    for (int64_t i = 0; i < n; ++i) dst[i] = src[i] * s;
}

}  // namespace brevalto::fixedmove
