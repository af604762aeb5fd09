#pragma once
// Inner loop of the perspective warp: one destination row into the packed
// maps cv::remap samples with.  The portable and AVX2 forms both include it
// so the scalar tail and the reference the tests compare against cannot
// drift apart.
#include <cstdint>

namespace cv {
namespace zvpersp {

struct MapRowArgs {
    float X0, Y0, W0;
    float M0, M3, M6;
    int count;
    int16_t* xy;     // 2 per column
    uint16_t* frac;  // 1 per column
};

// The largest float below 2^31; the lower limit -2^31 is exact.
constexpr float kIntHi = 2147483520.0f;
constexpr float kIntLo = -2147483648.0f;

inline int16_t Sat16(int32_t v) { return static_cast<int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v)); }

// NaN becomes the lower limit, as the vector max does.
inline int32_t RoundLimited(float v) {
    v = v > kIntLo ? v : kIntLo;
    v = v < kIntHi ? v : kIntHi;
    return static_cast<int32_t>(__builtin_rintf(v));
}

// Columns [from, count) one at a time.
inline void MapTail(const MapRowArgs& a, int from) {
    for (int c = from; c < a.count; ++c) {
        const float fc = static_cast<float>(c);
        float W = a.W0 + a.M6 * fc;
        W = W != 0.0f ? 32.0f / W : 0.0f;
        const float fX = W * (a.X0 + a.M0 * fc);
        const float fY = W * (a.Y0 + a.M3 * fc);
        const int32_t X = RoundLimited(fX);
        const int32_t Y = RoundLimited(fY);
        a.xy[2 * c] = Sat16(X >> 5);
        a.xy[2 * c + 1] = Sat16(Y >> 5);
        a.frac[c] = static_cast<uint16_t>((X & 31) + 32 * (Y & 31));
    }
}

void MapRowPortable(const MapRowArgs& a);
void MapRowAvx2(const MapRowArgs& a);

}  // namespace zvpersp
}  // namespace cv
