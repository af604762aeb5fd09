#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "inference/core/tests/KernelForms.h"
#include "inference/cpu/conv/Conv2DGemmInt16Arm.h"
#include "inference/cpu/conv/Conv2DGemmInt8Arm.h"
#include "inference/cpu/conv/GemmFixedKernels.h"
#include "inference/cpu/conv/Int8PairKernels.h"
#include "inference/testing/References.h"

namespace brevalto {
namespace {

using testing::FixedSum;
using testing::ReferenceFixedGemm;

TEST(GemmFixedChoiceTest, Int16KernelTable) {
    using L = Conv2DGemmInt16Arm::Layout;
    struct Case {
        int K, N;
        const char* name;
        L layout;
    } cases[] = {
        {8, 16, "forward_int16_n16k8_asm", L::kDepthMajor16},   {16, 16, "forward_int16_n16_k4x", L::kDepthMajor16},
        {64, 16, "forward_int16_n16_k4x", L::kDepthMajor16},    {64, 32, "forward_int16_n16x_k4x", L::kPanels16},
        {64, 24, "forward_int16_n4x_k4x", L::kMixed},           {64, 12, "forward_int16_n4x_k4x", L::kMixed},
        {64, 4, "forward_int16_n4_k8x", L::kPlain},             {60, 4, "forward_int16_default", L::kPlain},
        {6, 16, "forward_int16_default", L::kPlain},            {1024, 32, "forward_int16_n8x_k2048_v2", L::kPanels16},
        {1024, 24, "forward_int16_n8x_k2048", L::kPlain},       {1024, 20, "forward_int16_default_64bit", L::kPlain},
        {1024, 2, "forward_int16_n2_k8x", L::kPlain},           {600, 16, "forward_int16_n8x_k2048_v2", L::kPanels16},
        {24, 3, "forward_int16_n3_k8x", L::kPlain},             {516, 16, "forward_int16_n8x_k2048_v2", L::kPanels16},
        {512, 16, "forward_int16_n16_k4x", L::kDepthMajor16},   {513, 4, "forward_int16_default_64bit", L::kPlain},
    };
    for (const Case& c : cases) {
        const auto choice = Conv2DGemmInt16Arm::Choose(c.K, c.N);
        EXPECT_STREQ(choice.name, c.name) << "K " << c.K << " N " << c.N;
        EXPECT_EQ(choice.layout, c.layout) << "K " << c.K << " N " << c.N;
    }
}

TEST(GemmFixedChoiceTest, Int8KernelTable) {
    using L = Conv2DGemmInt8Arm::Layout;
    struct Case {
        int K, N;
        const char* name;
        L layout;
    } cases[] = {
        {8, 8, "forward_int8_n8_k8_asm", L::kRow},     {8, 16, "forward_int8_n16_k8_asm", L::kRow},
        {16, 16, "forward_int8_n16_k16_asm", L::kRow}, {24, 8, "forward_int8_k8xn8x", L::kRow},
        {24, 16, "forward_int8_n8x_k24_asm", L::kRow}, {16, 24, "forward_int8_n8x_k16", L::kRow},
        {32, 24, "forward_int8_n8x_k16x", L::kGrouped}, {144, 16, "forward_int8_n8x_k16x", L::kGrouped},
        {144, 12, "forward_int8_n4x_k144", L::kRow},   {8, 24, "forward_int8_n8x_k8", L::kRow},
        {72, 8, "forward_int8_n8x_k72", L::kRow},      {72, 4, "forward_int8_n4x_k72", L::kRow},
        {16, 12, "forward_int8_k16", L::kRow},         {40, 16, "forward_int8_k8xn8x", L::kRow},
        {3, 7, "forward_int8_default", L::kRow},       {3, 8, "forward_int8_default", L::kRow},
        {40, 12, "forward_int8_default", L::kRow},
    };
    for (const Case& c : cases) {
        const auto choice = Conv2DGemmInt8Arm::Choose(c.K, c.N);
        EXPECT_STREQ(choice.name, c.name) << "K " << c.K << " N " << c.N;
        EXPECT_EQ(choice.layout, c.layout) << "K " << c.K << " N " << c.N;
    }
}

TEST(GemmFixedLayoutTest, Int8RegroupingOfSixteenRowsOfThirtyTwo) {
    const int rows = 16, cols = 32;
    std::vector<signed char> src(rows * cols), dst(rows * cols + 16, 99);
    for (int i = 0; i < rows * cols; ++i) src[i] = static_cast<signed char>(i % 251 - 120);
    reshape_weights_bygroup(dst.data(), src.data(), rows, cols, 16);
    // Row 0 cols 0-15, row 1 cols 0-15, ..., row 7, then row 0 cols 16-31, ...
    int at = 0;
    for (int b = 0; b < 2; ++b)
        for (int j = 0; j < 2; ++j)
            for (int r = 0; r < 8; ++r)
                for (int t = 0; t < 16; ++t, ++at)
                    ASSERT_EQ(dst[at], src[(b * 8 + r) * cols + j * 16 + t]) << "byte " << at;
    for (int i = rows * cols; i < rows * cols + 16; ++i) EXPECT_EQ(dst[i], 99);
    std::vector<signed char> small(64, 5);
    reshape_weights_bygroup(small.data(), src.data(), 4, 16, 16);
    EXPECT_EQ(small, std::vector<signed char>(64, 5));
}

TEST(GemmFixedLayoutTest, Int16MixedPanelsForTwentyFourAndTwelve) {
    for (int N : {24, 12, 28}) {
        const int K = 3;
        std::vector<short> src(N * K), dst(N * K + 4, -1);
        for (int i = 0; i < N * K; ++i) src[i] = static_cast<short>(i);
        reshape_weights_bygroup_step4(dst.data(), src.data(), 16, N, K, 1);
        std::vector<short> want;
        int r0 = 0;
        for (int width : {16, 8, 4}) {
            if (N - r0 < width) continue;
            for (int k = 0; k < K; ++k)
                for (int l = 0; l < width; ++l) want.push_back(src[(r0 + l) * K + k]);
            r0 += width;
        }
        ASSERT_EQ(static_cast<int>(want.size()), N * K);
        EXPECT_EQ(std::vector<short>(dst.begin(), dst.begin() + N * K), want) << "N " << N;
        EXPECT_EQ(dst[N * K], -1);
    }
}

// ---- every kernel against the plain loop

enum class Pack { kPlain, kPanels16, kMixed, kGrouped8 };

template <class T>
std::vector<T> PackWeights(const std::vector<int>& w, int K, int N, Pack pack) {
    std::vector<T> out(static_cast<size_t>(N) * K, T(0));
    auto at = [&](int n, int k) { return static_cast<T>(w[static_cast<size_t>(n) * K + k]); };
    switch (pack) {
        case Pack::kPlain:
            for (int n = 0; n < N; ++n)
                for (int k = 0; k < K; ++k) out[static_cast<size_t>(n) * K + k] = at(n, k);
            break;
        case Pack::kPanels16:
            for (int n = 0; n < N; ++n)
                for (int k = 0; k < K; ++k) out[static_cast<size_t>(n / 16) * 16 * K + k * 16 + n % 16] = at(n, k);
            break;
        case Pack::kMixed: {
            size_t pos = 0;
            int n0 = 0;
            while (N - n0 >= 4) {
                const int width = N - n0 >= 16 ? 16 : (N - n0 >= 8 ? 8 : 4);
                for (int k = 0; k < K; ++k)
                    for (int l = 0; l < width; ++l) out[pos++] = at(n0 + l, k);
                n0 += width;
            }
            break;
        }
        case Pack::kGrouped8:
            for (int n = 0; n < N; ++n)
                for (int k = 0; k < K; ++k)
                    out[static_cast<size_t>(n / 8) * 8 * K + (k / 16) * 128 + (n % 8) * 16 + k % 16] = at(n, k);
            break;
    }
    return out;
}

template <class T>
struct KernelCase {
    const char* name;
    void (*fn)(const T*, T*, const T*, const int*, int, int, int, int, int, int, int, int);
    int K, N;
    Pack pack;
    FixedSum rule;
};

// Values with a share of the extremes: the element's limits and the 12-bit
// ones, so products and sums reach their widths.
std::vector<int> Operand(size_t n, int lo, int hi, const std::vector<int>& extremes, std::mt19937& rng) {
    std::uniform_int_distribution<int> d(lo, hi), pick(0, 3), e(0, static_cast<int>(extremes.size()) - 1);
    std::vector<int> v(n);
    for (int& x : v) x = pick(rng) == 0 ? extremes[e(rng)] : d(rng);
    return v;
}

template <class T>
void CheckKernel(const KernelCase<T>& c, int M, int shift, int act, int fa, std::mt19937& rng) {
    const bool int8 = sizeof(T) == 1;
    const std::vector<int> ext = int8 ? std::vector<int>{-128, 127, -128} : std::vector<int>{-32768, 32767, -2047, 2047};
    const int lim = int8 ? 127 : 2047;
    std::vector<int> in = Operand(static_cast<size_t>(M) * c.K, -lim, lim, ext, rng);
    std::vector<int> w = Operand(static_cast<size_t>(c.N) * c.K, -lim, lim, ext, rng);
    if (int8 && M > 0 && c.K >= 2) {
        // (-128) * (-128) pairs next to each other in row 0 and channel 0.
        in[0] = in[1] = -128;
        w[0] = w[1] = -128;
    }
    std::vector<int> bias = Operand(static_cast<size_t>(c.N), -100000, 100000, {INT32_MIN / 2, INT32_MAX / 2}, rng);
    const std::vector<int> want = ReferenceFixedGemm(in, w, bias, M, c.K, c.N, shift, act, fa, c.rule,
                                                     int8 ? -128 : -2047, int8 ? 127 : 2047);
    std::vector<T> tin(in.begin(), in.end());
    const std::vector<T> packed = PackWeights<T>(w, c.K, c.N, c.pack);
    const size_t guard = 64;
    std::vector<T> out(static_cast<size_t>(M) * c.N + guard, T(77));
    c.fn(tin.data(), out.data(), packed.data(), bias.data(), shift, act, M, c.K, c.N, fa - 3, 3, 0);
    for (size_t i = 0; i < want.size(); ++i)
        ASSERT_EQ(int{out[i]}, want[i]) << c.name << " M " << M << " shift " << shift << " act " << act << " fa "
                                        << fa << " element " << i;
    for (size_t i = want.size(); i < out.size(); ++i) ASSERT_EQ(int{out[i]}, 77) << c.name << " wrote past row M-1";
}

template <class T>
void CheckAll(const std::vector<KernelCase<T>>& cases) {
    std::mt19937 rng(47);
    const int shifts[] = {-31, -20, -12, -5, -1, 0, 3, 8};
    const int fas[] = {-5, 0, 4, 10, 20};
    for (const auto& c : cases) {
        int i = 0;
        for (int M : {0, 1, 2, 3, 5, 6, 7, 13, 100}) {
            CheckKernel(c, M, shifts[i % 8], i % 3, fas[i % 5], rng);
            ++i;
        }
        for (int shift = -31; shift <= 8; ++shift)
            for (int act = 0; act < 3; ++act) CheckKernel(c, 3, shift, act, fas[(shift + 40) % 5], rng);
    }
}

class GemmFixedKernelTest : public testing::KernelFormTest {};

TEST_P(GemmFixedKernelTest, Int16KernelsMatchThePlainLoop) {
    const std::vector<KernelCase<short>> cases = {
        {"n16k8_asm", &forward_int16_n16k8_asm, 8, 16, Pack::kPanels16, FixedSum::kSum32},
        {"n16_k4x", &forward_int16_n16_k4x, 16, 16, Pack::kPanels16, FixedSum::kSum32},
        {"n16_k4x", &forward_int16_n16_k4x, 72, 16, Pack::kPanels16, FixedSum::kSum32},
        {"n16x_k4x", &forward_int16_n16x_k4x, 24, 32, Pack::kPanels16, FixedSum::kSum32},
        {"n16x_k4x", &forward_int16_n16x_k4x, 144, 48, Pack::kPanels16, FixedSum::kSum32},
        {"n4x_k4x", &forward_int16_n4x_k4x, 64, 24, Pack::kMixed, FixedSum::kSum32},
        {"n4x_k4x", &forward_int16_n4x_k4x, 72, 12, Pack::kMixed, FixedSum::kSum32},
        {"n4x_k4x", &forward_int16_n4x_k4x, 8, 28, Pack::kMixed, FixedSum::kSum32},
        {"n2_k8x", &forward_int16_n2_k8x, 1024, 2, Pack::kPlain, FixedSum::kSum32},
        {"n3_k8x", &forward_int16_n3_k8x, 24, 3, Pack::kPlain, FixedSum::kSum32},
        {"n4_k8x", &forward_int16_n4_k8x, 64, 4, Pack::kPlain, FixedSum::kSum32},
        {"default", &forward_int16_default, 60, 4, Pack::kPlain, FixedSum::kSum32},
        {"default", &forward_int16_default, 6, 16, Pack::kPlain, FixedSum::kSum32},
        {"n8x_k2048_v2", &forward_int16_n8x_k2048_v2, 1024, 32, Pack::kPanels16, FixedSum::kChunks512},
        {"n8x_k2048_v2", &forward_int16_n8x_k2048_v2, 600, 16, Pack::kPanels16, FixedSum::kChunks512},
        {"n8x_k2048", &forward_int16_n8x_k2048, 1024, 24, Pack::kPlain, FixedSum::kLanes4},
        {"n8x_k2048", &forward_int16_n8x_k2048, 530, 8, Pack::kPlain, FixedSum::kLanes4},
        {"default_64bit", &forward_int16_default_64bit, 1024, 20, Pack::kPlain, FixedSum::kSum64},
    };
    CheckAll(cases);
}

TEST_P(GemmFixedKernelTest, Int8KernelsMatchThePlainLoop) {
    const std::vector<KernelCase<signed char>> cases = {
        {"n8_k8_asm", &forward_int8_n8_k8_asm, 8, 8, Pack::kPlain, FixedSum::kSum32},
        {"n16_k8_asm", &forward_int8_n16_k8_asm, 8, 16, Pack::kPlain, FixedSum::kSum32},
        {"n16_k16_asm", &forward_int8_n16_k16_asm, 16, 16, Pack::kPlain, FixedSum::kSum32},
        {"k8xn8x", &forward_int8_k8xn8x, 24, 8, Pack::kPlain, FixedSum::kSum32},
        {"k8xn8x", &forward_int8_k8xn8x, 40, 16, Pack::kPlain, FixedSum::kSum32},
        {"n8x_k24_asm", &forward_int8_n8x_k24_asm, 24, 16, Pack::kPlain, FixedSum::kSum32},
        {"n8x_k16", &forward_int8_n8x_k16, 16, 24, Pack::kPlain, FixedSum::kSum32},
        {"n8x_k16x", &forward_int8_n8x_k16x, 32, 24, Pack::kGrouped8, FixedSum::kSum32},
        {"n8x_k16x", &forward_int8_n8x_k16x, 144, 16, Pack::kGrouped8, FixedSum::kSum32},
        {"n8x_k8", &forward_int8_n8x_k8, 8, 24, Pack::kPlain, FixedSum::kSum32},
        {"n8x_k72", &forward_int8_n8x_k72, 72, 8, Pack::kPlain, FixedSum::kSum32},
        {"n4x_k144", &forward_int8_n4x_k144, 144, 12, Pack::kPlain, FixedSum::kSum32},
        {"k16", &forward_int8_k16, 16, 12, Pack::kPlain, FixedSum::kSum32},
        {"n4x_k72", &forward_int8_n4x_k72, 72, 4, Pack::kPlain, FixedSum::kSum32},
        {"default", &forward_int8_default, 3, 5, Pack::kPlain, FixedSum::kSum32},
        {"default", &forward_int8_default, 40, 12, Pack::kPlain, FixedSum::kSum32},
    };
    CheckAll(cases);
}

TEST_P(GemmFixedKernelTest, RequantisationOfTheKernelContract) {
    // One output whose sum is the bias: a zero input row.
    auto one16 = [](int acc, int shift, int act, int fa) {
        const short in[8] = {}, w[8 * 16] = {};
        int bias[16];
        for (int& b : bias) b = acc;
        short out[16];
        forward_int16_n16k8_asm(in, out, w, bias, shift, act, 1, 8, 16, fa, 0, 0);
        return int{out[5]};
    };
    EXPECT_EQ(one16(1536, -10, 0, 20), 2);
    EXPECT_EQ(one16(-1536, -10, 0, 20), -1);
    EXPECT_EQ(one16(3000000, -10, 0, 20), 2047);
    EXPECT_EQ(one16(-3000000, -10, 0, 20), -2047);
    EXPECT_EQ(one16(-3000000, -10, 1, 20), 0);
    EXPECT_EQ(one16(0, 0, 2, 10), 512);
    EXPECT_EQ(one16(4096, 0, 2, 10), 1024);
    EXPECT_EQ(one16(100000, 0, 2, 10), 1024);
    EXPECT_EQ(one16(-4096, 0, 2, 10), 0);
    auto one8 = [](int acc, int shift, int act, int fa) {
        const signed char in[16] = {}, w[16 * 12] = {};
        int bias[12];
        for (int& b : bias) b = acc;
        signed char out[12];
        forward_int8_k16(in, out, w, bias, shift, act, 1, 16, 12, fa, 0, 0);
        return int{out[11]};
    };
    EXPECT_EQ(one8(3, -1, 0, 0), 2);
    EXPECT_EQ(one8(-3, -1, 0, 0), -1);
    EXPECT_EQ(one8(6, -2, 0, 0), 2);
    EXPECT_EQ(one8(-6, -2, 0, 0), -1);
    EXPECT_EQ(one8(1000, 0, 0, 0), 127);
    EXPECT_EQ(one8(-1000, 0, 0, 0), -128);
    EXPECT_EQ(one8(-1000, 0, 1, 0), 0);
    EXPECT_EQ(one8(64, 3, 2, 4), 127);
    EXPECT_EQ(one8(-64, 3, 2, 4), 0);
    EXPECT_EQ(one8(0, 3, 2, 4), 64);
}

// The pair product on widths around its tiles (eight and sixteen channels,
// four rows, depth pairs): odd depths and channel counts, rows left over,
// every shift from -40 to 8 with each activation, and sums driven to the
// 32-bit wrap by large biases.
TEST_P(GemmFixedKernelTest, Int8PairProductMatchesThePlainLoop) {
    std::mt19937 rng(61);
    const std::vector<int> ext = {-128, 127, -128};
    struct Shape {
        int K, N;
    };
    const Shape shapes[] = {{1, 1},  {2, 8},   {3, 5},   {7, 16},  {8, 17},  {15, 24}, {16, 9},
                            {17, 33}, {24, 144}, {33, 40}, {64, 64}, {144, 20}, {301, 31}, {2048, 16}};
    const int shifts[] = {-40, -31, -20, -12, -7, -1, 0, 3, 8};
    int i = 0;
    for (const Shape& s : shapes) {
        std::vector<int> w = Operand(static_cast<size_t>(s.N) * s.K, -127, 127, ext, rng);
        std::vector<signed char> rows(w.begin(), w.end());
        std::vector<short> packed(int8_pair_pack_size(s.K, s.N));
        for (int M : {0, 1, 3, 4, 5, 9, 30}) {
            for (int t = 0; t < 3; ++t, ++i) {
                const int shift = shifts[i % 9], act = i % 3, fa = (i % 5) * 3 - 3;
                std::vector<int> in = Operand(static_cast<size_t>(M) * s.K, -127, 127, ext, rng);
                if (M > 0 && s.K >= 2) {
                    in[0] = in[1] = -128;
                    w[0] = w[1] = -128;
                }
                rows.assign(w.begin(), w.end());
                int8_pair_pack(packed.data(), rows.data(), s.K, s.N);
                const std::vector<int> bias = Operand(static_cast<size_t>(s.N), -100000, 100000,
                                                      {INT32_MIN + 5, INT32_MAX - 5, INT32_MIN / 2}, rng);
                const std::vector<int> want = ReferenceFixedGemm(in, w, bias, M, s.K, s.N, shift, act, fa,
                                                                 FixedSum::kSum32, -128, 127);
                std::vector<signed char> tin(in.begin(), in.end());
                std::vector<signed char> out(static_cast<size_t>(M) * s.N + 64, 77);
                forward_int8_pairs(tin.data(), out.data(), packed.data(), bias.data(), shift, act, M, s.K, s.N, fa);
                for (size_t e = 0; e < want.size(); ++e)
                    ASSERT_EQ(int{out[e]}, want[e]) << "K " << s.K << " N " << s.N << " M " << M << " shift "
                                                    << shift << " act " << act << " element " << e;
                for (size_t e = want.size(); e < out.size(); ++e) ASSERT_EQ(int{out[e]}, 77) << "wrote past the end";
            }
        }
    }
}

TEST(GemmFixedLayoutTest, Int8PairPackingInterleavesDepthPairsPerEightChannels) {
    // 3 channels of depth 3: one panel, two pairs, zeros past the matrix.
    const signed char w[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_EQ(int8_pair_pack_size(3, 3), 32u);
    std::vector<short> packed(32, -1);
    int8_pair_pack(packed.data(), w, 3, 3);
    const std::vector<short> want = {1, 2, 4, 5, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                     3, 0, 6, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(packed, want);
}

CALV_KERNEL_FORMS(GemmFixedKernelTest);

}  // namespace
}  // namespace brevalto
