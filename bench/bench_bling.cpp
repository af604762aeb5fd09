// Sparkle corners on a 360 x 640 grey frame against OpenCV's
// goodFeaturesToTrack (50 corners, quality 0.01) on the same frame in the
// same run.  The "ratio" counter of the corner run is its time over the
// yardstick's (target: 1.5 or less).

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <chrono>

#include "algorithm_graph/Algorithm/Bling/CornerTrack.h"

namespace {

cv::Mat frameRgba() {
    cv::Mat grey(640, 360, CV_8UC1);
    cv::RNG rng(11);
    grey.setTo(40);
    for (int i = 0; i < 60; ++i) {
        const int x = rng.uniform(0, 330), y = rng.uniform(0, 610), s = rng.uniform(8, 30);
        cv::rectangle(grey, cv::Rect(x, y, s, s), cv::Scalar(rng.uniform(60, 255)), cv::FILLED);
    }
    cv::Mat rgba;
    cv::cvtColor(grey, rgba, cv::COLOR_GRAY2RGBA);
    return rgba;
}

double yardstickSeconds(const cv::Mat& rgba, int rounds) {
    cv::Mat grey, corners;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        cv::cvtColor(rgba, grey, cv::COLOR_RGBA2GRAY);
        cv::goodFeaturesToTrack(grey, corners, 50, 0.01, 0.0);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

void BM_BlingCorners(benchmark::State& state) {
    const cv::Mat rgba = frameRgba();
    vorpa::bling::CornersDetector detector;
    float out[50][3];
    detector.corner_op(rgba.data, rgba.cols, rgba.rows, 0, out, int(rgba.step[0]), 50);  // warm-up
    const auto start = std::chrono::steady_clock::now();
    int64_t n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(detector.corner_op(rgba.data, rgba.cols, rgba.rows, 0, out, int(rgba.step[0]), 50));
        ++n;
    }
    const double mine = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(n);
    state.SetItemsProcessed(n);
    state.counters["ratio"] = mine / yardstickSeconds(rgba, 50);
}
BENCHMARK(BM_BlingCorners)->Unit(benchmark::kMillisecond);

void BM_GoodFeaturesToTrack(benchmark::State& state) {
    const cv::Mat rgba = frameRgba();
    cv::Mat grey, corners;
    for (auto _ : state) {
        cv::cvtColor(rgba, grey, cv::COLOR_RGBA2GRAY);
        cv::goodFeaturesToTrack(grey, corners, 50, 0.01, 0.0);
        benchmark::DoNotOptimize(corners.data);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GoodFeaturesToTrack)->Unit(benchmark::kMillisecond);

}  // namespace
