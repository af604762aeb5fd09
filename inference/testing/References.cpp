#include "inference/testing/References.h"

#include <algorithm>
#include <cmath>

#include "inference/cpu/FastMath.h"

namespace brevalto::testing {

using fastmath::FastExp;
using fastmath::RecipEstimate;
using fastmath::RecipRefine;

int64_t ReferenceFixedSum(int64_t a, int64_t b, int fa, int fb, int fo, bool relu, int type) {
    const double v = std::ldexp(static_cast<double>(a), -fa) + std::ldexp(static_cast<double>(b), -fb);
    const int64_t r = static_cast<int64_t>(std::floor(std::ldexp(v, fo) + 0.5));
    const int64_t hi = type == 1 ? 127 : 2047;
    const int64_t lo = relu ? 0 : (type == 1 ? -128 : -2047);
    return std::clamp(r, lo, hi);
}

std::vector<float> ReferenceSoftmax(const std::vector<float>& x, int c, int type) {
    const int count = static_cast<int>(x.size());
    const int pixels = count / c;
    std::vector<float> y(count);
    auto exact = [&](int p) {
        float m = x[p * c];
        for (int k = 1; k < c; ++k) m = std::max(m, x[p * c + k]);
        float sum = 0;
        for (int k = 0; k < c; ++k) sum += (y[p * c + k] = std::exp(x[p * c + k] - m));
        for (int k = 0; k < c; ++k) y[p * c + k] /= sum;
    };
    if (c == 2) {
        // Pairs go 16 values at a time (int8: 32), float adding one block of 8.
        int fast = type == 1 ? count / 32 * 32 : count / 16 * 16;
        if (type == 4 && count - fast >= 8) fast += 8;
        for (int i = 0; i < count; i += 2) {
            const float d = x[i + 1] - x[i];
            y[i] = i < fast ? RecipEstimate(FastExp(d) + 1.0f) : 1.0f / (std::exp(d) + 1.0f);
            y[i + 1] = 1.0f - y[i];
        }
    } else if (c == 3 || c == 4) {
        const int blocked = c == 3 ? pixels / 8 * 8 : pixels / 4 * 4;
        for (int p = 0; p < pixels; ++p) {
            if (p >= blocked) {
                exact(p);
                continue;
            }
            const float* v = &x[p * c];
            const float m = c == 3 ? std::max(std::max(v[0], v[1]), v[2])
                                   : std::max(std::max(v[0], v[1]), std::max(v[2], v[3]));
            float e[4];
            for (int k = 0; k < c; ++k) e[k] = FastExp(v[k] - m);
            const float sum = c == 3 ? (e[0] + e[1]) + e[2] : (e[0] + e[1]) + (e[2] + e[3]);
            const float r = c == 3 ? RecipRefine(RecipRefine(RecipEstimate(sum), sum), sum) : RecipEstimate(sum);
            for (int k = 0; k < c; ++k) y[p * c + k] = e[k] * r;
        }
    } else {
        const int fast = count / 16 * 16;
        for (int p = 0; p < pixels; ++p) {
            float m = x[p * c];
            for (int k = 1; k < c; ++k) m = std::max(m, x[p * c + k]);
            float sum = 0;
            for (int k = 0; k < c; ++k) {
                const int i = p * c + k;
                sum += (y[i] = i < fast ? FastExp(x[i] - m) : std::exp(x[i] - m));
            }
            for (int k = 0; k < c; ++k) y[p * c + k] /= sum;
        }
    }
    return y;
}

}  // namespace brevalto::testing
