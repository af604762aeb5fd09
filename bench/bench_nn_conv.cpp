// The float spatial convolutions (through the convolution layer's strategy
// choice, and the transposed layer) against OpenCV's dnn module: a one-layer
// cv::dnn::Net with the same weights ("Convolution", group = C for the
// depthwise shapes, "Deconvolution" for the transposed one) on the OpenCV
// back end.  Both on 1 and on 4 threads (the network's thread count and
// cv::setNumThreads).  Each fixture first checks once, after
// the NCHW / NHWC conversion, that both give the same output.
//
// Each iteration runs ours and OpenCV's once; the manual time is ours, and
// the counters give both times and ours_per_opencv (below 1: ours is faster).
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include <chrono>
#include <cmath>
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
#include "inference/cpu/conv/Conv2DLayer.h"
#include "inference/cpu/conv/ConvTranspose2dLayer.h"

namespace {

using namespace brevalto;

struct Shape {
    int h, w, c, n, k, stride, pad, group;
    bool transposed;
};

struct Fixture {
    Fixture(const Shape& s, int threads) : s(s) {
        std::mt19937 rng(9);
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        net.setThreads(threads);
        input.Alloc(1, s.h, s.w, s.c, 4, 0, 4, kBlobUsagePlanned);
        for (int i = 0; i < input.count_; ++i) input.data<float>()[i] = d(rng);
        store->blobs_["in_output"] = &input;
        const int per_group = s.transposed ? s.c : s.c / s.group;
        weights.resize(static_cast<size_t>(s.k) * s.k * per_group * s.n);
        for (float& v : weights) v = d(rng);
        bias.resize(s.n);
        for (float& v : bias) v = d(rng);
        std::vector<signed char> buffer(weights.size() * 4 + bias.size() * 4);
        std::memcpy(buffer.data(), weights.data(), weights.size() * 4);
        std::memcpy(buffer.data() + weights.size() * 4, bias.data(), bias.size() * 4);
        if (!BuildOurs(buffer) || !BuildTheirs()) return;
        RunOurs();
        RunTheirs();
        ok = Same();
        if (!ok) std::fprintf(stderr, "outputs differ\n");
    }

    bool BuildOurs(const std::vector<signed char>& buffer) {
        char line[256];
        int consumed = 0;
        if (s.transposed) {
            std::snprintf(line, sizeof line, "ConvTranspose2d up %d 1 %d %d %d %d %d %d 0 0 1 0 4 0 4 0 4 0 in out\n",
                          s.n, s.k, s.k, s.stride, s.stride, s.pad, s.pad);
            auto l = std::make_shared<ConvTranspose2dLayer>();
            l->ParseConfig(line);
            if (l->SetParam(buffer.data(), consumed, store) != 0) return false;
            layer = l;
        } else {
            std::snprintf(line, sizeof line, "Conv2D c %d %d %d %d %d %d %d 1 1 %d %d %d %d 1 0 4 0 4 0 4 0 in out\n",
                          s.group, s.c, s.n, s.k, s.k, s.stride, s.stride, s.pad, s.pad, s.pad, s.pad);
            auto l = std::make_shared<Conv2DLayer>();
            if (l->ParseConfig(line) != 0 || l->SetParam(buffer.data(), consumed, store) != 0) return false;
            kind = l->runtime_type_;
            layer = l;
        }
        layer->net_ = &net;
        if (layer->Reshape(store) != 0) return false;
        Blob* top = store->blobs_["out_output"];
        out_h = top->Height();
        out_w = top->Width();
        out.assign(static_cast<size_t>(layer->LayerOutputByteNum()) / 4, 0.0f);
        layer->SetOutputMem(out.data());
        col.assign(static_cast<size_t>(store->col_mem_size_) / 4 + 16, 0.0f);
        layer->SetColMem(col.data());
        return true;
    }

    // OpenCV's weights are O x I/g x kh x kw for convolutions and
    // I x O x kh x kw for deconvolutions.
    bool BuildTheirs() {
        cv::dnn::LayerParams p;
        p.type = s.transposed ? "Deconvolution" : "Convolution";
        p.name = "conv";
        p.set("kernel_size", s.k);
        p.set("stride", s.stride);
        p.set("pad", s.pad);
        p.set("num_output", s.n);
        p.set("group", s.transposed ? 1 : s.group);
        p.set("bias_term", true);
        const int KS = s.k * s.k;
        const bool depthwise = !s.transposed && s.group == s.c && s.group == s.n && s.group > 1;
        cv::Mat w;
        if (s.transposed) {
            int sizes[] = {s.c, s.n, s.k, s.k};
            w.create(4, sizes, CV_32F);
            for (int o = 0; o < s.n; ++o)
                for (int t = 0; t < KS; ++t)
                    for (int i = 0; i < s.c; ++i)
                        w.ptr<float>()[(static_cast<size_t>(i) * s.n + o) * KS + t] =
                            weights[(static_cast<size_t>(o) * KS + t) * s.c + i];
        } else {
            const int ci = s.c / s.group;
            int sizes[] = {s.n, ci, s.k, s.k};
            w.create(4, sizes, CV_32F);
            for (int o = 0; o < s.n; ++o)
                for (int t = 0; t < KS; ++t)
                    for (int i = 0; i < ci; ++i)
                        w.ptr<float>()[(static_cast<size_t>(o) * ci + i) * KS + t] =
                            depthwise ? weights[static_cast<size_t>(t) * s.n + o]
                                      : weights[(static_cast<size_t>(o) * KS + t) * ci + i];
        }
        cv::Mat b(1, s.n, CV_32F);
        for (int o = 0; o < s.n; ++o) b.at<float>(0, o) = bias[o];
        p.blobs = {w, b};
        cv_net.addLayerToPrev(p.name, p.type, p);
        cv_net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
        cv_net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
        int sizes[] = {1, s.c, s.h, s.w};
        cv_in.create(4, sizes, CV_32F);
        for (int c = 0; c < s.c; ++c)
            for (int i = 0; i < s.h * s.w; ++i)
                cv_in.ptr<float>()[static_cast<size_t>(c) * s.h * s.w + i] = input.data<float>()[static_cast<size_t>(i) * s.c + c];
        return true;
    }

    void RunOurs() { layer->Forward(); }
    void RunTheirs() {
        cv_net.setInput(cv_in);
        cv_out = cv_net.forward();
    }

    bool Same() const {
        if (cv_out.total() != out.size()) {
            std::fprintf(stderr, "sizes differ: %zu vs %zu\n", cv_out.total(), out.size());
            return false;
        }
        const int P = out_h * out_w;
        for (int c = 0; c < s.n; ++c)
            for (int i = 0; i < P; ++i) {
                const float a = out[static_cast<size_t>(i) * s.n + c], b = cv_out.ptr<float>()[static_cast<size_t>(c) * P + i];
                if (std::fabs(a - b) > 1e-3f * (1.0f + std::fabs(b))) {
                    std::fprintf(stderr, "channel %d pixel %d: %g vs %g\n", c, i, a, b);
                    return false;
                }
            }
        return true;
    }

    Shape s;
    Net net;
    std::shared_ptr<MemStore> store = std::make_shared<MemStore>();
    Blob input;
    std::vector<float> weights, bias, out, col;
    std::shared_ptr<Layer> layer;
    int kind = -1, out_h = 0, out_w = 0;
    cv::dnn::Net cv_net;
    cv::Mat cv_in, cv_out;
    bool ok = false;
};

void BM_Conv(benchmark::State& state, Shape s) {
    const int threads = static_cast<int>(state.range(0));
    cv::setNumThreads(threads);
    Fixture f(s, threads);
    if (!f.ok) {
        state.SkipWithError("not built, or the outputs differ from OpenCV's");
        return;
    }
    const bench::SideBySide t = bench::timeSideBySide(
        state, [&] { f.RunOurs(); }, [&] { f.RunTheirs(); });
    state.counters["ours_ms"] = bench::msPerIteration(state, t.ours);
    state.counters["opencv_ms"] = bench::msPerIteration(state, t.theirs);
    state.counters["ours_per_opencv"] = t.theirs > 0 ? t.ours / t.theirs : 0;
    state.counters["strategy"] = f.kind;
    const int per_group = s.transposed ? s.c : s.c / s.group;
    state.SetItemsProcessed(state.iterations() * int64_t{f.out_h} * f.out_w * s.n * s.k * s.k * per_group);
}

#define CALV_CONV(name, ...) \
    BENCHMARK_CAPTURE(BM_Conv, name, Shape{__VA_ARGS__})->ArgName("threads")->Arg(1)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond)

// h w c n k stride pad group transposed
CALV_CONV(k3s1_56x56x64to64, 56, 56, 64, 64, 3, 1, 1, 1, false);
CALV_CONV(k3s1_28x28x128to128, 28, 28, 128, 128, 3, 1, 1, 1, false);
CALV_CONV(k3s1_112x112x32to64, 112, 112, 32, 64, 3, 1, 1, 1, false);
CALV_CONV(k3s2_56x56x64to128, 56, 56, 64, 128, 3, 2, 1, 1, false);
CALV_CONV(dw3s1_112x112x32, 112, 112, 32, 32, 3, 1, 1, 32, false);
CALV_CONV(dw3s2_56x56x128, 56, 56, 128, 128, 3, 2, 1, 128, false);
CALV_CONV(k5s1_28x28x64to64, 28, 28, 64, 64, 5, 1, 2, 1, false);
CALV_CONV(transposed_k4s2p1_32x32x64to32, 32, 32, 64, 32, 4, 2, 1, 1, true);
CALV_CONV(direct_k8n4_128x128, 128, 128, 8, 4, 3, 1, 1, 1, false);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::AddCustomContext("vector_kernels", CpuHasAvx2Fma() ? "AVX2+FMA" : "portable");
    benchmark::AddCustomContext("opencv", CV_VERSION);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
