// The int16 and int8 GEMM convolution strategies (run as 1x1 convolutions),
// the spatial strategies (im2col, indirect, direct, depthwise) and the dilated
// layer against the tests' plain-loop references of the same computation on
// the same data.  Shapes are M x K x N (pixels x input channels x output channels).
// Each iteration runs the strategy and the reference once; the manual time is
// the strategy's, and ref_per_ours is how many times faster it is.  Each
// fixture first checks that both give the same bits.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchTiming.h"
#include "inference/core/Blob.h"
#include "inference/core/CpuFeatures.h"
#include "inference/core/MemStore.h"
#include "inference/core/Net.h"
#include "inference/cpu/conv/Conv2DDepthwiseDirectFixed.h"
#include "inference/cpu/conv/Conv2DDirectFixed.h"
#include "inference/cpu/conv/Conv2DIndirectFixed.h"
#include "inference/cpu/conv/Conv2DGemmInt16Arm.h"
#include "inference/cpu/conv/Conv2DGemmInt8Arm.h"
#include "inference/cpu/conv/Conv2DLayer.h"
#include "inference/cpu/conv/ConvChoice.h"
#include "inference/cpu/conv/DilationSeparableConvolutionLayer.h"
#include "inference/testing/References.h"

namespace {

using namespace brevalto;

template <class T>
struct Fixture {
    Fixture(int M, int K, int N, int threads) : M(M), K(K), N(N) {
        net.setThreads(threads);
        const int lim = sizeof(T) == 1 ? 127 : 2047;
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> d(-lim, lim), b(-5000, 5000);
        input.Alloc(1, 1, M, K, sizeof(T), 6, 4, kBlobUsagePlanned);
        in.resize(static_cast<size_t>(M) * K);
        for (int i = 0; i < input.count_; ++i) input.data<T>()[i] = static_cast<T>(in[i] = d(rng));
        w.resize(static_cast<size_t>(N) * K);
        bias.resize(N);
        for (int& v : w) v = d(rng);
        for (int& v : bias) v = b(rng);
        std::vector<T> tw(w.begin(), w.end());
        bytes.resize(tw.size() * sizeof(T) + bias.size() * 4);
        std::memcpy(bytes.data(), tw.data(), tw.size() * sizeof(T));
        std::memcpy(bytes.data() + tw.size() * sizeof(T), bias.data(), bias.size() * 4);
        store->blobs_["in_output"] = &input;
        out.resize(static_cast<size_t>(M) * N);

        ConvParam c;
        c.kernel_h_ = c.kernel_w_ = 1;
        c.pad_top_ = c.pad_bottom_ = c.pad_left_ = c.pad_right_ = 0;
        c.channel_in_ = K;
        c.channel_out_ = N;
        c.relu_ = 1;
        LayerParam l;
        l.layer_name_ = "conv";
        l.bottom_name_ = "in";
        l.top_name_ = "out";
        l.weight_type_ = l.weight_store_type_ = l.bottom_type_ = l.top_type_ = sizeof(T);
        l.bias_type_ = 4;
        l.weight_fl_ = 7;
        l.bias_fl_ = 13;  // the sum's: taken as stored
        l.top_fl_ = sizeof(T) == 1 ? 4 : 8;
        if (sizeof(T) == 2)
            strategy = std::make_shared<Conv2DGemmInt16Arm>(c, l);
        else
            strategy = std::make_shared<Conv2DGemmInt8Arm>(c, l);
        int consumed = 0;
        if (strategy->loadWeight(bytes.data(), consumed, store) != 0) return;
        strategy->setNet(&net);
        if (strategy->reshape(store) != 0) return;
        strategy->getTop()->data_ = out.data();
        strategy->forward();
        const auto want = Reference();
        for (size_t i = 0; i < out.size(); ++i)
            if (out[i] != want[i]) return;
        ok = true;
    }

    std::vector<int> Reference() const {
        const testing::FixedSum rule = sizeof(T) == 2 && K > 512 ? testing::FixedSum::kSum64 : testing::FixedSum::kSum32;
        return testing::ReferenceFixedGemm(in, w, bias, M, K, N, strategy->m_shift, 1, 13, rule,
                                           sizeof(T) == 1 ? -128 : -2047, sizeof(T) == 1 ? 127 : 2047);
    }

    const char* Kernel() const {
        if (auto* s = dynamic_cast<Conv2DGemmInt16Arm*>(strategy.get())) return s->kernelName();
        if (auto* s = dynamic_cast<Conv2DGemmInt8Arm*>(strategy.get()))
            return s->pairPacked() ? "int8 pairs" : s->kernelName();
        return "";
    }

    int M, K, N;
    Net net;
    std::shared_ptr<MemStore> store = std::make_shared<MemStore>();
    Blob input;
    std::vector<int> in, w, bias;
    std::vector<signed char> bytes;
    std::vector<T> out;
    std::shared_ptr<Conv2D> strategy;
    bool ok = false;
};

template <class T>
void BM_Fixed(benchmark::State& state) {
    const int M = static_cast<int>(state.range(0)), K = static_cast<int>(state.range(1)),
              N = static_cast<int>(state.range(2)), threads = static_cast<int>(state.range(3));
    Fixture<T> f(M, K, N, threads);
    if (!f.ok) {
        state.SkipWithError("not built, or the bits differ from the reference");
        return;
    }
    state.SetLabel(f.Kernel());
    const bench::SideBySide t = bench::timeSideBySide(
        state, [&] { f.strategy->forward(); }, [&] { benchmark::DoNotOptimize(f.Reference()); });
    state.counters["ours_ms"] = bench::msPerIteration(state, t.ours);
    state.counters["ref_ms"] = bench::msPerIteration(state, t.theirs);
    state.counters["ref_per_ours"] = t.ours > 0 ? t.theirs / t.ours : 0;
    state.SetItemsProcessed(state.iterations() * int64_t{M} * K * N);
}

void Shapes(benchmark::internal::Benchmark* b) {
    const int shapes[][3] = {{3136, 64, 64}, {784, 128, 128}, {196, 256, 256}, {3136, 8, 16},
                             {3136, 16, 16}, {3136, 24, 16},   {3136, 72, 8},   {784, 144, 16}};
    for (int threads : {1, 4})
        for (const auto& s : shapes) b->Args({s[0], s[1], s[2], threads});
    b->ArgNames({"M", "K", "N", "threads"})->UseManualTime()->Unit(benchmark::kMicrosecond);
}

BENCHMARK_TEMPLATE(BM_Fixed, short)->Apply(Shapes);
BENCHMARK_TEMPLATE(BM_Fixed, signed char)->Apply(Shapes);

// The dilated depthwise layer (3x3, dilation and padding 2, stride 1 or 2)
// against the plain-loop depthwise reference.
template <class T>
struct DilatedFixture {
    DilatedFixture(int H, int W, int C, int stride) : C(C), stride(stride) {
        shape = {1, H, W, C, C, 3, 3, stride, stride, 2, 2, 2, 2, 2, 2, C, 0};
        const int lim = sizeof(T) == 1 ? 127 : 2047;
        std::mt19937 rng(9);
        std::uniform_int_distribution<int> d(-lim, lim), b(-5000, 5000);
        input.Alloc(1, H, W, C, sizeof(T), 6, 4, kBlobUsagePlanned);
        in.resize(static_cast<size_t>(input.count_));
        for (int i = 0; i < input.count_; ++i) input.data<T>()[i] = static_cast<T>(in[i] = d(rng));
        std::vector<int> stored(static_cast<size_t>(9) * C);
        bias.resize(C);
        for (int& v : stored) v = d(rng);
        for (int& v : bias) v = b(rng);
        w.resize(stored.size());
        for (int c = 0; c < C; ++c)
            for (int t = 0; t < 9; ++t) w[static_cast<size_t>(c) * 9 + t] = stored[static_cast<size_t>(t) * C + c];
        std::vector<T> tw(stored.begin(), stored.end());
        bytes.resize(tw.size() * sizeof(T) + bias.size() * 4);
        std::memcpy(bytes.data(), tw.data(), tw.size() * sizeof(T));
        std::memcpy(bytes.data() + tw.size() * sizeof(T), bias.data(), bias.size() * 4);
        store->blobs_["in_output"] = &input;
        char line[200];
        std::snprintf(line, sizeof line,
                      "DilationSeparableConvolution dil %d 3 3 2 2 %d %d 2 2 1 0 %d 7 4 13 %d %d in dil", C, stride,
                      stride, static_cast<int>(sizeof(T)), static_cast<int>(sizeof(T)), sizeof(T) == 1 ? 9 : 5);
        layer.ParseConfig(line);
        int consumed = 0;
        if (layer.SetParam(bytes.data(), consumed, store) != 0 || layer.Reshape(store) != 0) return;
        out.resize(static_cast<size_t>(layer.top_blob_->count_));
        layer.SetOutputMem(out.data());
        layer.Forward();
        const auto want = Reference();
        for (size_t i = 0; i < out.size(); ++i)
            if (out[i] != want[i]) return;
        ok = true;
    }

    std::vector<int> Reference() const {
        const int top_fl = sizeof(T) == 1 ? 9 : 5;
        return testing::ReferenceFixedConv2D(shape, in, w, bias, top_fl - 13, 0, 13, sizeof(T) == 1 ? -128 : -2047,
                                             sizeof(T) == 1 ? 127 : 2047);
    }

    int C, stride;
    testing::ReferenceConvShape shape{};
    std::shared_ptr<MemStore> store = std::make_shared<MemStore>();
    Blob input;
    std::vector<int> in, w, bias;
    std::vector<signed char> bytes;
    std::vector<T> out;
    DilationSeparableConvolutionLayer layer;
    bool ok = false;
};

template <class T>
void BM_Dilated(benchmark::State& state) {
    const int H = static_cast<int>(state.range(0)), W = static_cast<int>(state.range(1)),
              C = static_cast<int>(state.range(2)), stride = static_cast<int>(state.range(3));
    DilatedFixture<T> f(H, W, C, stride);
    if (!f.ok) {
        state.SkipWithError("not built, or the bits differ from the reference");
        return;
    }
    state.SetLabel(DilationPathName(f.layer.path()));
    const bench::SideBySide t = bench::timeSideBySide(
        state, [&] { f.layer.Forward(); }, [&] { benchmark::DoNotOptimize(f.Reference()); });
    state.counters["ours_ms"] = bench::msPerIteration(state, t.ours);
    state.counters["ref_ms"] = bench::msPerIteration(state, t.theirs);
    state.counters["ref_per_ours"] = t.ours > 0 ? t.theirs / t.ours : 0;
    state.SetItemsProcessed(state.iterations() * int64_t{f.layer.top_blob_->count_} * 9);
}

void DilatedShapes(benchmark::internal::Benchmark* b) {
    const int shapes[][4] = {{56, 56, 32, 1}, {28, 28, 64, 1}, {56, 56, 32, 2}, {28, 28, 24, 1}};
    for (const auto& s : shapes) b->Args({s[0], s[1], s[2], s[3]});
    b->ArgNames({"H", "W", "C", "stride"})->UseManualTime()->Unit(benchmark::kMicrosecond);
}

BENCHMARK_TEMPLATE(BM_Dilated, short)->Apply(DilatedShapes);
BENCHMARK_TEMPLATE(BM_Dilated, signed char)->Apply(DilatedShapes);

// Spatial int16 / int8 convolutions through the layer's own strategy choice
// (im2col, indirect, direct, depthwise) against the plain-loop convolution
// reference on the same data.  Each fixture checks the bits first.
template <class T>
struct SpatialFixture {
    explicit SpatialFixture(const testing::ReferenceConvShape& s, int threads) : shape(s) {
        net.setThreads(threads);
        const int lim = sizeof(T) == 1 ? 127 : 2047;
        std::mt19937 rng(11);
        std::uniform_int_distribution<int> d(-lim, lim), b(-20000, 20000);
        input.Alloc(1, s.h, s.w, s.c_in, sizeof(T), 6, 4, kBlobUsagePlanned);
        in.resize(static_cast<size_t>(input.count_));
        for (int i = 0; i < input.count_; ++i) input.data<T>()[i] = static_cast<T>(in[i] = d(rng));
        const int taps = s.kernel_h * s.kernel_w, cin_g = s.c_in / s.group;
        w.resize(static_cast<size_t>(taps) * cin_g * s.c_out);
        bias.resize(s.c_out);
        for (int& v : w) v = d(rng);
        for (int& v : bias) v = b(rng);
        // Depthwise layers store [tap][channel], the reference reads [channel][tap].
        const bool depthwise = s.group >= 2 && s.group == s.c_in && s.group == s.c_out;
        std::vector<T> stored(w.size());
        for (size_t i = 0; i < w.size(); ++i) {
            const size_t c = i / taps, t = i % taps;
            stored[depthwise ? t * s.c_out + c : i] = static_cast<T>(w[i]);
        }
        bytes.resize(stored.size() * sizeof(T) + bias.size() * 4);
        std::memcpy(bytes.data(), stored.data(), stored.size() * sizeof(T));
        std::memcpy(bytes.data() + stored.size() * sizeof(T), bias.data(), bias.size() * 4);
        store->blobs_["data_output"] = &input;
        char line[300];
        std::snprintf(line, sizeof line,
                      "Conv2D c %d %d %d %d %d %d %d %d %d %d %d %d %d 1 %d %d 7 4 13 %d %d data c\n", s.group,
                      s.c_in, s.c_out, s.kernel_h, s.kernel_w, s.stride_h, s.stride_w, s.dilation_h, s.dilation_w,
                      s.pad_top, s.pad_bottom, s.pad_left, s.pad_right, s.relu, static_cast<int>(sizeof(T)),
                      static_cast<int>(sizeof(T)), kTopFl);
        if (layer.ParseConfig(line) != 0) return;
        int consumed = 0;
        if (layer.SetParam(bytes.data(), consumed, store) != 0) return;
        layer.net_ = &net;
        if (layer.Reshape(store) != 0) return;
        col.resize(static_cast<size_t>(store->col_mem_size_ > 0 ? store->col_mem_size_ : 1) + 64);
        layer.SetColMem(col.data());
        out.resize(static_cast<size_t>(layer.LayerOutputByteNum()) / sizeof(T));
        layer.SetOutputMem(out.data());
        layer.Forward();
        const auto want = Reference();
        if (want.size() != out.size()) return;
        for (size_t i = 0; i < out.size(); ++i)
            if (out[i] != want[i]) return;
        ok = true;
    }

    std::vector<int> Reference() const {
        return testing::ReferenceFixedConv2D(shape, in, w, bias, kTopFl - 13, shape.relu, 13,
                                             sizeof(T) == 1 ? -128 : -2047, sizeof(T) == 1 ? 127 : 2047);
    }

    // The strategy and, where it has one, its kernel.
    std::string Label() {
        Conv2D* c = layer.runtime_.get();
        std::string label = c ? c->layoutName() : "";
        const char* kernel = "";
        if (auto* k = dynamic_cast<Conv2DDepthwiseDirectInt16Arm*>(c)) kernel = k->kernelName();
        if (auto* k = dynamic_cast<Conv2DDepthwiseDirectInt8Arm*>(c)) kernel = k->kernelName();
        if (auto* k = dynamic_cast<Conv2DDirectInt8Arm*>(c)) kernel = k->kernelName();
        if (auto* k = dynamic_cast<Conv2DIndirectInt16Arm*>(c)) kernel = k->kernelName();
        if (auto* k = dynamic_cast<Conv2DIndirectInt8Arm*>(c)) kernel = k->kernelName();
        if (auto* k = dynamic_cast<Conv2DGemmInt8Arm*>(c)) kernel = k->pairPacked() ? "int8 pairs" : k->kernelName();
        return kernel[0] ? label + " " + kernel : label;
    }

    static constexpr int kTopFl = sizeof(T) == 1 ? 8 : 9;
    testing::ReferenceConvShape shape;
    Net net;
    std::shared_ptr<MemStore> store = std::make_shared<MemStore>();
    Blob input;
    std::vector<int> in, w, bias;
    std::vector<signed char> bytes, col;
    std::vector<T> out;
    Conv2DLayer layer;
    bool ok = false;
};

// Rows: h w c_in c_out kernel stride pad group threads.
testing::ReferenceConvShape SpatialArgs(const benchmark::State& state, int relu) {
    auto arg = [&](int i) { return static_cast<int>(state.range(i)); };
    const int k = arg(4), stride = arg(5), pad = arg(6);
    return {1, arg(0), arg(1), arg(2), arg(3), k, k, stride, stride, pad, pad, pad, pad, 1, 1, arg(7), relu};
}

template <class T>
void BM_Spatial(benchmark::State& state) {
    const testing::ReferenceConvShape s = SpatialArgs(state, 0);
    const int threads = static_cast<int>(state.range(8));
    SpatialFixture<T> f(s, threads);
    if (!f.ok) {
        state.SkipWithError("not built, or the bits differ from the reference");
        return;
    }
    state.SetLabel(f.Label());
    const bench::SideBySide t = bench::timeSideBySide(
        state, [&] { f.layer.Forward(); }, [&] { benchmark::DoNotOptimize(f.Reference()); });
    state.counters["ours_ms"] = bench::msPerIteration(state, t.ours);
    state.counters["ref_ms"] = bench::msPerIteration(state, t.theirs);
    state.counters["ref_per_ours"] = t.ours > 0 ? t.theirs / t.ours : 0;
    state.SetItemsProcessed(state.iterations() * int64_t{static_cast<int64_t>(f.out.size())} * s.kernel_h * s.kernel_w * (s.c_in / s.group));
}

void SpatialShapes16(benchmark::internal::Benchmark* b) {
    const int rows[][8] = {
        {56, 56, 32, 32, 3, 1, 1, 1},   // indirect
        {28, 28, 64, 64, 3, 1, 1, 1},   // im2col, generic copy
        {112, 112, 3, 32, 3, 2, 1, 1},  // indirect, 3 channels at stride 2 (27 taps)
        {56, 56, 32, 32, 3, 1, 1, 32},  // depthwise 3x3 (v3)
        {56, 56, 32, 32, 3, 2, 1, 32},  // depthwise 3x3 stride 2 (v2)
        {28, 28, 48, 48, 5, 1, 2, 48},  // depthwise 5x5 (c4x_overflow)
    };
    for (int threads : {1, 4})
        for (const auto& r : rows) b->Args({r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], threads});
    b->ArgNames({"H", "W", "Cin", "Cout", "k", "s", "p", "g", "threads"})->UseManualTime()->Unit(benchmark::kMicrosecond);
}

void SpatialShapes8(benchmark::internal::Benchmark* b) {
    const int rows[][8] = {
        {56, 56, 24, 24, 3, 1, 1, 1},   // indirect
        {28, 28, 32, 32, 3, 1, 1, 1},   // im2col, generic copy
        {112, 112, 3, 32, 3, 2, 1, 1},  // direct 3-channel stride 2
        {112, 112, 3, 8, 3, 2, 1, 1},   // direct 3-channel stride 2, eight outputs
        {56, 56, 8, 8, 3, 1, 1, 1},     // direct 8 to 8
        {56, 56, 32, 32, 3, 1, 1, 32},  // depthwise 3x3 (neon_16x)
        {56, 56, 32, 32, 3, 2, 1, 32},  // depthwise 3x3 stride 2
        {28, 28, 48, 48, 5, 1, 2, 48},  // depthwise 5x5 (c4x)
    };
    for (int threads : {1, 4})
        for (const auto& r : rows) b->Args({r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], threads});
    b->ArgNames({"H", "W", "Cin", "Cout", "k", "s", "p", "g", "threads"})->UseManualTime()->Unit(benchmark::kMicrosecond);
}

BENCHMARK_TEMPLATE(BM_Spatial, short)->Apply(SpatialShapes16);
BENCHMARK_TEMPLATE(BM_Spatial, signed char)->Apply(SpatialShapes8);

// The engine's float layer of the same shape, the peer an int8 layer has to
// beat: random weights (its time does not depend on them).
struct FloatTwin {
    FloatTwin(const testing::ReferenceConvShape& s, int threads) {
        net.setThreads(threads);
        std::mt19937 rng(13);
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        input.Alloc(1, s.h, s.w, s.c_in, 4, 0, 4, kBlobUsagePlanned);
        for (int i = 0; i < input.count_; ++i) input.data<float>()[i] = d(rng);
        std::vector<float> params(static_cast<size_t>(s.kernel_h) * s.kernel_w * (s.c_in / s.group) * s.c_out + s.c_out);
        for (float& v : params) v = d(rng);
        store->blobs_["data_output"] = &input;
        char line[300];
        std::snprintf(line, sizeof line, "Conv2D c %d %d %d %d %d %d %d 1 1 %d %d %d %d 1 %d 4 0 4 0 4 0 data c\n",
                      s.group, s.c_in, s.c_out, s.kernel_h, s.kernel_w, s.stride_h, s.stride_w, s.pad_top,
                      s.pad_bottom, s.pad_left, s.pad_right, s.relu);
        int consumed = 0;
        if (layer.ParseConfig(line) != 0 ||
            layer.SetParam(reinterpret_cast<const signed char*>(params.data()), consumed, store) != 0)
            return;
        layer.net_ = &net;
        if (layer.Reshape(store) != 0) return;
        col.resize(static_cast<size_t>(store->col_mem_size_ > 0 ? store->col_mem_size_ : 1) / 4 + 16);
        layer.SetColMem(col.data());
        out.resize(static_cast<size_t>(layer.LayerOutputByteNum()) / 4);
        layer.SetOutputMem(out.data());
        ok = true;
    }

    Net net;
    std::shared_ptr<MemStore> store = std::make_shared<MemStore>();
    Blob input;
    std::vector<float> col, out;
    Conv2DLayer layer;
    bool ok = false;
};

// int8 layers (bits checked against the reference first) against the float
// layer of the same shape in the same run: int8_per_float is the int8 time
// over the float time, to be at most 0.8.  Rows as BM_Spatial.
void BM_Int8VsFloat(benchmark::State& state) {
    const testing::ReferenceConvShape s = SpatialArgs(state, 1);
    const int threads = static_cast<int>(state.range(8));
    SpatialFixture<signed char> f(s, threads);
    FloatTwin g(s, threads);
    if (!f.ok || !g.ok) {
        state.SkipWithError("not built, or the bits differ from the reference");
        return;
    }
    const Conv2D* gc = g.layer.runtime_.get();
    state.SetLabel(f.Label() + " vs " + (gc ? gc->layoutName() : "?"));
    const bench::SideBySide t =
        bench::timeSideBySide(state, [&] { f.layer.Forward(); }, [&] { g.layer.Forward(); });
    state.counters["int8_ms"] = bench::msPerIteration(state, t.ours);
    state.counters["float_ms"] = bench::msPerIteration(state, t.theirs);
    state.counters["int8_per_float"] = t.theirs > 0 ? t.ours / t.theirs : 0;
    state.SetItemsProcessed(state.iterations() * int64_t{static_cast<int64_t>(f.out.size())} * s.kernel_h * s.kernel_w * (s.c_in / s.group));
}

void Int8VsFloatShapes(benchmark::internal::Benchmark* b) {
    const int rows[][8] = {
        {56, 56, 64, 64, 1, 1, 0, 1},      // 1x1
        {28, 28, 128, 128, 1, 1, 0, 1},    // 1x1
        {14, 14, 256, 256, 1, 1, 0, 1},    // 1x1
        {56, 56, 24, 144, 1, 1, 0, 1},     // 1x1 expansion, odd panel count
        {56, 56, 32, 32, 3, 1, 1, 1},      // 3x3
        {28, 28, 64, 64, 3, 1, 1, 1},      // 3x3
        {28, 28, 24, 24, 3, 1, 1, 1},      // 3x3, 24 channels
        {112, 112, 32, 32, 3, 1, 1, 32},   // depthwise 3x3
        {56, 56, 144, 144, 3, 2, 1, 144},  // depthwise 3x3 stride 2
        {28, 28, 192, 192, 3, 1, 1, 192},  // depthwise 3x3
    };
    for (int threads : {1, 4})
        for (const auto& r : rows) b->Args({r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], threads});
    b->ArgNames({"H", "W", "Cin", "Cout", "k", "s", "p", "g", "threads"})->UseManualTime()->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_Int8VsFloat)->Apply(Int8VsFloatShapes);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::AddCustomContext("vector_kernels", CpuHasAvx2Fma() ? "AVX2" : "portable");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
