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

// A copy tuned for the short runs of per-pixel joins and cuts: runs up to
// 256 bytes move in 16-byte pieces the compiler inlines.
inline void CopyRun(void* dst, const void* src, size_t bytes) {
    if (bytes > 256) {
        std::memcpy(dst, src, bytes);
        return;
    }
    auto* d = static_cast<unsigned char*>(dst);
    const auto* s = static_cast<const unsigned char*>(src);
    size_t i = 0;
    for (; i + 16 <= bytes; i += 16) std::memcpy(d + i, s + i, 16);
    if (i + 8 <= bytes) {
        std::memcpy(d + i, s + i, 8);
        i += 8;
    }
    for (; i < bytes; ++i) d[i] = s[i];
}

// MoveRun through the kernels (a vector form where the machine has one).
template <class T>
inline void MoveRunFast(const T* src, T* dst, int64_t n, int32_t t, bool clampRight, bool clampZero) {
    // Saturating int8 values to the 8-bit bounds changes nothing.
    if (t == 0 && (!clampZero || sizeof(T) == 1)) {
        CopyRun(dst, src, static_cast<size_t>(n) * sizeof(T));
        return;
    }
    const int flags = (clampRight ? kernels::kClampRight : 0) | (clampZero ? kernels::kClampZero : 0);
    if constexpr (sizeof(T) == 1) kernels::MoveInt8(src, dst, static_cast<int>(n), t, flags);
    else kernels::MoveInt16(src, dst, static_cast<int>(n), t, flags);
}

// Float values times 2^t (a copy for t = 0).
inline void MoveRunFloat(const float* src, float* dst, int64_t n, int32_t t) {
    if (t == 0) {
        CopyRun(dst, src, static_cast<size_t>(n) * sizeof(float));
        return;
    }
    const float s = OutputScale(t);
    for (int64_t i = 0; i < n; ++i) dst[i] = src[i] * s;
}

}  // namespace brevalto::fixedmove
