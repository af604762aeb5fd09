// The float GEMM convolution strategies (run as 1x1 convolutions), the
// packed GEMM strategy and the bare 16-column kernel, against OpenBLAS's
// cblas_sgemm (linked by name, set to the same thread count) on the same
// data.
//
// Shapes are M x K x N (pixels x input channels x output channels).  Each
// iteration runs ours and the BLAS once; the manual time is ours, and the
// counters give both times and blas_per_ours, the throughput of ours relative
// to the BLAS (above 1: ours is faster).  Each fixture first checks once that
// both give the same matrix.
#include <benchmark/benchmark.h>

#include <cblas-openblas.h>
#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchTiming.h"
#include "inference/core/Blob.h"
#include "inference/core/CpuFeatures.h"
#include "inference/core/MemStore.h"
#include "inference/core/Net.h"
#include "inference/cpu/conv/Conv2D.h"
#include "inference/cpu/conv/Conv2DGemmFloatArm.h"
#include "inference/cpu/conv/Conv2DGemmPackFloatArm.h"
#include "inference/cpu/conv/ConvChoice.h"
#include "inference/cpu/conv/GemmFloatKernels.h"
#include "inference/cpu/InnerProductLayer.h"

extern "C" {
// OpenBLAS's own controls; null with another BLAS.
void openblas_set_num_threads(int) __attribute__((weak));
char* openblas_get_corename() __attribute__((weak));
}

namespace {

using namespace brevalto;

enum Which { kChoice, kGemm, kPacked, kKernel };

const char* BlasName() {
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&cblas_sgemm), &info) && info.dli_fname) return info.dli_fname;
    return "unknown";
}

// M x K random inputs in a blob of batch x 1 x rows x K, N x K random weights
// followed by N biases, our output and the BLAS's product of the same data.
struct GemmOperands {
    GemmOperands(int M, int K, int N, unsigned seed, int batch, int rows) : M(M), K(K), N(N) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        input.Alloc(batch, 1, rows, K, 4, 0, 4, kBlobUsagePlanned);
        for (int i = 0; i < input.count_; ++i) input.data<float>()[i] = d(rng);
        weights.resize(static_cast<size_t>(N) * K + N);
        for (float& w : weights) w = d(rng);
        store->blobs_["in_output"] = &input;
        out.resize(static_cast<size_t>(M) * N);
        blas_out.resize(out.size());
    }

    void Blas() {
        const float* bias = weights.data() + static_cast<size_t>(N) * K;
        for (int m = 0; m < M; ++m)
            for (int n = 0; n < N; ++n) blas_out[static_cast<size_t>(m) * N + n] = bias[n];
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, M, N, K, 1.0f, input.data<float>(), K, weights.data(), K,
                    1.0f, blas_out.data(), N);
    }

    // Same matrix up to rounding.
    bool MatchesBlas() const {
        for (size_t i = 0; i < out.size(); ++i)
            if (std::fabs(out[i] - blas_out[i]) > 1e-4f * (1.0f + std::fabs(blas_out[i]))) return false;
        return true;
    }

    int M, K, N;
    std::shared_ptr<MemStore> store = std::make_shared<MemStore>();
    Blob input;
    std::vector<float> weights, out, blas_out;
};

struct Fixture : GemmOperands {
    Fixture(int M, int K, int N, Which which, int threads) : GemmOperands(M, K, N, 5, 1, M) {
        net.setThreads(threads);

        ConvParam c;
        c.kernel_h_ = c.kernel_w_ = 1;
        c.pad_top_ = c.pad_bottom_ = c.pad_left_ = c.pad_right_ = 0;
        c.channel_in_ = K;
        c.channel_out_ = N;
        LayerParam l;
        l.layer_name_ = "conv";
        l.bottom_name_ = "in";
        l.top_name_ = "out";
        l.weight_type_ = l.weight_store_type_ = l.bias_type_ = l.bottom_type_ = l.top_type_ = 4;
        if (which == kChoice) strategy = ChooseConvStrategy(c, l).strategy;
        if (which == kGemm || which == kKernel) strategy = std::make_shared<Conv2DGemmFloatArm>(c, l);
        if (which == kPacked) strategy = std::make_shared<Conv2DGemmPackFloatArm>(c, l);
        int consumed = 0;
        const auto* bytes = reinterpret_cast<const signed char*>(weights.data());
        if (!strategy || strategy->loadWeight(bytes, consumed, store) != 0) return;
        strategy->setNet(&net);
        if (strategy->reshape(store) != 0) return;
        strategy->getTop()->data_ = out.data();
        if (which == kKernel) {
            const Blob* w = strategy->m_weight;
            kernel = [this, w] {
                forward_float_n16x_k4x(input.data<float>(), out.data(), w->data<float>(), weights.data() + this->N * this->K,
                                       0, 0, this->M, this->K, this->N, 0, 0, 0);
            };
        } else {
            kernel = [this] { strategy->forward(); };
        }
        if (openblas_set_num_threads) openblas_set_num_threads(threads);
        kernel();
        Blas();
        // Same matrix up to rounding (ours adds the bias, the BLAS is given
        // it through beta = 1 on a copy).
        ok = MatchesBlas();
    }

    Net net;
    std::shared_ptr<Conv2D> strategy;
    std::function<void()> kernel;
    bool ok = false;
};

void BM_Gemm(benchmark::State& state, Which which) {
    const int M = static_cast<int>(state.range(0)), K = static_cast<int>(state.range(1)),
              N = static_cast<int>(state.range(2)), threads = static_cast<int>(state.range(3));
    Fixture f(M, K, N, which, threads);
    if (!f.ok) {
        state.SkipWithError("not built for this shape, or results differ from the BLAS");
        return;
    }
    const bench::SideBySide t = bench::timeSideBySide(
        state, [&] { f.kernel(); }, [&] { f.Blas(); });
    state.counters["ours_ms"] = bench::msPerIteration(state, t.ours);
    state.counters["blas_ms"] = bench::msPerIteration(state, t.theirs);
    state.counters["blas_per_ours"] = t.ours > 0 ? t.theirs / t.ours : 0;
    state.SetItemsProcessed(state.iterations() * int64_t{M} * K * N);
}

void Shapes(benchmark::internal::Benchmark* b, bool packed_only) {
    // MobileNet-like layers as M x K x N (the 3x3 ones as their im2col
    // products: 64 x 3136 x 576 is N 64, M 3136, K 576), then squares.
    const int shapes[][3] = {{3136, 64, 128}, {784, 256, 256}, {196, 512, 512}, {49, 1024, 1024}, {3136, 32, 16},
                             {3136, 576, 64}, {784, 1152, 128}, {196, 2304, 256}, {256, 256, 256}, {512, 512, 512},
                             {1024, 1024, 1024}};
    for (int threads : {1, 4})
        for (const auto& s : shapes) {
            if (packed_only && s[1] < 256) continue;
            b->Args({s[0], s[1], s[2], threads});
        }
    b->ArgNames({"M", "K", "N", "threads"})->UseManualTime()->Unit(benchmark::kMicrosecond);
}

BENCHMARK_CAPTURE(BM_Gemm, choice, kChoice)->Apply([](auto* b) { Shapes(b, false); });
BENCHMARK_CAPTURE(BM_Gemm, gemm_strategy, kGemm)->Apply([](auto* b) { Shapes(b, false); });
BENCHMARK_CAPTURE(BM_Gemm, packed_strategy, kPacked)->Apply([](auto* b) { Shapes(b, true); });
BENCHMARK_CAPTURE(BM_Gemm, n16_kernel, kKernel)->Apply([](auto* b) { Shapes(b, false); });

// The float inner-product layer (batch x K inputs, N outputs, with bias)
// against cblas_sgemm on the same data.  The input is one pixel of K
// channels per image, run by the layer itself (the network would build a
// 1x1 convolution for a batch of one).
struct InnerProductFixture : GemmOperands {
    InnerProductFixture(int M, int K, int N) : GemmOperands(M, K, N, 9, M, 1) {
        layer.ParseConfig("InnerProduct ip " + std::to_string(N) + " 1 0 4 0 4 0 4 0 in ip\n");
        int consumed = 0;
        if (layer.SetParam(reinterpret_cast<const signed char*>(weights.data()), consumed, store) != 0) return;
        if (layer.Reshape(store) != 0) return;
        layer.SetOutputMem(out.data());
        layer.Forward();
        Blas();
        ok = MatchesBlas();
    }
    InnerProductLayer layer;
    bool ok = false;
};

void BM_InnerProduct(benchmark::State& state) {
    const int M = static_cast<int>(state.range(0)), K = static_cast<int>(state.range(1)),
              N = static_cast<int>(state.range(2));
    if (openblas_set_num_threads) openblas_set_num_threads(1);
    InnerProductFixture f(M, K, N);
    if (!f.ok) {
        state.SkipWithError("not built, or results differ from the BLAS");
        return;
    }
    const bench::SideBySide t = bench::timeSideBySide(
        state, [&] { f.layer.Forward(); }, [&] { f.Blas(); });
    state.counters["ours_ms"] = bench::msPerIteration(state, t.ours);
    state.counters["blas_ms"] = bench::msPerIteration(state, t.theirs);
    state.counters["blas_per_ours"] = t.ours > 0 ? t.theirs / t.ours : 0;
    state.SetItemsProcessed(state.iterations() * int64_t{M} * K * N);
}

BENCHMARK(BM_InnerProduct)
    ->Args({1, 1024, 1000})
    ->Args({4, 2048, 512})
    ->ArgNames({"M", "K", "N"})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::AddCustomContext("blas", BlasName());
    benchmark::AddCustomContext("blas_core", openblas_get_corename ? openblas_get_corename() : "not OpenBLAS");
    benchmark::AddCustomContext("vector_kernels", CpuHasAvx2Fma() ? "AVX2+FMA" : "portable");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
