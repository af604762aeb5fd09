#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "inference/core/tests/KernelForms.h"
#include "inference/cpu/FastMath.h"
#include "inference/cpu/RecurrentKernels.h"
#include "inference/cpu/tests/RecurrentTestSupport.h"

namespace brevalto {
namespace {

TEST(RecurrentHelpersTest, TanhRationalFormAndItsLimits) {
    const struct {
        float x, y;
    } rows[] = {{5.0f, 1.0000098f}, {5.0001f, 1.0f},  {-5.0f, -1.0f},     {-4.999f, -1.0000094f},
                {1.0f, 0.76159418f}, {0.0f, 0.0f},    {-1.0f, -0.76159418f}, {100.0f, 1.0f}, {-1e30f, -1.0f}};
    for (const auto& r : rows) {
        float v = r.x;
        LstmGruTanh(&v, 1);
        EXPECT_FLOAT_EQ(v, r.y) << r.x;
    }
    // Inside the limits it stays within the rational form's error of tanh
    // (largest at the limits: 1.0000098 against tanh(5) = 0.99990920).
    for (float x = -4.9f; x < 4.9f; x += 0.37f) {
        float v = x;
        LstmGruTanh(&v, 1);
        EXPECT_NEAR(v, std::tanh(x), std::fabs(x) < 3 ? 1e-5 : 1.2e-4) << x;
    }
}

TEST(RecurrentHelpersTest, ReluAndHardSigmoidGroupsAndTail) {
    std::vector<float> r = {-1.0f, 0.0f, 2.5f, NAN, -0.0f};
    LstmGruRelu(r.data(), 5);
    EXPECT_EQ(r, (std::vector<float>{0, 0, 2.5f, 0, 0}));
    std::vector<float> h = {-3, 0, 3, 1, -3};
    LstmGruHardSigmoid(h.data(), 5);
    EXPECT_EQ(h, (std::vector<float>{0.0f, 0.5f, 1.0f, 0.7f, 0.0f}));
    // The tail's own rule: NaN and just below -2.5 give 0, just above 2.5 1;
    // a group lets NaN through as a vector max / min does.
    std::vector<float> t = {NAN, 9, -9, 0, NAN, std::nextafter(-2.5f, -3.0f), std::nextafter(2.5f, 3.0f)};
    LstmGruHardSigmoid(t.data(), 7);
    EXPECT_TRUE(std::isnan(t[0]));
    EXPECT_EQ(t[1], 1.0f);
    EXPECT_EQ(t[2], 0.0f);
    EXPECT_EQ(t[4], 0.0f);
    EXPECT_EQ(t[5], 0.0f);
    EXPECT_EQ(t[6], 1.0f);
}

// Both kernel forms of the dot products and the sigmoid.
class RecurrentKernelFormsTest : public testing::KernelFormTest {};

TEST_P(RecurrentKernelFormsTest, SigmoidGroupsTakeTheRefinedEstimateAndTheTailTheExactFormula) {
    for (unsigned n : {6u, 13u, 3u}) {
        std::vector<float> x = testing::RandomValues(n, n, -6, 6);
        x[0] = 0.0f;
        std::vector<float> y = x;
        LstmGruSigmoid(y.data(), n);
        for (unsigned i = 0; i < n; ++i) {
            float want;
            if (i < (n & ~3u)) {
                const float s = fastmath::FastExp(-x[i]) + 1.0f;
                const float r = fastmath::RecipEstimate(s);
                want = r * std::fma(-r, s, 2.0f);
            } else {
                want = 1.0f / (std::exp(-x[i]) + 1.0f);
            }
            EXPECT_EQ(y[i], want) << n << " " << i;
            EXPECT_NEAR(y[i], 1.0 / (1.0 + std::exp(-double(x[i]))), 2e-5);
        }
    }
}

TEST_P(RecurrentKernelFormsTest, SgemmSumsInBlocksOfSixteenFourAndSingles) {
    // K = 21: one block of 16, one of 4, one single product; then the other
    // cuts of K, and both call shapes (one vector against rows, rows against
    // one vector).
    for (int K : {21, 1, 3, 4, 16, 17, 37}) {
        const int M = 2, N = 3;
        const auto A = testing::RandomValues(M * K, K, -2, 2);
        const auto B = testing::RandomValues(N * K, K + 100, -2, 2);
        std::vector<float> C = {0.5f, -1, 2, 0.25f, 3, -0.75f};
        std::vector<float> want = C;
        for (int m = 0; m < M; ++m) {
            for (int r = 0; r < N; ++r) {
                float lane[4] = {0, 0, 0, 0};
                const int vec = K / 4 * 4;
                for (int k = 0; k < vec; ++k) lane[k % 4] = std::fma(A[m * K + k], B[r * K + k], lane[k % 4]);
                float single = 0;
                for (int k = vec; k < K; ++k) single = std::fma(A[m * K + k], B[r * K + k], single);
                want[m * N + r] = want[m * N + r] + (((lane[0] + lane[1]) + (lane[2] + lane[3])) + single);
            }
        }
        std::vector<float> a = A, b = B;
        LstmGruSgemm(M, N, K, a.data(), b.data(), C.data(), 1.0f, 1.0f);
        EXPECT_EQ(C, want) << K;
        std::vector<float> plain = {0.5f, -1, 2, 0.25f, 3, -0.75f};
        for (int m = 0; m < M; ++m) testing::AddProduct(&A[m * K], B.data(), N, K, &plain[m * N]);
        for (int i = 0; i < M * N; ++i) EXPECT_NEAR(C[i], plain[i], 1e-5 * K) << K;
    }
}

CALV_KERNEL_FORMS(RecurrentKernelFormsTest);

}  // namespace
}  // namespace brevalto
