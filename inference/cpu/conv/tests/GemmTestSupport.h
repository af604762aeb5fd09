#pragma once
// Random operands and the comparison with the double reference for the GEMM
// kernel and strategy tests.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>
#include <vector>

namespace brevalto::testing {

inline std::vector<float> RandomValues(size_t n, unsigned seed, float lo = -1.0f, float hi = 1.0f) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(lo, hi);
    std::vector<float> v(n);
    for (float& x : v) x = d(rng);
    return v;
}

// Each value within a few float roundings per term of the reference.
inline void ExpectNearReference(const float* got, const std::vector<double>& ref, const std::vector<double>& mag,
                                int K) {
    for (size_t i = 0; i < ref.size(); ++i) {
        const double tol = 2.0 * FLT_EPSILON * (K + 2) * (mag[i] + 1e-30);
        ASSERT_LE(std::fabs(got[i] - ref[i]), tol) << "element " << i << " of " << ref.size();
    }
}

}  // namespace brevalto::testing
