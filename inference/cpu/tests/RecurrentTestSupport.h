#pragma once
// Fixtures and step-by-step references of the recurrent layer tests: the
// matrix products in double, the activations by the layers' own helpers on
// the same groups of values, so only the summation order differs.
#include <cstdint>
#include <random>
#include <vector>

#include "inference/core/tests/WeightBytes.h"
#include "inference/cpu/RecurrentKernels.h"

namespace brevalto::testing {

inline std::vector<float> RandomValues(size_t n, uint32_t seed, float lo = -1.0f, float hi = 1.0f) {
    std::mt19937 g(seed);
    std::uniform_real_distribution<float> d(lo, hi);
    std::vector<float> v(n);
    for (auto& x : v) x = d(g);
    return v;
}

inline void PutFloats(WeightBytes& wb, const std::vector<float>& v) {
    for (float x : v) wb.f32(x);
}

// out[r] += dot(a, row r of w) for rows of k values, in double.
inline void AddProduct(const float* a, const float* w, int rows, int k, float* out) {
    for (int r = 0; r < rows; ++r) {
        double s = 0;
        for (int j = 0; j < k; ++j) s += double(a[j]) * w[r * k + j];
        out[r] = static_cast<float>(out[r] + s);
    }
}

}  // namespace brevalto::testing
