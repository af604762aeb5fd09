// The matte smoother's blend kernel against a plain std::exp loop, and one
// non-key matting frame (flow, carry, smoothing, alpha) against OpenCV's DIS
// forward plus backward flow on the same frames.  The ratio counters are
// ours / theirs.

#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <random>
#include <vector>

#include "bench/BenchTiming.h"
#include "tools/nnpack/ContainerWriter.h"
#include "vision/core/testing/TestNets.h"
#include "vision/modules/matting/src/MattingBlend.h"
#include "vision/modules/matting/src/PortraitMatting.h"

namespace {

void BM_BlendKernel(benchmark::State& state) {
    const int n = 128 * 224;
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<float> in(n), pred(n), v(n), out(n), ref(n);
    for (int i = 0; i < n; ++i) in[i] = unit(rng), pred[i] = unit(rng), v[i] = 2.0f * unit(rng);
    const bench::SideBySide t = bench::timeSideBySide(
        state, [&] { vorpa::BlendCarriedMatte(in.data(), pred.data(), v.data(), 0.8f, out.data(), n); },
        [&] { vorpa::BlendCarriedMatteReference(in.data(), pred.data(), v.data(), 0.8f, ref.data(), n); });
    state.counters["ratio"] = t.ours / t.theirs;
    state.counters["ref_ms"] = bench::msPerIteration(state, t.theirs);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_BlendKernel)->UseManualTime();

cv::Mat Textured(int w, int h) {
    cv::Mat m(h, w, CV_8UC3);
    std::mt19937 rng(4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) m.at<cv::Vec3b>(y, x) = cv::Vec3b(rng() & 63, rng() & 63, 0);
    m(cv::Rect(30, 40, 60, 150)).setTo(cv::Scalar(0, 0, 255));
    return m;
}

void BM_NonKeyFrame(benchmark::State& state) {
    vorpa::testing::TestNetBuilder b(vorpa::testing::NetForm::kFloat, 224, 128, 3, "data");
    b.Shift("nn_3", "data", {vorpa::testing::Tap{0, 0, 0, 1.0f}, vorpa::testing::Tap{2, 0, 0, 1.0f}}, 0);
    b.GlobalPool("gp", "data");
    b.Constant("prob_cls", "gp", {0.01f, 0.99f});
    const vorpa::testing::TestNet net = b.Build({"nn_3", "prob_cls"});
    const std::vector<uint8_t> model =
        nnpack::WriteContainer(net.config, std::vector<uint8_t>(net.weight.begin(), net.weight.end()), {});
    vorpa::PortraitMatting m;
    if (m.InitModelFromBuf(reinterpret_cast<const char*>(model.data()), static_cast<int>(model.size()), 0) != 0 ||
        m.InitParam(128, 224) != 0) {
        state.SkipWithError("model");
        return;
    }
    const cv::Mat frame = Textured(128, 224);
    std::vector<unsigned char> alpha(128 * 224);
    m.Process(frame, kClockwiseRotate_0, alpha.data());
    cv::Mat grey;
    cv::cvtColor(frame, grey, cv::COLOR_BGR2GRAY);
    cv::Ptr<cv::DISOpticalFlow> dis = cv::DISOpticalFlow::create(cv::DISOpticalFlow::PRESET_ULTRAFAST);
    cv::Mat fwd, bwd;
    const long long ran = m.inference_count_;
    const bench::SideBySide t = bench::timeSideBySide(
        state,
        [&] {
            m.invoke_counter_ = 1;  // keep the refresh away
            m.Process(frame, kClockwiseRotate_0, alpha.data());
        },
        [&] {
            dis->calc(grey, grey, fwd);
            dis->calc(grey, grey, bwd);
        });
    if (m.inference_count_ != ran) state.SkipWithError("a key frame ran the network");
    state.counters["ratio"] = t.ours / t.theirs;
    state.counters["dis_ms"] = bench::msPerIteration(state, t.theirs);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NonKeyFrame)->UseManualTime();

// The same with OpenCV on one thread: the CPU work of both sides without the
// thread pool's wake-ups, which dominate at this size on a busy machine.
void BM_NonKeyFrameOneThread(benchmark::State& state) {
    const int before = cv::getNumThreads();
    cv::setNumThreads(1);
    BM_NonKeyFrame(state);
    cv::setNumThreads(before);
}
BENCHMARK(BM_NonKeyFrameOneThread)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
