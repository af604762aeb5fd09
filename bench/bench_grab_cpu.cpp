// The CPU halves of the general effect's grab filters, each beside an OpenCV
// yardstick in the same run on the same data:
// - histogram: calCDF plus matching on a 320 x 180 read-back, against
//   cv::calcHist of the first channel plus a cumulative sum;
// - pixel loop: calcVertexPoints on a 720 x 1280 person-shaped mask with
//   gridSize 8, against cv::findContours plus cv::distanceTransform sampled
//   over the same grid.
// Counters: ours_ms, opencv_ms and ours_per_opencv (below 1: ours is faster).

#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include <chrono>
#include <vector>

#include "bench/BenchSupport.h"
#include "effect/Features/GeneralEffect/GrabHistogramFilter.h"
#include "effect/Features/GeneralEffect/GrabPixloopFilter.h"

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void report(benchmark::State& state, double ours, double opencv) {
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = benchmark::Counter(ours * 1e3 / n);
    state.counters["opencv_ms"] = benchmark::Counter(opencv * 1e3 / n);
    state.counters["ours_per_opencv"] = benchmark::Counter(opencv > 0 ? ours / opencv : 0);
}

void BM_HistogramCdfAndMatching(benchmark::State& state) {
    constexpr int W = 320, H = 180;
    const std::vector<uint8_t> pixels = bench::randomBytes(static_cast<size_t>(W) * H * 4);
    VQE::GrabHistogramFilter filter;
    filter.setDownloadImage(pixels.data(), W, H);
    cv::Mat image(H, W, CV_8UC4, const_cast<uint8_t*>(pixels.data()));
    double ours = 0, opencv = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        filter.calCDF();
        filter.histogramMatching();
        benchmark::DoNotOptimize(filter.mapping().data());
        ours += since(start);

        start = Clock::now();
        cv::Mat hist;
        const int channels[] = {0};
        const int bins[] = {256};
        const float range[] = {0, 256};
        const float* ranges[] = {range};
        cv::calcHist(&image, 1, channels, cv::Mat(), hist, 1, bins, ranges);
        float sum = 0.f;
        for (int i = 0; i < 256; ++i) {
            sum += hist.at<float>(i) / (W * H);
            hist.at<float>(i) = sum;
        }
        benchmark::DoNotOptimize(hist.data);
        opencv += since(start);
    }
    state.SetItemsProcessed(state.iterations() * W * H);
    report(state, ours, opencv);
}
BENCHMARK(BM_HistogramCdfAndMatching)->Unit(benchmark::kMicrosecond)->MinWarmUpTime(0.2);

// A standing person: head, neck, torso and arms, filling about a third of the frame.
cv::Mat personMask(int w, int h) {
    cv::Mat mask = cv::Mat::zeros(h, w, CV_8U);
    cv::ellipse(mask, cv::Point(w / 2, h / 5), cv::Size(w / 8, h / 11), 0, 0, 360, cv::Scalar(255), cv::FILLED);
    cv::rectangle(mask, cv::Rect(w / 2 - w / 16, h / 5 + h / 12, w / 8, h / 20), cv::Scalar(255), cv::FILLED);
    cv::ellipse(mask, cv::Point(w / 2, h * 3 / 5), cv::Size(w / 4, h / 3), 0, 0, 360, cv::Scalar(255), cv::FILLED);
    cv::rectangle(mask, cv::Rect(w / 8, h / 3, w / 10, h / 3), cv::Scalar(255), cv::FILLED);
    cv::rectangle(mask, cv::Rect(w * 31 / 40, h / 3, w / 10, h / 3), cv::Scalar(255), cv::FILLED);
    return mask;
}

void BM_PixloopVertexPoints(benchmark::State& state) {
    constexpr int W = 720, H = 1280, grid = 8;
    const cv::Mat mask = personMask(W, H);
    VQE::GrabCpuImage image;
    image.width = W;
    image.height = H;
    image.pixels.resize(static_cast<size_t>(W) * H * 4);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            uint8_t* p = &image.pixels[(static_cast<size_t>(y) * W + x) * 4];
            p[0] = p[1] = p[2] = mask.at<uint8_t>(y, x);
            p[3] = 255;
        }
    VQE::GrabPixloopFilter filter;
    filter.setMaskImage(image);
    filter.setViewport(VRC::Viewport(0, 0, W, H));
    VQE::GFCommandCPUAlgorithm command({{"maskAlgorithm", "matting"},
                                        {"attPos", "mesh"},
                                        {"inputTexture", "in"},
                                        {"resultTexture", "mask"},
                                        {"gridSize", std::to_string(grid)},
                                        {"flowX", "1"},
                                        {"flowY", "0"}},
                                       VqeAlgorithmArrayExtParam());
    std::vector<float> positions, flow;
    std::vector<uint16_t> indices;
    double ours = 0, opencv = 0;
    size_t points = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        filter.calcVertexPoints(&command, positions, flow, indices);
        ours += since(start);
        points = positions.size() / 3;

        start = Clock::now();
        std::vector<std::vector<cv::Point>> contours;
        std::vector<cv::Vec4i> hierarchy;
        cv::findContours(mask.clone(), contours, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_NONE);
        cv::Mat distance;
        cv::distanceTransform(mask, distance, cv::DIST_L2, cv::DIST_MASK_PRECISE);
        float weightSum = 0.f;
        for (int y = 0; y < H; y += 2 * grid)
            for (int x = 0; x < W; x += 2 * grid) weightSum += std::min(1.f, distance.at<float>(y, x) / grid);
        benchmark::DoNotOptimize(weightSum);
        opencv += since(start);
    }
    state.counters["points"] = benchmark::Counter(static_cast<double>(points));
    state.SetItemsProcessed(state.iterations() * W * H);
    report(state, ours, opencv);
}
BENCHMARK(BM_PixloopVertexPoints)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2);

}  // namespace
