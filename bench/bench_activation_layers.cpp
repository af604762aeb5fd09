// Activation, elementwise and softmax layers of the CPU inference engine on
// a 1 x 112 x 112 x 64 tensor, against OpenCV's dnn layers of the same
// operation (Debian's libopencv-dev, used only here as the yardstick).
//
// Each iteration runs our layer and OpenCV's once each on the same data (one
// thread each side unless the name says otherwise); the manual time is ours,
// and the counters give both times and ours_per_opencv (below 1: ours is
// faster).  Fixed-point forms of our layers are set against OpenCV's float
// layer, which has no fixed-point form.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/dnn/all_layers.hpp>
#include <opencv2/dnn/shape_utils.hpp>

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

constexpr int kH = 112, kW = 112, kC = 64;
constexpr int kCount = kH * kW * kC;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// One of our layers built from its line over inputs "a" (and "b").
struct Ours {
    Ours(const std::string& line, int type, int pixels, int channels, bool second_per_channel, int threads) {
        RegisterBuiltinLayers();
        net.setThreads(threads);
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> dist(-6.0f, 6.0f);
        auto make = [&](const char* name, int p, int c) {
            auto blob = std::make_unique<Blob>();
            blob->Alloc(1, 1, p, c, type, 4, 4, kBlobUsagePlanned);
            for (int i = 0; i < blob->count_; ++i) {
                const float v = dist(rng);
                if (type == 4) blob->data<float>()[i] = v;
                if (type == 2) blob->data<int16_t>()[i] = static_cast<int16_t>(v * 16);
                if (type == 1) blob->data<int8_t>()[i] = static_cast<int8_t>(v * 16);
            }
            store->blobs_[std::string(name) + "_output"] = blob.get();
            inputs.push_back(std::move(blob));
        };
        make("a", pixels, channels);
        make("b", second_per_channel ? 1 : pixels, channels);
        StringParser p(line);
        LayerSetup s(line, nullptr, store);
        ok = FindLayerType(p.NextString())(s) == 0 && s.layer->Reshape(store) == 0;
        layer = s.layer;
        layer->net_ = &net;
        out.resize(static_cast<size_t>(layer->LayerOutputByteNum()) + 64);
        layer->SetOutputMem(out.data());
    }
    Net net;
    std::shared_ptr<MemStore> store = std::make_shared<MemStore>();
    std::vector<std::unique_ptr<Blob>> inputs;
    std::shared_ptr<Layer> layer;
    std::vector<unsigned char> out;
    bool ok = false;
};

// OpenCV's layer over NCHW float data of the same element count.
struct Theirs {
    Theirs(cv::Ptr<cv::dnn::Layer> l, std::vector<int> shape, std::vector<int> second) : layer(l) {
        cv::RNG rng(3);
        inputs.emplace_back(shape, CV_32F);
        rng.fill(inputs.back(), cv::RNG::UNIFORM, -6, 6);
        if (!second.empty()) {
            inputs.emplace_back(second, CV_32F);
            rng.fill(inputs.back(), cv::RNG::UNIFORM, -6, 6);
        }
        outputs.emplace_back(shape, CV_32F);
        // Some layers size themselves while their shapes are asked for.
        std::vector<cv::dnn::MatShape> in_shapes, out_shapes, internal_shapes;
        for (const cv::Mat& m : inputs) in_shapes.push_back(cv::dnn::shape(m));
        layer->getMemoryShapes(in_shapes, 1, out_shapes, internal_shapes);
        for (const cv::dnn::MatShape& shape_of : internal_shapes) internals.emplace_back(shape_of, CV_32F);
        layer->finalize(cv::_InputArray(inputs), cv::_OutputArray(outputs));
    }
    void run() { layer->forward(inputs, outputs, internals); }
    cv::Ptr<cv::dnn::Layer> layer;
    std::vector<cv::Mat> inputs, outputs, internals;
};

cv::dnn::LayerParams Params(const char* type) {
    cv::dnn::LayerParams p;
    p.type = type;
    p.name = type;
    return p;
}

void Compare(benchmark::State& state, Ours& ours, Theirs& theirs, int threads) {
    if (!ours.ok) {
        state.SkipWithError("our layer did not build");
        return;
    }
    cv::setNumThreads(threads);
    ours.layer->Forward();
    theirs.run();
    double mine = 0, yard = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        ours.layer->Forward();
        const double m = secondsSince(t0);
        t0 = Clock::now();
        theirs.run();
        yard += secondsSince(t0);
        mine += m;
        state.SetIterationTime(m);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = mine * 1e3 / n;
    state.counters["opencv_ms"] = yard * 1e3 / n;
    state.counters["ours_per_opencv"] = yard > 0 ? mine / yard : 0;
    state.SetItemsProcessed(state.iterations() * int64_t{kCount});
}

const std::vector<int> kNchw = {1, kC, kH, kW};

void BM_Unary(benchmark::State& state, const char* line, const char* cv_type, int type, int threads) {
    Ours ours(line, type, kH * kW, kC, false, threads);
    cv::dnn::LayerParams p = Params(cv_type);
    cv::Ptr<cv::dnn::Layer> l;
    const std::string t = cv_type;
    if (t == "ReLU") l = cv::dnn::ReLULayer::create(p);
    if (t == "Sigmoid") l = cv::dnn::SigmoidLayer::create(p);
    if (t == "TanH") l = cv::dnn::TanHLayer::create(p);
    if (t == "HardSigmoid") {
        p.set("alpha", 1.0f / 6);
        p.set("beta", 0.5f);
        l = cv::dnn::HardSigmoidLayer::create(p);
    }
    if (t == "HardSwish") l = cv::dnn::HardSwishLayer::create(p);
    Theirs theirs(l, kNchw, {});
    Compare(state, ours, theirs, threads);
}

void BM_Eltwise(benchmark::State& state, const char* line, int type) {
    Ours ours(line, type, kH * kW, kC, false, 1);
    cv::dnn::LayerParams p = Params("Eltwise");
    p.set("operation", "sum");
    Theirs theirs(cv::dnn::EltwiseLayer::create(p), kNchw, kNchw);
    Compare(state, ours, theirs, 1);
}

void BM_SEScale(benchmark::State& state) {
    Ours ours("SEScale s a b out 4 0 0\n", 4, kH * kW, kC, true, 1);
    cv::dnn::LayerParams p = Params("Scale");
    p.set("axis", 1);
    p.set("bias_term", false);
    Theirs theirs(cv::dnn::ScaleLayer::create(p), kNchw, {1, kC});
    Compare(state, ours, theirs, 1);
}

void BM_Softmax(benchmark::State& state, int type) {
    const int c = static_cast<int>(state.range(0));
    const int pixels = kCount / c;
    Ours ours("Softmax s a out\n", type, pixels, c, false, 1);
    cv::dnn::LayerParams p = Params("Softmax");
    p.set("axis", -1);
    Theirs theirs(cv::dnn::SoftmaxLayer::create(p), {pixels, c}, {});
    Compare(state, ours, theirs, 1);
}

#define UNARY(name, line, cv, type, threads) \
    BENCHMARK_CAPTURE(BM_Unary, name, line, cv, type, threads)->UseManualTime()->Unit(benchmark::kMicrosecond)

UNARY(relu_float, "Relu r a out 0 0\n", "ReLU", 4, 1);
UNARY(relu_int8, "Relu r a out 0 0\n", "ReLU", 1, 1);
UNARY(relu_int16, "Relu r a out 0 0\n", "ReLU", 2, 1);
UNARY(sigmoid_float, "Sigmoid s a out 4 0\n", "Sigmoid", 4, 1);
UNARY(sigmoid_int8, "Sigmoid s a out 4 0\n", "Sigmoid", 1, 1);
UNARY(sigmoid_int16, "Sigmoid s a out 4 0\n", "Sigmoid", 2, 1);
UNARY(tanh_float, "Tanh t a out 4 0\n", "TanH", 4, 1);
UNARY(tanh_float_4threads, "Tanh t a out 4 0\n", "TanH", 4, 4);
UNARY(tanh_int8, "Tanh t a out 4 0\n", "TanH", 1, 1);
UNARY(tanh_int16, "Tanh t a out 4 0\n", "TanH", 2, 1);
UNARY(hardsigmoid_float, "HardSigmoid h a out 4 0\n", "HardSigmoid", 4, 1);
UNARY(hardsigmoid_int8, "HardSigmoid h a out 1 7\n", "HardSigmoid", 1, 1);
UNARY(hardsigmoid_int16, "HardSigmoid h a out 2 11\n", "HardSigmoid", 2, 1);
UNARY(hardswish_float, "HardSwish h a out 4 0\n", "HardSwish", 4, 1);
UNARY(hardswish_int8, "HardSwish h a out 1 4\n", "HardSwish", 1, 1);
UNARY(hardswish_int16, "HardSwish h a out 2 8\n", "HardSwish", 2, 1);

BENCHMARK_CAPTURE(BM_Eltwise, float, "Eltwise e a b out 4 0 0\n", 4)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Eltwise, int8, "Eltwise e a b out 1 4 0\n", 1)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Eltwise, int16, "Eltwise e a b out 2 4 0\n", 2)->UseManualTime()->Unit(benchmark::kMicrosecond);
// Inputs at fraction 4, output at 3: the sum is requantised.
BENCHMARK_CAPTURE(BM_Eltwise, int8_requantised, "Eltwise e a b out 1 3 0\n", 1)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Eltwise, int16_requantised, "Eltwise e a b out 2 3 0\n", 2)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SEScale)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Softmax, float, 4)->Arg(2)->Arg(3)->Arg(4)->Arg(21)->Arg(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Softmax, int8, 1)->Arg(2)->Arg(3)->Arg(4)->Arg(21)->Arg(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
