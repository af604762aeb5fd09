#pragma once
// Helpers shared by the ONNX-style operator layers.
#include <cmath>
#include <cstdint>
#include <string>
#include <type_traits>

#include "inference/core/StringParser.h"

namespace brevalto::onnx {

// Truncation toward zero to 32 bits: beyond the range the limit, NaN 0.
inline int32_t TruncSat(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// The low 8 or 16 bits of v as a two's complement number (all 32 for int32).
template <class T>
inline T Wrap(int64_t v) {
    using U = std::make_unsigned_t<T>;
    return static_cast<T>(static_cast<U>(static_cast<uint64_t>(v)));
}

// The integer result rule of a real result; floats are stored as they are.
template <class T>
inline T Store(double v) {
    if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(v);
    } else {
        return Wrap<T>(TruncSat(v));
    }
}

// Storage offset of the element with NCHW-linear index i in a blob of
// channel, height and width extents c, h, w.
inline int64_t StorageOfLinear(int64_t i, int64_t c, int64_t h, int64_t w) {
    const int64_t chw = c * h * w, hw = h * w;
    if (chw == 0) return 0;
    const int64_t n = i / chw;
    const int64_t ch = (i % chw) / hw;
    const int64_t pos = i % hw;
    return ch + c * (pos + hw * n);
}

// An optional one-digit token: taken into member only when it is one
// decimal digit; any other token is read and ignored.  Nothing happens at
// the end of the line.
inline void OptionalDigit(StringParser& p, int32_t& member) {
    const char* c = p.cur();
    while (*c == ' ' || *c == '\r' || *c == '\n') ++c;
    if (*c == '\0') return;
    const std::string token = p.NextString();
    if (token.size() == 1 && token[0] >= '0' && token[0] <= '9') member = token[0] - '0';
}

// True when an optional item follows (the line has not ended).
inline bool MoreItems(const StringParser& p) {
    const char* c = p.cur();
    while (*c == ' ' || *c == '\r' || *c == '\n') ++c;
    return *c != '\0';
}

}  // namespace brevalto::onnx
