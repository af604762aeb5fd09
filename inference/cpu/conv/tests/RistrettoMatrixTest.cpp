#include "inference/cpu/conv/RistrettoMatrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace brevalto {
namespace {

// One output whose sum is `acc`: a zero input row and acc as the bias.
int Int8Of(int acc, int shift, int act, int fa = 0) {
    const signed char w = 0, x = 0;
    signed char out = 99;
    RistrettoMatrix::ristretto_matrix_mul(&w, &acc, &x, &out, 1, 1, 1, 1, static_cast<signed char>(act), shift, fa,
                                          0, 0);
    return out;
}

int Int16Of(int acc, int shift, int act, bool acc32, int fa = 0, int* result = nullptr) {
    const short w = 0, x = 0;
    short out = 9999;
    const int r = RistrettoMatrix::ristretto_matrix_mul_16(&w, &acc, &x, &out, 1, 1, 1, 1,
                                                           static_cast<signed char>(act), shift, acc32, fa, 0, 0);
    if (result) *result = r;
    return out;
}

TEST(RistrettoMatrixInt8, ProductOfThreeDepthsRequantised) {
    const signed char x[3] = {1, 2, 3}, w[3] = {4, 5, 6};
    const int bias = 0;
    struct Case {
        int shift, act, want;
    } cases[] = {{0, 0, 32}, {2, 0, 127}, {-1, 0, 16}};
    for (const Case& c : cases) {
        signed char out = 0;
        RistrettoMatrix::ristretto_matrix_mul(w, &bias, x, &out, 1, 1, 3, 0, static_cast<signed char>(c.act),
                                              c.shift, 0, 0, 0);
        EXPECT_EQ(out, c.want) << "shift " << c.shift;
    }
    const signed char wn[3] = {-4, -5, -6};
    signed char out = 5;
    RistrettoMatrix::ristretto_matrix_mul(wn, &bias, x, &out, 1, 1, 3, 0, 1, 0, 0, 0, 0);
    EXPECT_EQ(out, 0);
}

TEST(RistrettoMatrixInt8, RoundsHalvesUpAndSaturates) {
    struct Case {
        int acc, shift, act, want;
    } cases[] = {{-12, -3, 0, -1}, {-13, -3, 0, -2}, {12, -3, 0, 2},      {3, -1, 0, 2},
                 {-3, -1, 0, -1},  {6, -2, 0, 2},    {-6, -2, 0, -1},     {1000, 0, 0, 127},
                 {-1000, 0, 0, -128}, {-1000, 0, 1, 0}, {-1000, 0, 7, 0},
                 // A left shift saturates instead of wrapping the sum's sign.
                 {0x40000000, 4, 0, 127}, {-0x40000000, 4, 0, -128},
                 {INT32_MAX, -31, 0, 1}, {INT32_MIN, -31, 0, -1}, {INT32_MAX, -40, 0, 0}};
    for (const Case& c : cases) EXPECT_EQ(Int8Of(c.acc, c.shift, c.act), c.want) << c.acc << " >> " << -c.shift;
}

TEST(RistrettoMatrixHardSigmoid, HalfAtZeroAndClampedEnds) {
    // Sum fraction length 4, output 7: shift 3.
    EXPECT_EQ(Int8Of(0, 3, 2, 4), 64);
    EXPECT_EQ(Int8Of(64, 3, 2, 4), 127);
    EXPECT_EQ(Int8Of(-64, 3, 2, 4), 0);
    EXPECT_EQ(Int8Of(32, 3, 2, 4), 96);  // x = 2: 0.75
    // Sum fraction length -5: y = acc * 8 + 1 clamped to [0, 2] at fraction
    // length -2, then shifted by shift - 6; output fraction length 1 (shift 6).
    EXPECT_EQ(Int8Of(0, 6, 2, -5), 1);
    EXPECT_EQ(Int8Of(1, 6, 2, -5), 2);
    EXPECT_EQ(Int8Of(-1, 6, 2, -5), 0);
    // The same rule in the int16 form, both sum widths.
    EXPECT_EQ(Int16Of(0, 3, 2, false, 4), 64);
    EXPECT_EQ(Int16Of(64, 3, 2, true, 4), 128);
    EXPECT_EQ(Int16Of(0, 0, 2, false, 10), 512);
    EXPECT_EQ(Int16Of(4096, 0, 2, true, 10), 1024);
    EXPECT_EQ(Int16Of(-5000, 0, 2, true, 10), 0);
}

TEST(RistrettoMatrixInt16, TwelveBitRangeAndShifts) {
    struct Case {
        int acc, shift, act;
        bool acc32;
        int want;
    } cases[] = {{5000, 0, 0, false, 2047}, {-5000, 0, 0, false, -2047}, {10001, -1, 0, true, 2047},
                 {1536, -10, 0, true, 2},   {-1536, -10, 0, true, -1},   {3000000, -10, 0, false, 2047},
                 {-300, -1, 1, false, 0},   {-300, -1, 0, false, -150},
                 // Left shifts of 32-bit sums are computed (saturating), not skipped.
                 {100, 0, 0, true, 100},   {100, 3, 0, true, 800},      {-100, 2, 0, true, -400},
                 {0x7fffffff, 1, 0, true, 2047}};
    for (const Case& c : cases) {
        int r = -1;
        EXPECT_EQ(Int16Of(c.acc, c.shift, c.act, c.acc32, 0, &r), c.want) << c.acc << " shift " << c.shift;
        EXPECT_EQ(r, 0);
    }
}

TEST(RistrettoMatrixInt16, SixtyFourBitSumsKeepDeepProducts) {
    // 600 products of 2047 * 2047 pass 2^31; only the 64-bit sum keeps them.
    const int K = 600;
    std::vector<short> x(K, 2047), w(K, 2047);
    const int bias = 0;
    short out64 = 0, out32 = 0;
    RistrettoMatrix::ristretto_matrix_mul_16(w.data(), &bias, x.data(), &out64, 1, 1, K, 0, 0, -22, false, 0, 0, 0);
    RistrettoMatrix::ristretto_matrix_mul_16(w.data(), &bias, x.data(), &out32, 1, 1, K, 0, 0, -22, true, 0, 0, 0);
    const int64_t exact = int64_t{2047} * 2047 * K;
    EXPECT_EQ(out64, (exact + (1 << 21)) >> 22);
    const int32_t wrapped = static_cast<int32_t>(static_cast<uint32_t>(exact));
    EXPECT_EQ(out32, (int64_t{wrapped} + (1 << 21)) >> 22);
}

TEST(RistrettoMatrixInt16, ActivationCodesFollowTheKernelTable) {
    // 0 none, 2 hard sigmoid, every other code ReLU, as the int8 form and the
    // GEMM kernels read them; codes above 2 are still reported.
    const int M = 3, N = 4, K = 5;
    std::vector<short> x(M * K), w(N * K);
    for (int i = 0; i < M * K; ++i) x[i] = static_cast<short>((i * 37) % 61 - 30);
    for (int i = 0; i < N * K; ++i) w[i] = static_cast<short>((i * 23) % 47 - 23);
    const int bias[N] = {-40, 15, 0, 300};
    const int shift = -2, fa = 4;
    for (bool acc32 : {false, true}) {
        for (int act = 0; act <= 4; ++act) {
            SCOPED_TRACE(::testing::Message() << "act " << act << " acc32 " << acc32);
            std::vector<short> out(M * N, 12345);
            const int r = RistrettoMatrix::ristretto_matrix_mul_16(w.data(), bias, x.data(), out.data(), M, N, K, 1,
                                                                   static_cast<signed char>(act), shift, acc32, fa, 0,
                                                                   0);
            EXPECT_EQ(r, act > 2 ? 2 : 0);
            for (int i = 0; i < M; ++i)
                for (int j = 0; j < N; ++j) {
                    int64_t acc = bias[j];
                    for (int k = 0; k < K; ++k) acc += x[i * K + k] * w[j * K + k];
                    int64_t want;
                    if (act == 2) {
                        // min(max(a / 8 + 1/2, 0), 1) at the output's fraction length 2.
                        const int64_t y = std::clamp<int64_t>(acc + (1 << (fa + 2)), 0, 1 << (fa + 3));
                        const int t = shift - 3;
                        want = std::clamp<int64_t>((y + (int64_t{1} << (-t - 1))) >> -t, 0, 2047);
                    } else {
                        want = std::clamp<int64_t>((acc + 2) >> 2, act == 0 ? -2047 : 0, 2047);
                    }
                    EXPECT_EQ(out[i * N + j], want) << i << "," << j;
                }
        }
    }
}

TEST(RistrettoMatrixInt16, EmptyDepthGivesBias) {
    const int bias[2] = {7, -9};
    short out[4] = {1, 1, 1, 1};
    RistrettoMatrix::ristretto_matrix_mul_16(nullptr, bias, nullptr, out, 2, 2, 0, 1, 0, 0, false, 0, 0, 0);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[1], -9);
    EXPECT_EQ(out[3], -9);
}

TEST(RistrettoMatrixFloat, ProductBiasAndReluOfNaN) {
    // Rows of X times rows of W: out[i][j] = x_i . w_j + b_j.
    const float X[2 * 3] = {1, 2, 3, -1, 0, 1};
    const float W[2 * 3] = {1, 0, 0, 0.5f, 0.5f, 0.5f};
    const float b[2] = {-1.5f, 0.5f};
    float out[4] = {};
    RistrettoMatrix::ristretto_matrix_mul(W, b, X, out, 2, 2, 3, 1, 0);
    EXPECT_FLOAT_EQ(out[0], -0.5f);
    EXPECT_FLOAT_EQ(out[1], 3.5f);
    EXPECT_FLOAT_EQ(out[2], -2.5f);
    EXPECT_FLOAT_EQ(out[3], 0.5f);
    RistrettoMatrix::ristretto_matrix_mul(W, b, X, out, 2, 2, 3, 1, 1, 0, 0);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[1], 3.5f);
    const float nanX[3] = {std::numeric_limits<float>::quiet_NaN(), 0, 0};
    float one = 5.0f;
    RistrettoMatrix::ristretto_matrix_mul(W, b, nanX, &one, 1, 1, 3, 0, 1);
    EXPECT_EQ(one, 0.0f);
    RistrettoMatrix::ristretto_matrix_mul(W, b, X, out, 2, 2, 3, 0, 0);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
}

TEST(RistrettoMatrixObject, InitAndReleaseInPairs) {
    RistrettoMatrix m;
    EXPECT_FALSE(m.initialised());
    EXPECT_EQ(m.init(), 0);
    EXPECT_TRUE(m.initialised());
    m.release();
    EXPECT_FALSE(m.initialised());
    m.release();
    EXPECT_EQ(m.init(), 0);
}

}  // namespace
}  // namespace brevalto
