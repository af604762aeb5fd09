#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "inference/core/Net.h"
#include "inference/core/tests/KernelForms.h"
#include "inference/cpu/conv/GemmDriver.h"
#include "inference/cpu/conv/GemmFloatKernels.h"
#include "inference/cpu/conv/tests/GemmTestSupport.h"
#include "inference/testing/References.h"

namespace brevalto {
namespace {

using testing::ExpectNearReference;
using testing::RandomValues;

using KernelFn = void (*)(const float*, float*, const float*, const float*, int, int, int, int, int, int, int, int);

struct KernelKind {
    const char* name;
    KernelFn fn;
    int block;  // 0: plain layout; -1: the 3 x 8 layout; -16: padded panels of 16
};

const KernelKind kKinds[] = {{"n16", &forward_float_n16x_k4x, 16},
                             {"n8", &forward_float_n8x_k4x, 8},
                             {"n4", &forward_float_n4x_k4x, 4},
                             {"default", &forward_float_default, 0},
                             {"k3n8", &forward_float_k3n8, -1},
                             {"n16 padded", &forward_float_n16x_padded, -16}};

std::vector<float> Pack(const KernelKind& kind, const std::vector<float>& w_nk, int K, int N) {
    if (kind.block > 0) {
        std::vector<float> packed(static_cast<size_t>(PanelPackedSize(K, N, kind.block)) + 1);
        PackPanelsFromNK(w_nk.data(), K, N, kind.block, packed.data());
        packed.resize(packed.size() - 1);
        return packed;
    }
    if (kind.block == 0) return w_nk;
    if (kind.block == -16) {
        std::vector<float> packed(static_cast<size_t>(PaddedPanelSize(K, N)));
        PackPaddedPanelsFromNK(w_nk.data(), K, N, packed.data());
        return packed;
    }
    std::vector<float> t(24);
    for (int n = 0; n < 8; ++n)
        for (int k = 0; k < 3; ++k) t[k * 8 + n] = w_nk[n * 3 + k];
    return t;
}

// Operands in exact-size vectors (the sanitizer build sees any read past
// them); the output framed by sentinels.  Returns the output values.
std::vector<float> RunKernel(const KernelKind& kind, int M, int K, int N, int relu, unsigned seed,
                             const std::vector<float>** a_out = nullptr) {
    static std::vector<float> a;
    a = RandomValues(static_cast<size_t>(M) * K, seed);
    const std::vector<float> w = RandomValues(static_cast<size_t>(N) * K, seed + 1);
    const std::vector<float> bias = RandomValues(static_cast<size_t>(N), seed + 2);
    const std::vector<float> packed = Pack(kind, w, K, N);
    std::vector<float> out(static_cast<size_t>(M) * N + 16, 12345.0f);
    kind.fn(a.data(), out.data() + 8, packed.data(), bias.data(), 0, relu, M, K, N, 0, 0, 0);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(out[i], 12345.0f) << "written before the output";
        EXPECT_EQ(out[out.size() - 1 - i], 12345.0f) << "written past the output";
    }
    std::vector<double> mag;
    const std::vector<double> ref = testing::ReferenceGemm(a, w, bias, M, K, N, relu, &mag);
    ExpectNearReference(out.data() + 8, ref, mag, K);
    if (a_out) *a_out = &a;
    return std::vector<float>(out.begin() + 8, out.end() - 8);
}

class GemmFloatKernelTest : public testing::KernelFormTest {};

struct Shape {
    int M, K, N;
};

// Sweeps M, K and N around each kernel's tiles, every relu code.
TEST_P(GemmFloatKernelTest, EveryKernelMatchesTheReference) {
    std::vector<Shape> shapes;
    for (int M : {1, 5, 6, 7, 13, 255, 256}) shapes.push_back({M, 64, 48});
    for (int K : {0, 1, 3, 4, 6, 32, 64, 256, 512}) shapes.push_back({13, K, 48});
    for (int N : {1, 2, 3, 5, 7, 8, 12, 16, 24, 32, 48, 256}) shapes.push_back({7, 32, N});
    shapes.push_back({256, 512, 256});
    for (const KernelKind& kind : kKinds) {
        int index = 0;
        for (Shape s : shapes) {
            if (kind.block == -1) s = {s.M, 3, 8};
            if (kind.block > 0 && s.N % kind.block != 0) continue;
            if ((kind.block == 0 || kind.block == -1) && s.M * int64_t{s.K} * s.N > 4 << 20)
                continue;  // the portable plain form is slow
            const int relu = index++ % 3;
            SCOPED_TRACE(std::string(kind.name) + " M " + std::to_string(s.M) + " K " + std::to_string(s.K) + " N " +
                         std::to_string(s.N) + " relu " + std::to_string(relu));
            RunKernel(kind, s.M, s.K, s.N, relu, 100u + index);
            if (HasFatalFailure()) return;
        }
    }
}

TEST_P(GemmFloatKernelTest, DepthZeroGivesTheBiasClampedByTheActivation) {
    const std::vector<float> bias = {-1.5f, 2.0f, -0.0f, 3.0f};
    const std::vector<float> a(1), w(64);  // never read
    for (const KernelKind& kind : {kKinds[0], kKinds[1], kKinds[2], kKinds[3], kKinds[5]}) {
        std::vector<float> b = bias;
        b.resize(16, -7.0f);
        for (int relu : {0, 1}) {
            std::vector<float> out(16 * 3, 9.0f);
            kind.fn(a.data(), out.data(), w.data(), b.data(), 0, relu, 3, 0, 16, 0, 0, 0);
            for (int m = 0; m < 3; ++m)
                for (int n = 0; n < 16; ++n) {
                    const float e = relu ? std::max(b[n], 0.0f) : b[n];
                    EXPECT_EQ(out[m * 16 + n], e) << kind.name << " " << m << " " << n;
                }
        }
    }
}

// Tiles and single rows compute each row alike: a row alone gives the bits
// it has inside a larger image.
TEST_P(GemmFloatKernelTest, RowsAloneEqualRowsOfTiles) {
    for (const KernelKind& kind : kKinds) {
        const int K = kind.block == -1 ? 3 : 32, N = kind.block == -1 ? 8 : 80, M = 13;
        const std::vector<float> a = RandomValues(static_cast<size_t>(M) * K, 7);
        const std::vector<float> w = RandomValues(static_cast<size_t>(N) * K, 8);
        const std::vector<float> bias = RandomValues(N, 9);
        const std::vector<float> packed = Pack(kind, w, K, N);
        std::vector<float> whole(static_cast<size_t>(M) * N), row(N);
        kind.fn(a.data(), whole.data(), packed.data(), bias.data(), 0, 1, M, K, N, 0, 0, 0);
        for (int m = 0; m < M; ++m) {
            kind.fn(a.data() + m * K, row.data(), packed.data(), bias.data(), 0, 1, 1, K, N, 0, 0, 0);
            EXPECT_EQ(0, std::memcmp(row.data(), whole.data() + m * N, N * sizeof(float))) << kind.name << " row " << m;
        }
    }
}

CALV_KERNEL_FORMS(GemmFloatKernelTest);

TEST(GemmFloatKernelFormsTest, PortableAndVectorFormsGiveTheSameBits) {
    if (!CpuHasAvx2Fma()) GTEST_SKIP() << "no AVX2/FMA";
    for (const KernelKind& kind : kKinds) {
        // Single rows run several panels side by side: 1 x 1000 has groups of
        // panels and a remainder, 7 x 80 one row past its tile.
        for (Shape s : {Shape{13, 64, 48}, Shape{7, 6, 16}, Shape{256, 256, 32}, Shape{13, 37, 42}, Shape{5, 9, 3},
                        Shape{1, 100, 1000}, Shape{7, 33, 80}}) {
            if (kind.block == -1) s = {s.M, 3, 8};
            if (kind.block > 0 && s.N % kind.block != 0) continue;
            std::vector<float> portable, vector;
            ForcePortableKernels(true);
            portable = RunKernel(kind, s.M, s.K, s.N, 1, 55);
            ForcePortableKernels(false);
            vector = RunKernel(kind, s.M, s.K, s.N, 1, 55);
            EXPECT_EQ(0, std::memcmp(portable.data(), vector.data(), portable.size() * sizeof(float))) << kind.name;
        }
    }
}

TEST(GemmFloatPackingTest, PanelsOfTheLayoutTable) {
    // W[n][k] = 1000 n + k; K = 6 pads each panel to 8 rows of zeros.
    const int K = 6, N = 32;
    std::vector<float> w_nk(N * K), b_kn(K * N);
    for (int n = 0; n < N; ++n)
        for (int k = 0; k < K; ++k) w_nk[n * K + k] = b_kn[k * N + n] = 1000.0f * n + k;
    for (int block : {16, 8, 4}) {
        ASSERT_EQ(PanelPackedSize(K, N, block), N / block * 8 * block);
        std::vector<float> from_nk(PanelPackedSize(K, N, block)), from_kn(from_nk.size());
        PackPanelsFromNK(w_nk.data(), K, N, block, from_nk.data());
        PackPanelsFromKN(b_kn.data(), K, N, block, from_kn.data());
        EXPECT_EQ(from_nk, from_kn);
        for (int n = 0; n < N; ++n)
            for (int k = 0; k < 8; ++k)
                EXPECT_EQ(from_nk[(n / block * 8 + k) * block + n % block], k < K ? 1000.0f * n + k : 0.0f)
                    << block << " " << n << " " << k;
    }
    EXPECT_EQ(PanelPackedSize(4, 12, 16), 0);  // no whole panel
}

// ---- The driver -------------------------------------------------------------

struct Calls {
    std::mutex lock;
    std::vector<std::pair<int, int>> ranges;  // (first row, rows) per call
};

GemmKernel<float, float> CountingKernel(Calls& calls, const float* in0, int K) {
    return [&calls, in0, K](const float* in, float*, const float*, const float*, int, int, int M, int, int, int, int,
                            int) {
        std::lock_guard<std::mutex> g(calls.lock);
        calls.ranges.emplace_back(static_cast<int>((in - in0) / K), M);
    };
}

// Rows are split only when the product pays for the workers: one contiguous
// block per piece, as many pieces as WorkPieces gives (never more than the
// threads, none below twice kMinWorkPerPiece multiply-adds).
TEST(GemmDriverTest, SplitsOnlyProductsThatPayForTheWorkers) {
    struct Case {
        int M, K, N, threads;
        int pieces;  // 0: as many as the threads
    };
    // R rows of 32 x 32 carry one piece's worth.
    const int R = static_cast<int>(kMinWorkPerPiece / 1024);
    const Case cases[] = {
        {64, 32, 32, 4, 1},         // 65536
        {R, 32, 32, 4, 1},          // one piece's worth
        {2 * R - 1, 32, 32, 4, 1},  // just below two pieces' worth
        {4 * R, 32, 32, 8, 4},      // four pieces however many threads
        {8 * R, 64, 64, 4, 0},
        {8 * R, 64, 64, 1, 1},      // one thread: one call
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.M) + " x " + std::to_string(k.K) + " x " + std::to_string(k.N) + " threads " +
                     std::to_string(k.threads));
        Net net;
        net.setThreads(k.threads);
        std::vector<float> in(static_cast<size_t>(k.M) * k.K), out(static_cast<size_t>(k.M) * k.N);
        Calls calls;
        gemm_forward_mt<float, float>(CountingKernel(calls, in.data(), k.K), in.data(), out.data(), nullptr, nullptr,
                                      0, 0, k.M, k.K, k.N, 0, 0, 0, &net);
        const size_t pieces = static_cast<size_t>(k.pieces ? k.pieces : k.threads);
        ASSERT_EQ(calls.ranges.size(), pieces);
        std::sort(calls.ranges.begin(), calls.ranges.end());
        int next = 0;
        for (const auto& r : calls.ranges) {
            EXPECT_EQ(r.first, next);
            EXPECT_LE(std::abs(r.second - k.M / static_cast<int>(pieces)), 1);
            next = r.first + r.second;
        }
        EXPECT_EQ(next, k.M);
    }
}

TEST(GemmDriverTest, ProductIsComputedInSixtyFourBits) {
    // 65536 x 256 x 256 overflows 32 bits (to 0): still spread over threads.
    Net net;
    net.setThreads(4);
    std::vector<float> in(1);
    Calls calls;
    gemm_forward_mt<float, float>(CountingKernel(calls, in.data(), 256), in.data(), nullptr, nullptr, nullptr, 0, 0,
                                  65536, 256, 256, 0, 0, 0, &net);
    EXPECT_GT(calls.ranges.size(), 1u);
}

TEST(GemmDriverTest, ThreadsGiveTheSameBitsAsOneThread) {
    const int M = 16384, K = 64, N = 64;  // 2^26 multiply-adds: split over the four threads
    const std::vector<float> a = RandomValues(static_cast<size_t>(M) * K, 3);
    const std::vector<float> w = RandomValues(static_cast<size_t>(N) * K, 4);
    const std::vector<float> bias = RandomValues(N, 5);
    std::vector<float> packed(PanelPackedSize(K, N, 16));
    PackPanelsFromNK(w.data(), K, N, 16, packed.data());
    std::vector<float> one(static_cast<size_t>(M) * N), four(one.size());
    for (int threads : {1, 4}) {
        Net net;
        net.setThreads(threads);
        gemm_forward_mt<float, float>(&forward_float_n16x_k4x, a.data(), (threads == 1 ? one : four).data(),
                                      packed.data(), bias.data(), 0, 1, M, K, N, 0, 0, 0, &net);
    }
    EXPECT_EQ(0, std::memcmp(one.data(), four.data(), one.size() * sizeof(float)));
}

TEST(GemmDriverTest, FixedPointInstancesPassEveryArgumentThrough) {
    Net net;
    std::vector<short> in(4 * 3);
    std::vector<int> bias(2);
    int seen = 0;
    GemmKernel<short, int> k16 = [&](const short* i, short* o, const short* w, const int* b, int shift, int relu,
                                     int M, int K, int N, int fi, int fw, int fo) {
        EXPECT_EQ(i, in.data());
        EXPECT_EQ(o, nullptr);
        EXPECT_EQ(w, nullptr);
        EXPECT_EQ(b, bias.data());
        EXPECT_EQ(std::vector<int>({shift, relu, M, K, N, fi, fw, fo}), std::vector<int>({-3, 2, 4, 3, 2, 5, 6, 7}));
        ++seen;
    };
    gemm_forward_mt<short, int>(k16, in.data(), nullptr, nullptr, bias.data(), -3, 2, 4, 3, 2, 5, 6, 7, &net);
    std::vector<signed char> in8(4 * 3);
    GemmKernel<signed char, int> k8 = [&](const signed char*, signed char*, const signed char*, const int*, int, int,
                                          int M, int, int, int, int, int) { seen += M; };
    gemm_forward_mt<signed char, int>(k8, in8.data(), nullptr, nullptr, nullptr, 0, 0, 4, 3, 2, 0, 0, 0, &net);
    EXPECT_EQ(seen, 5);
}

}  // namespace
}  // namespace brevalto
