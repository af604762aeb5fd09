#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "inference/core/Net.h"
#include "inference/core/tests/KernelForms.h"
#include "inference/cpu/conv/DepthwiseFixedKernels.h"
#include "inference/cpu/conv/tests/SpatialConvSupport.h"
#include "inference/testing/References.h"

namespace brevalto {
namespace {

using testing::ReferenceConvShape;

// One depthwise geometry: input h x w x C, square kernel k, stride s, the
// same padding p on every side, dilation d.
struct Case {
    const char* kernel;
    int h, w, C, k, s, p, d = 1;
};

ReferenceConvShape ShapeOf(const Case& c, int relu) {
    return {1, c.h, c.w, c.C, c.C, c.k, c.k, c.s, c.s, c.p, c.p, c.p, c.p, c.d, c.d, c.C, relu};
}

DepthwiseGeometry GeometryOf(const Case& c, int relu, int shift) {
    const int oh = testing::OutSize(c.h, c.p, c.p, c.k, c.d, c.s), ow = testing::OutSize(c.w, c.p, c.p, c.k, c.d, c.s);
    return {c.h, c.w, oh, ow, c.C, c.k, c.k, c.s, c.s, c.p, c.p, c.d, c.d, relu, shift};
}

// Operands: input, weights [channel][tap] as the reference reads them, bias.
struct Operands {
    std::vector<int> input, weights, bias;
};

template <class T>
Operands RandomOperands(const Case& c, unsigned seed, bool extremes) {
    const int lim = sizeof(T) == 1 ? 127 : 2047;
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(sizeof(T) == 1 ? -128 : -lim, lim), b(-60000, 60000);
    Operands o;
    o.input.resize(static_cast<size_t>(c.h) * c.w * c.C);
    o.weights.resize(static_cast<size_t>(c.k) * c.k * c.C);
    o.bias.resize(c.C);
    for (int& v : o.input) v = extremes && rng() % 2 ? -lim - (sizeof(T) == 1) : d(rng);
    for (int& v : o.weights) v = extremes && rng() % 2 ? -lim - (sizeof(T) == 1) : d(rng);
    for (int& v : o.bias) v = b(rng);
    return o;
}

// The weights [tap][channel] the kernels read (packed for the v3 kernel).
template <class T>
std::vector<T> KernelWeights(const Case& c, const Operands& o) {
    const int taps = c.k * c.k;
    std::vector<T> stored(static_cast<size_t>(taps) * c.C);
    for (int ch = 0; ch < c.C; ++ch)
        for (int t = 0; t < taps; ++t) stored[static_cast<size_t>(t) * c.C + ch] = static_cast<T>(o.weights[ch * taps + t]);
    if (std::string(c.kernel) != "forward_int16_neon_8x_v3") return stored;
    std::vector<T> packed(static_cast<size_t>(depthwise_int16_packed_size(c.C)));
    depthwise_int16_pack_v3(reinterpret_cast<const short*>(stored.data()), c.C, reinterpret_cast<short*>(packed.data()));
    return packed;
}

template <class T>
std::vector<int> RunKernel(const Case& c, const Operands& o, int relu, int shift, int threads) {
    const DepthwiseGeometry g = GeometryOf(c, relu, shift);
    std::vector<T> in(o.input.begin(), o.input.end()), out(static_cast<size_t>(g.out_h) * g.out_w * c.C, 99);
    const std::vector<T> w = KernelWeights<T>(c, o);
    Net net;
    net.setThreads(threads);
    if (std::string(c.kernel) == "regions") {
        if constexpr (sizeof(T) == 2)
            depthwise_int16_regions(g, in.data(), out.data(), w.data(), o.bias.data());
        else
            depthwise_int8_regions(g, in.data(), out.data(), w.data(), o.bias.data());
    } else if constexpr (sizeof(T) == 2) {
        const auto k = depthwise_int16_kernel(c.kernel);
        EXPECT_TRUE(k) << c.kernel;
        if (k) k(g, in.data(), out.data(), w.data(), o.bias.data(), &net);
    } else {
        const auto k = depthwise_int8_kernel(c.kernel);
        EXPECT_TRUE(k) << c.kernel;
        if (k) k(g, in.data(), out.data(), w.data(), o.bias.data(), &net);
    }
    return std::vector<int>(out.begin(), out.end());
}

template <class T>
std::vector<int> Reference(const Case& c, const Operands& o, int relu, int shift) {
    const int lo = sizeof(T) == 1 ? -128 : -2047, hi = sizeof(T) == 1 ? 127 : 2047;
    return testing::ReferenceFixedConv2D(ShapeOf(c, relu), o.input, o.weights, o.bias, shift, relu, 0, lo, hi);
}

// Each named kernel on the geometries its rule gives it, on the edges of
// those (one interior row or none, odd sizes at stride 2, 2x2 inputs), and
// on geometries it is never given, where it must still be exact.
const Case kInt16Cases[] = {
    {"forward_int16_neon_8x_v3", 9, 7, 8, 3, 1, 1},     {"forward_int16_neon_8x_v3", 2, 2, 16, 3, 1, 1},
    {"forward_int16_neon_8x_v3", 3, 11, 24, 3, 1, 1},   {"forward_int16_neon_8x_v3", 40, 40, 8, 3, 1, 1},
    {"forward_int16_neon_8x_v3", 5, 6, 12, 3, 1, 1},    {"forward_int16_neon_8x_v2", 9, 8, 32, 3, 2, 1},
    {"forward_int16_neon_8x_v2", 8, 7, 8, 3, 2, 1},     {"forward_int16_neon_8x_v2", 2, 3, 16, 3, 2, 1},
    {"forward_int16_neon_8x_v2", 48, 48, 8, 3, 2, 1},   {"forward_int16_neon_8x_pad0", 7, 6, 16, 3, 1, 0},
    {"forward_int16_neon_8x_pad0", 7, 9, 8, 3, 2, 0},   {"forward_int16_neon_8x_k7p0", 9, 10, 8, 7, 1, 0},
    {"forward_int16_neon_8x_k7p0", 11, 9, 16, 7, 3, 0}, {"forward_int16_neon_8x_k4p0", 9, 8, 8, 4, 2, 0},
    {"forward_int16_neon_8x_k4p0", 4, 4, 8, 4, 1, 0},   {"forward_int16_c4x_overflow", 7, 8, 12, 3, 1, 1},
    {"forward_int16_c4x_overflow", 9, 9, 48, 5, 1, 2},  {"forward_int16_c4x_overflow", 8, 6, 12, 5, 1, 2},
    {"forward_int16_c4x_overflow", 6, 6, 16, 3, 1, 2},  {"forward_int16_c4x_overflow", 13, 17, 20, 3, 2, 1},
    {"forward_int16_c4x_overflow", 40, 40, 4, 3, 1, 1}, {"forward_int16_c4x_overflow", 3, 3, 4, 5, 1, 2},
    {"forward_int16_c4x_overflow", 12, 21, 8, 5, 3, 2}, {"forward_int16_c", 6, 7, 6, 3, 1, 1},
    {"forward_int16_c", 1, 1, 8, 3, 1, 1},
    // The region kernel, dilated: interior, bands and corners; bands that
    // overlap on inputs below twice the dilation; a 5x5 kernel of 25 taps.
    {"regions", 9, 10, 16, 3, 1, 2, 2},                 {"regions", 12, 11, 8, 3, 1, 4, 4},
    {"regions", 8, 8, 8, 3, 2, 2, 2},                   {"regions", 5, 3, 8, 3, 1, 4, 4},
    {"regions", 11, 12, 8, 5, 1, 4, 2},                 {"regions", 7, 9, 12, 3, 1, 2, 2},
};

const Case kInt8Cases[] = {
    {"forward_int8_neon_16x", 8, 6, 16, 3, 1, 1},       {"forward_int8_neon_16x", 8, 6, 32, 3, 2, 1},
    {"forward_int8_neon_16x", 7, 9, 16, 3, 2, 1},       {"forward_int8_neon_16x", 2, 2, 16, 3, 1, 1},
    {"forward_int8_neon_c8", 5, 7, 8, 3, 1, 1},         {"forward_int8_neon_c8", 6, 8, 8, 3, 1, 1},
    {"forward_int8_neon_c8", 2, 2, 8, 3, 1, 1},         {"forward_int8_neon_c8", 3, 4, 8, 3, 1, 1},
    {"forward_int8_neon_c8x_p1", 6, 6, 24, 3, 1, 1},    {"forward_int8_neon_c8x_p1", 7, 5, 8, 3, 2, 1},
    {"forward_int8_neon_16x_no_pad", 6, 8, 32, 3, 1, 0}, {"forward_int8_neon_16x_no_pad", 8, 8, 16, 3, 2, 0},
    {"forward_int8_neon_c8x_p0", 6, 8, 24, 3, 2, 0},    {"forward_int8_neon_c8x_p0", 3, 3, 8, 3, 1, 0},
    {"forward_int8_c4x", 9, 9, 48, 5, 1, 2},            {"forward_int8_c4x", 35, 37, 8, 5, 1, 1},
    {"forward_int8_c4x", 36, 36, 8, 5, 1, 1},           {"forward_int8_c4x", 11, 13, 24, 5, 2, 2},
    {"forward_int8_c4x", 4, 4, 8, 5, 1, 2},             {"forward_int8_c4x", 10, 9, 16, 5, 3, 1},
    {"forward_int8_16times", 7, 6, 32, 3, 2, 1},        {"forward_int8_16times", 6, 6, 16, 3, 1, 2},
    {"forward_int8_16times", 9, 11, 16, 4, 1, 1},       {"forward_int8_c", 7, 7, 24, 3, 2, 1},
    {"forward_int8_c", 1, 1, 16, 3, 1, 1},
    {"regions", 9, 10, 24, 3, 1, 4, 4},                 {"regions", 8, 8, 32, 3, 2, 2, 2},
    {"regions", 3, 4, 16, 3, 1, 2, 2},                  {"regions", 11, 12, 8, 5, 1, 4, 2},
    // Channel counts that leave a remainder past the blocks of 16 and 8 (the
    // taps in pairs serve whole blocks only), odd widths, an even tap count.
    {"forward_int8_neon_16x", 7, 9, 19, 3, 1, 1},       {"forward_int8_c4x", 9, 11, 13, 5, 1, 2},
    {"forward_int8_16times", 6, 7, 21, 4, 1, 1},        {"regions", 9, 7, 27, 3, 2, 2, 2},
    {"forward_int8_neon_c8x_p1", 5, 11, 7, 3, 1, 1},
};

std::string Text(const Case& c) {
    return std::string(c.kernel) + " " + std::to_string(c.h) + "x" + std::to_string(c.w) + "x" +
           std::to_string(c.C) + " k" + std::to_string(c.k) + " s" + std::to_string(c.s) + " p" + std::to_string(c.p) +
           " d" + std::to_string(c.d);
}

class DepthwiseFixedKernelTest : public testing::KernelFormTest {};

template <class T, size_t N>
void ExpectKernelsMatchTheReference(const Case (&cases)[N]) {
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c));
        for (bool extremes : {false, true}) {
            const Operands o = RandomOperands<T>(c, static_cast<unsigned>(c.h * 31 + c.C + extremes), extremes);
            // Right shifts that round (one past the width of the sums), no
            // shift, and a left shift that saturates.
            for (int shift : {-1, -3, -4, -9, -33, 0, 2})
                for (int relu : {0, 1}) {
                    SCOPED_TRACE("shift " + std::to_string(shift) + " relu " + std::to_string(relu));
                    const std::vector<int> want = Reference<T>(c, o, relu, shift);
                    EXPECT_EQ(RunKernel<T>(c, o, relu, shift, 1), want);
                    if (shift == -4) {
                        EXPECT_EQ(RunKernel<T>(c, o, relu, shift, 4), want);
                    }
                }
        }
    }
}

TEST_P(DepthwiseFixedKernelTest, Int16KernelsMatchThePlainLoop) { ExpectKernelsMatchTheReference<short>(kInt16Cases); }

TEST_P(DepthwiseFixedKernelTest, Int8KernelsMatchThePlainLoop) {
    ExpectKernelsMatchTheReference<signed char>(kInt8Cases);
}

// The line routines write exactly the columns they are given, each exact.
TEST_P(DepthwiseFixedKernelTest, LineRoutinesWriteOnlyTheirColumns) {
    const struct {
        Case c;
        int row, x0, x1;
    } lines[] = {{{"", 9, 9, 12, 5, 1, 2}, 0, 0, 9},
                 {{"", 9, 9, 12, 5, 1, 2}, 4, 2, 7},
                 {{"", 9, 9, 24, 5, 1, 2}, 8, 6, 9},
                 {{"", 7, 11, 16, 3, 2, 1}, 3, 1, 2}};
    for (const auto& l : lines) {
        SCOPED_TRACE(Text(l.c) + " row " + std::to_string(l.row));
        for (int relu : {0, 1}) {
            const DepthwiseGeometry g = GeometryOf(l.c, relu, -3);
            const size_t out_size = static_cast<size_t>(g.out_h) * g.out_w * l.c.C;
            const auto check = [&](const std::vector<int>& got, const std::vector<int>& want) {
                for (int y = 0; y < g.out_h; ++y)
                    for (int x = 0; x < g.out_w; ++x)
                        for (int ch = 0; ch < l.c.C; ++ch) {
                            const size_t i = (static_cast<size_t>(y) * g.out_w + x) * l.c.C + ch;
                            const bool inside = y == l.row && x >= l.x0 && x < l.x1;
                            ASSERT_EQ(got[i], inside ? want[i] : 99) << y << "," << x << "," << ch;
                        }
            };
            const Operands o16 = RandomOperands<short>(l.c, 5, false);
            std::vector<short> in16(o16.input.begin(), o16.input.end()), out16(out_size, 99);
            const std::vector<short> w16 = KernelWeights<short>(l.c, o16);
            forward_int16_line(g, in16.data(), out16.data(), w16.data(), o16.bias.data(), l.row, l.x0, l.x1);
            check(std::vector<int>(out16.begin(), out16.end()), Reference<short>(l.c, o16, relu, -3));
            if (l.c.C % 8) continue;
            const Operands o8 = RandomOperands<signed char>(l.c, 6, true);
            std::vector<signed char> in8(o8.input.begin(), o8.input.end()), out8(out_size, 99);
            const std::vector<signed char> w8 = KernelWeights<signed char>(l.c, o8);
            forward_int8_line(g, in8.data(), out8.data(), w8.data(), o8.bias.data(), l.row, l.x0, l.x1);
            check(std::vector<int>(out8.begin(), out8.end()), Reference<signed char>(l.c, o8, relu, -3));
        }
    }
}

// A single centre tap of weight 1 passes r = input + bias straight to the
// requantisation: the rounding of each shift, and saturation.
TEST_P(DepthwiseFixedKernelTest, ShiftsRoundHalvesUpAndSaturate) {
    const struct {
        int shift, r, want16, want8;
    } rows[] = {{-1, 5, 3, 3},        {-1, -5, -2, -2},        {-3, 20, 3, 3},     {-3, -20, -2, -2},
                {2, 3, 12, 12},       {0, 7, 7, 7},            {0, 300, 300, 127}, {0, -300, -300, -128},
                {0, 5000, 2047, 127}, {0, -5000, -2047, -128}, {2, 600, 2047, 127}};
    const Case c16{"forward_int16_neon_8x_v3", 3, 3, 8, 3, 1, 1}, c8{"forward_int8_neon_c8", 3, 3, 8, 3, 1, 1};
    for (const auto& r : rows) {
        SCOPED_TRACE("shift " + std::to_string(r.shift) + " r " + std::to_string(r.r));
        for (int relu : {0, 1}) {
            Operands o{std::vector<int>(72, 0), std::vector<int>(72, 0), std::vector<int>(8, 0)};
            for (int ch = 0; ch < 8; ++ch) {
                o.weights[ch * 9 + 4] = 1;
                o.input[4 * 8 + ch] = r.r / 2;  // centre pixel; the bias carries the rest
                o.bias[ch] = r.r - r.r / 2;
            }
            const auto got16 = RunKernel<short>(c16, o, relu, r.shift, 1);
            EXPECT_EQ(got16[4 * 8], relu && r.want16 < 0 ? 0 : r.want16);
            EXPECT_EQ(got16, Reference<short>(c16, o, relu, r.shift));
            // int8 inputs hold at most 127: the bias carries the whole sum.
            for (int ch = 0; ch < 8; ++ch) o.input[4 * 8 + ch] = 0, o.bias[ch] = r.r;
            const auto got8 = RunKernel<signed char>(c8, o, relu, r.shift, 1);
            EXPECT_EQ(got8[4 * 8], relu && r.want8 < 0 ? 0 : r.want8);
            EXPECT_EQ(got8, Reference<signed char>(c8, o, relu, r.shift));
        }
    }
}

// The threaded kernels hand their rows to the workers exactly from their
// plane threshold: 8192 output values for int16 v3 / v2 and int8 c4x, 4096
// for c4x_overflow; the others never do.
TEST_P(DepthwiseFixedKernelTest, WorkersFromThePlaneThreshold) {
    const struct {
        Case c;
        bool int8;
        int dispatches;
    } cases[] = {
        {{"forward_int8_c4x", 33, 35, 8, 5, 1, 1}, true, 0},            // 31 x 33 x 8 = 8184
        {{"forward_int8_c4x", 34, 34, 8, 5, 1, 1}, true, 1},            // 32 x 32 x 8 = 8192
        {{"forward_int16_neon_8x_v3", 31, 33, 8, 3, 1, 1}, false, 0},   // 8184
        {{"forward_int16_neon_8x_v3", 32, 32, 8, 3, 1, 1}, false, 1},   // 8192
        {{"forward_int16_neon_8x_v2", 64, 64, 8, 3, 2, 1}, false, 1},   // 32 x 32 x 8
        {{"forward_int16_c4x_overflow", 31, 16, 8, 3, 1, 1}, false, 0}, // 3968
        {{"forward_int16_c4x_overflow", 32, 16, 8, 3, 1, 1}, false, 1}, // 4096
        {{"forward_int16_neon_8x_pad0", 66, 66, 8, 3, 1, 0}, false, 0},
        {{"forward_int8_neon_16x", 64, 64, 16, 3, 1, 1}, true, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(Text(k.c));
        const uint64_t before = depthwise_worker_dispatches();
        if (k.int8) {
            const Operands o = RandomOperands<signed char>(k.c, 4, false);
            EXPECT_EQ(RunKernel<signed char>(k.c, o, 0, -4, 4), Reference<signed char>(k.c, o, 0, -4));
        } else {
            const Operands o = RandomOperands<short>(k.c, 4, false);
            EXPECT_EQ(RunKernel<short>(k.c, o, 0, -4, 4), Reference<short>(k.c, o, 0, -4));
        }
        EXPECT_EQ(depthwise_worker_dispatches() - before, static_cast<uint64_t>(k.dispatches));
    }
}

CALV_KERNEL_FORMS(DepthwiseFixedKernelTest);

// The packed order of the v3 kernel: per block of eight channels the nine
// taps column by column, each column top to bottom; a partial block is
// padded with zeros.
TEST(DepthwiseFixedPackingTest, TapsGoColumnByColumn) {
    const int C = 12;
    std::vector<short> stored(9 * C);
    for (int t = 0; t < 9; ++t)
        for (int c = 0; c < C; ++c) stored[t * C + c] = static_cast<short>(100 * t + c);
    ASSERT_EQ(depthwise_int16_packed_size(C), 144);
    std::vector<short> packed(144, -1);
    depthwise_int16_pack_v3(stored.data(), C, packed.data());
    const int order[9][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}};
    for (int b = 0; b < 2; ++b)
        for (int g = 0; g < 9; ++g)
            for (int j = 0; j < 8; ++j) {
                const int c = 8 * b + j, ky = order[g][0], kx = order[g][1];
                EXPECT_EQ(packed[72 * b + 8 * g + j], c < C ? 100 * (ky * 3 + kx) + c : 0) << b << " " << g << " " << j;
            }
}

TEST(DepthwiseFixedPackingTest, EveryChosenNameHasAKernel) {
    for (const char* n : {"forward_int16_neon_8x_v3", "forward_int16_neon_8x_v2", "forward_int16_neon_8x_pad0",
                          "forward_int16_neon_8x_k7p0", "forward_int16_neon_8x_k4p0", "forward_int16_c4x_overflow",
                          "forward_int16_c"})
        EXPECT_TRUE(depthwise_int16_kernel(n)) << n;
    for (const char* n : {"forward_int8_neon_16x", "forward_int8_neon_c8", "forward_int8_neon_c8x_p1",
                          "forward_int8_neon_16x_no_pad", "forward_int8_neon_c8x_p0", "forward_int8_c4x",
                          "forward_int8_16times", "forward_int8_c"})
        EXPECT_TRUE(depthwise_int8_kernel(n)) << n;
    EXPECT_FALSE(depthwise_int16_kernel("forward_int8_c"));
    EXPECT_FALSE(depthwise_int8_kernel(nullptr));
}

}  // namespace
}  // namespace brevalto
