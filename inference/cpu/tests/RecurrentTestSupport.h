#pragma once
// Fixtures and step-by-step references of the recurrent layer tests: the
// matrix products in double, the activations by the layers' own helpers on
// the same groups of values, so only the summation order differs.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "inference/core/tests/WeightBytes.h"
#include "inference/cpu/RecurrentKernels.h"
#include "inference/testing/LayerHarness.h"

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

// A line built over a one-row input of two features: what the build returns
// and what it prints.
struct RefusalRow {
    const char* line;
    int build;
    const char* printed;
};

template <size_t N>
void ExpectRefusals(const RefusalRow (&rows)[N], const signed char* weights) {
    for (const auto& r : rows) {
        LayerHarness h;
        h.AddInput("in", 1, 1, 1, 2, 0, std::vector<float>{1, 2});
        EXPECT_EQ(h.BuildWithWeights(r.line, weights), r.build) << r.line;
        EXPECT_EQ(h.printed(), r.printed) << r.line;
    }
}

// A line built over an input of the given width and two features: what the
// layer's parameter check prints.
struct ParameterCheckRow {
    const char* line;
    int width;
    const char* printed;
};

template <class L, size_t N>
void ExpectParameterChecks(const ParameterCheckRow (&rows)[N], const signed char* weights) {
    for (const auto& r : rows) {
        LayerHarness h;
        h.AddInput("in", 1, 1, r.width, 2, 0, std::vector<float>(2 * r.width, 1.0f));
        h.BuildWithWeights(r.line, weights);
        auto* l = h.as<L>();
        ASSERT_NE(l, nullptr);
        l->bottom_blob_ = h.store_->blobs_["in_output"];
        ::testing::internal::CaptureStdout();
        l->VerifyParameter();
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), r.printed) << r.line;
    }
}

}  // namespace brevalto::testing
