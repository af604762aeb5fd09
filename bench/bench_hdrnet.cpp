// The HDR net module's CPU path on a 720 x 1280 frame, one thread: the
// trilinear slicing of the bilateral grid (twelve coefficients per pixel)
// against OpenCV's bilinear remap of the same frame (four taps), and the
// whole in-place enhancement against the same yardstick.  The ratio
// counters are ours / theirs.

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <random>
#include <string>
#include <vector>

#include "bench/BenchTiming.h"
#include "vision/core/testing/TestNets.h"
#include "vision/modules/hdrnet/src/Hdrnet.h"
#include "vision/modules/hdrnet/src/HdrnetInterface.h"

namespace {

constexpr int kH = 720, kW = 1280;

cv::Mat Frame(int type) {
    cv::Mat m(kH, kW, type);
    cv::RNG(17).fill(m, cv::RNG::UNIFORM, 0, 256);
    cv::GaussianBlur(m, m, cv::Size(9, 9), 3.0);
    return m;
}

// A map that moves every pixel by a fraction, so remap interpolates.
cv::Mat ShiftMap() {
    cv::Mat map(kH, kW, CV_32FC2);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) map.at<cv::Vec2f>(y, x) = cv::Vec2f(x + 0.37f, y + 0.61f);
    return map;
}

std::vector<float> Grid() {
    std::vector<float> g(vorpa::hdrnet::kGridSize);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> small(-0.1f, 0.1f);
    for (size_t i = 0; i < g.size(); ++i) g[i] = small(rng) + ((i % 4) == (i / (4 * 8 * 256)) ? 1.0f : 0.0f);
    return g;
}

void BM_Slicing(benchmark::State& state) {
    cv::setNumThreads(1);
    const cv::Mat frame = Frame(CV_8UC3);
    cv::Mat rgbf, guide(kH, kW, CV_32FC1), out, remapped;
    frame.convertTo(rgbf, CV_32FC3, 1 / 255.0);
    cv::RNG(3).fill(guide, cv::RNG::UNIFORM, 0.0, 1.0);
    const std::vector<float> grid = Grid();
    const cv::Mat map = ShiftMap();
    vorpa::hdrnet::Hdrnet net;
    const bench::SideBySide t = bench::timeSideBySide(
        state, [&] { net.Silcing(rgbf, grid.data(), guide, out); },
        [&] { cv::remap(frame, remapped, map, cv::noArray(), cv::INTER_LINEAR, cv::BORDER_REFLECT); });
    state.counters["ratio"] = t.ours / t.theirs;
    state.counters["remap_ms"] = bench::msPerIteration(state, t.theirs);
    state.SetItemsProcessed(state.iterations() * int64_t{kH} * kW);
}
BENCHMARK(BM_Slicing)->UseManualTime()->Unit(benchmark::kMillisecond);

// A loaded handle whose network gives the identity grid.
void* LoadedHandle() {
    using vorpa::testing::NetForm;
    std::vector<float> identity(vorpa::hdrnet::kGridSize, 0.0f);
    // fusion_conv1 order: (cell, coefficient, output, bin).
    for (int cell = 0; cell < 256; ++cell)
        for (int o = 0; o < 3; ++o)
            for (int bin = 0; bin < 8; ++bin) identity[size_t(((cell * 4 + o) * 3 + o) * 8 + bin)] = 1.0f;
    const vorpa::testing::TestNet net = vorpa::testing::TestNetBuilder(NetForm::kFloat, 64, 64, 3)
                                            .GlobalPool("pool", "data")
                                            .Constant("fusion_conv1", "pool", identity)
                                            .Build({"fusion_conv1"});
    vorpa::hdrnet::HdrnetModelParam p{};
    p.ccm[0] = p.ccm[4] = p.ccm[8] = 1.0f;
    for (int t = 0; t < 16; ++t) p.shifts[3 * t] = p.shifts[3 * t + 1] = p.shifts[3 * t + 2] = t / 16.0f;
    p.slopes[0] = p.slopes[1] = p.slopes[2] = 1.0f;
    p.channel_mix_weight[0] = p.channel_mix_weight[1] = p.channel_mix_weight[2] = 1 / 3.0f;
    vpack::ModelSpec param;
    param.name = "effect_back_fast_param";
    param.config = "guide";
    param.weight.assign(reinterpret_cast<const char*>(&p), sizeof p);
    param.keyBytes = 32;
    const std::string pkg =
        vorpa::testing::PackNets({vorpa::testing::ModelOf("effect_back_fast", net), param}, "hdrnet");
    void* h = nullptr;
    if (Hdrnet_CreateHandler(&h) != 0) return nullptr;
    if (Hdrnet_InitModelFromBuf(h, 2, pkg.data(), long(pkg.size())) != 0) {
        Hdrnet_ReleaseHandle(h);
        return nullptr;
    }
    return h;
}

void BM_ProcessAllInCPU(benchmark::State& state) {
    cv::setNumThreads(1);
    void* h = LoadedHandle();
    if (!h) {
        state.SkipWithError("model");
        return;
    }
    const cv::Mat source = Frame(CV_8UC4);
    cv::Mat frame = source.clone(), remapped;
    const cv::Mat map = ShiftMap();
    const bench::SideBySide t = bench::timeSideBySide(
        state,
        [&] {
            source.copyTo(frame);
            Hdrnet_ProcessAllInCPU(h, frame.data, kH, kW, int(frame.step), 1);
        },
        [&] { cv::remap(source, remapped, map, cv::noArray(), cv::INTER_LINEAR, cv::BORDER_REFLECT); });
    Hdrnet_ReleaseHandle(h);
    state.counters["ratio"] = t.ours / t.theirs;
    state.counters["remap_ms"] = bench::msPerIteration(state, t.theirs);
    state.SetItemsProcessed(state.iterations() * int64_t{kH} * kW);
}
BENCHMARK(BM_ProcessAllInCPU)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
