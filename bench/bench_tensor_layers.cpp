// Tensor layers of the CPU inference engine, each against its yardstick in
// the same program on the same data, one thread:
//  - moving layers (concat, slice, reshape, crop, pad, depth-to-space)
//    against memcpy of their output bytes: copy_ratio = memcpy time / our
//    time (1 = as fast as memcpy);
//  - pooling on 1 x 112 x 112 x 64 against OpenCV's dnn pooling layer
//    (float NCHW; it has no fixed-point form): ours_per_opencv = our time /
//    its time (below 1: ours is faster);
//  - up-sampling against cv::resize on the same HWC data, float and int16.
// OpenCV (Debian's libopencv-dev) is used only here, as the yardstick.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/dnn/all_layers.hpp>
#include <opencv2/dnn/shape_utils.hpp>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "inference/core/Blob.h"
#include "inference/core/Layer.h"
#include "inference/core/LayerRegistry.h"
#include "inference/core/MemStore.h"
#include "inference/core/Net.h"
#include "inference/core/StringParser.h"

namespace {

using namespace brevalto;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct Input {
    const char* name;
    int n, h, w, c, type, fl;
};

// One of our layers built from its line over the given inputs.
struct Ours {
    Ours(const std::string& line, const std::vector<Input>& ins) {
        RegisterBuiltinLayers();
        net.setThreads(1);
        std::mt19937 rng(3);
        std::uniform_int_distribution<int> dist(-100, 100);
        for (const Input& in : ins) {
            auto blob = std::make_unique<Blob>();
            blob->Alloc(in.n, in.h, in.w, in.c, in.type, in.fl, 4, kBlobUsagePlanned);
            for (int i = 0; i < blob->count_; ++i) {
                const int v = dist(rng);
                if (in.type == 4) blob->data<float>()[i] = static_cast<float>(v) / 8;
                if (in.type == 2) blob->data<int16_t>()[i] = static_cast<int16_t>(v * 8);
                if (in.type == 1) blob->data<int8_t>()[i] = static_cast<int8_t>(v);
            }
            store->blobs_[std::string(in.name) + "_output"] = blob.get();
            inputs.push_back(std::move(blob));
        }
        StringParser p(line);
        LayerSetup s(line, nullptr, store);
        ok = FindLayerType(p.NextString())(s) == 0 && s.layer->Reshape(store) == 0;
        layer = s.layer;
        if (!layer) return;
        layer->net_ = &net;
        bytes = layer->LayerOutputByteNum();
        out.resize(static_cast<size_t>(bytes) + 64);
        layer->SetOutputMem(out.data());
    }
    Net net;
    std::shared_ptr<MemStore> store = std::make_shared<MemStore>();
    std::vector<std::unique_ptr<Blob>> inputs;
    std::shared_ptr<Layer> layer;
    std::vector<unsigned char> out;
    int bytes = 0;
    bool ok = false;
};

// Times ours against a yardstick run in the same iteration.
template <class Yard>
void Compare(benchmark::State& state, Ours& ours, Yard&& yard, const char* ratio_name, bool ratio_yard_over_ours) {
    if (!ours.ok) {
        state.SkipWithError("our layer did not build");
        return;
    }
    ours.layer->Forward();
    yard();
    double mine = 0, theirs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        ours.layer->Forward();
        const double m = secondsSince(t0);
        t0 = Clock::now();
        yard();
        theirs += secondsSince(t0);
        mine += m;
        state.SetIterationTime(m);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_us"] = mine * 1e6 / n;
    state.counters["yardstick_us"] = theirs * 1e6 / n;
    state.counters[ratio_name] = ratio_yard_over_ours ? (mine > 0 ? theirs / mine : 0) : (theirs > 0 ? mine / theirs : 0);
    state.SetBytesProcessed(state.iterations() * int64_t{ours.bytes});
}

// ---- moving layers against memcpy of the same bytes ----

void BM_Copy(benchmark::State& state, const char* line, std::vector<Input> ins) {
    Ours ours(line, ins);
    std::vector<unsigned char> src(static_cast<size_t>(ours.bytes) + 64, 1), dst(static_cast<size_t>(ours.bytes) + 64);
    Compare(state, ours, [&] {
        std::memcpy(dst.data(), src.data(), static_cast<size_t>(ours.bytes));
        benchmark::DoNotOptimize(dst.data());
    }, "copy_ratio", true);
}

#define COPY(name, line, ...) \
    BENCHMARK_CAPTURE(BM_Copy, name, line, std::vector<Input>{__VA_ARGS__})->UseManualTime()->Unit(benchmark::kMicrosecond)

COPY(concat2_float, "Concat c 2 a b out 4 0\n", {"a", 1, 112, 112, 32, 4, 0}, {"b", 1, 112, 112, 32, 4, 0});
COPY(concat4_float, "Concat c 4 a b d e out 4 0\n", {"a", 1, 112, 112, 16, 4, 0}, {"b", 1, 112, 112, 16, 4, 0},
     {"d", 1, 112, 112, 16, 4, 0}, {"e", 1, 112, 112, 16, 4, 0});
COPY(concat2_int8, "Concat c 2 a b out 1 4\n", {"a", 1, 112, 112, 32, 1, 4}, {"b", 1, 112, 112, 32, 1, 4});
COPY(concat4_int8, "Concat c 4 a b d e out 1 4\n", {"a", 1, 112, 112, 16, 1, 4}, {"b", 1, 112, 112, 16, 1, 4},
     {"d", 1, 112, 112, 16, 1, 4}, {"e", 1, 112, 112, 16, 1, 4});
// Fraction conversion: the second bottom is rounded, the first copied.
COPY(concat2_int8_converted, "Concat c 2 a b out 1 4\n", {"a", 1, 112, 112, 32, 1, 4}, {"b", 1, 112, 112, 32, 1, 6});
COPY(concat2_int16_converted, "Concat c 2 a b out 2 4\n", {"a", 1, 112, 112, 32, 2, 5}, {"b", 1, 112, 112, 32, 2, 6});
COPY(slice2_float, "Slice s a 1 0 2 t0 0 t1 0\n", {"a", 1, 112, 112, 64, 4, 0});
COPY(slice2_int8, "Slice s a 1 0 2 t0 4 t1 4\n", {"a", 1, 112, 112, 64, 1, 4});
COPY(slice2_int8_converted, "Slice s a 1 0 2 t0 4 t1 3\n", {"a", 1, 112, 112, 64, 1, 4});
COPY(reshape_float, "Reshape r 0 0 -1 32 a out\n", {"a", 1, 112, 112, 64, 4, 0});
COPY(crop_float, "Crop c 1 1 0 110 110 64 a out\n", {"a", 1, 112, 112, 64, 4, 0});
COPY(crop_int8, "Crop c 1 1 0 110 110 64 a out\n", {"a", 1, 112, 112, 64, 1, 4});
COPY(pad_float, "Pad2d p 1 1 1 1 a out\n", {"a", 1, 110, 110, 64, 4, 0});
COPY(pad_int8, "Pad2d p 1 1 1 1 a out\n", {"a", 1, 110, 110, 64, 1, 4});
COPY(depth2space_float, "Depth2Space d 2 a out\n", {"a", 1, 56, 56, 256, 4, 0});
COPY(depth2space_int8, "Depth2Space d 2 a out\n", {"a", 1, 56, 56, 256, 1, 4});

// ---- pooling against OpenCV's dnn pooling ----

struct CvPool {
    CvPool(const char* method, int k, int s, bool global) {
        cv::dnn::LayerParams p;
        p.type = "Pooling";
        p.name = "pool";
        p.set("pool", method);
        if (global) {
            p.set("global_pooling", true);
        } else {
            p.set("kernel_size", k);
            p.set("stride", s);
        }
        layer = cv::dnn::PoolingLayer::create(p);
        cv::RNG rng(3);
        inputs.emplace_back(std::vector<int>{1, 64, 112, 112}, CV_32F);
        rng.fill(inputs.back(), cv::RNG::UNIFORM, -6, 6);
        std::vector<cv::dnn::MatShape> in_shapes{cv::dnn::shape(inputs[0])}, out_shapes, internal_shapes;
        layer->getMemoryShapes(in_shapes, 1, out_shapes, internal_shapes);
        for (const auto& s2 : out_shapes) outputs.emplace_back(s2, CV_32F);
        for (const auto& s2 : internal_shapes) internals.emplace_back(s2, CV_32F);
        layer->finalize(cv::_InputArray(inputs), cv::_OutputArray(outputs));
    }
    void run() { layer->forward(inputs, outputs, internals); }
    cv::Ptr<cv::dnn::PoolingLayer> layer;
    std::vector<cv::Mat> inputs, outputs, internals;
};

void BM_Pool(benchmark::State& state, const char* method, int k, int s, bool global, int type) {
    cv::setNumThreads(1);
    const int kk = global ? 112 : k, ss = global ? 1 : s;
    const std::string line = std::string(global ? "PoolingDown" : "Pooling") + " p " + std::to_string(kk) + " " +
                             std::to_string(kk) + " " + std::to_string(ss) + " " + std::to_string(ss) + " 0 0 " +
                             std::to_string(type) + " 4 " + method + " a out" + (global ? " GLOBAL" : "") + "\n";
    Ours ours(line, {{"a", 1, 112, 112, 64, type, 4}});
    CvPool theirs(method, k, s, global);
    Compare(state, ours, [&] { theirs.run(); }, "ours_per_opencv", false);
}

#define POOL(name, method, k, s, global, type)                                                      \
    BENCHMARK_CAPTURE(BM_Pool, name, method, k, s, global, type)->UseManualTime()->Unit(benchmark::kMicrosecond)

POOL(max_3x3s2_float, "MAX", 3, 2, false, 4);
POOL(ave_3x3s2_float, "AVE", 3, 2, false, 4);
POOL(max_2x2s2_float, "MAX", 2, 2, false, 4);
POOL(ave_2x2s2_float, "AVE", 2, 2, false, 4);
POOL(max_global_float, "MAX", 0, 0, true, 4);
POOL(ave_global_float, "AVE", 0, 0, true, 4);
POOL(max_3x3s2_int8, "MAX", 3, 2, false, 1);
POOL(ave_3x3s2_int8, "AVE", 3, 2, false, 1);
POOL(max_2x2s2_int8, "MAX", 2, 2, false, 1);
POOL(ave_2x2s2_int8, "AVE", 2, 2, false, 1);
POOL(max_global_int8, "MAX", 0, 0, true, 1);
POOL(ave_global_int8, "AVE", 0, 0, true, 1);

// ---- up-sampling against cv::resize on the same HWC data ----

void BM_Resize(benchmark::State& state, const char* line, double scale, int interpolation, int type) {
    cv::setNumThreads(1);
    const int h = 112, w = 112, c = 64;
    Ours ours(line, {{"a", 1, h, w, c, type, 4}});
    cv::Mat src(h, w, type == 4 ? CV_32FC(c) : CV_16SC(c));
    if (ours.ok) std::memcpy(src.data, ours.inputs[0]->data_, static_cast<size_t>(ours.inputs[0]->byte_count_));
    cv::Mat dst;
    const cv::Size size(static_cast<int>(w * scale + 0.5), static_cast<int>(h * scale + 0.5));
    Compare(state, ours, [&] { cv::resize(src, dst, size, 0, 0, interpolation); }, "ours_per_opencv", false);
}

#define RESIZE(name, line, scale, interp, type)                                                       \
    BENCHMARK_CAPTURE(BM_Resize, name, line, scale, interp, type)->UseManualTime()->Unit(benchmark::kMicrosecond)

RESIZE(linear_x2_float, "Upsample u 2 linear 0 1 a u\n", 2.0, cv::INTER_LINEAR, 4);
RESIZE(linear_x2_int16, "Upsample u 2 linear 0 1 a u\n", 2.0, cv::INTER_LINEAR, 2);
RESIZE(linear_half_float, "Upsample u 0.5 linear 0 1 a u\n", 0.5, cv::INTER_LINEAR, 4);
RESIZE(linear_half_int16, "Upsample u 0.5 linear 0 1 a u\n", 0.5, cv::INTER_LINEAR, 2);
RESIZE(nearest_x2_float, "Upsample u 2 nearest 0 0 a u\n", 2.0, cv::INTER_NEAREST, 4);
RESIZE(nearest_x2_int16, "Upsample u 2 nearest 0 0 a u\n", 2.0, cv::INTER_NEAREST, 2);
RESIZE(nearest_half_float, "Upsample u 0.5 nearest 0 0 a u\n", 0.5, cv::INTER_NEAREST, 4);
RESIZE(nearest_half_int16, "Upsample u 0.5 nearest 0 0 a u\n", 0.5, cv::INTER_NEAREST, 2);
RESIZE(upsampling_bilinear_x2_float, "UpSampling u a u BILINEAR\n", 2.0, cv::INTER_LINEAR, 4);
RESIZE(upsampling_bilinear_x2_int16, "UpSampling u a u BILINEAR\n", 2.0, cv::INTER_LINEAR, 2);

}  // namespace
