// The nail module's run-based labelling against OpenCV's 8-connected
// labelling with statistics, on nail-like masks (a few rounded blobs) of the
// two sizes the module labels.  The ratio counter is ours / OpenCV's.

#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include <random>
#include <vector>

#include "bench/BenchTiming.h"
#include "vision/modules/nail/src/NailComponents.h"

namespace {

cv::Mat NailMask(int side) {
    cv::Mat m(side, side, CV_8U, cv::Scalar(0));
    std::mt19937 rng(side);
    const int r = side / 16;
    for (int i = 0; i < 5; ++i)
        cv::ellipse(m, cv::Point(side / 6 + i * side / 6, side / 3 + static_cast<int>(rng() % (side / 3))),
                    cv::Size(r, r * 3 / 2), static_cast<double>(rng() % 40) - 20, 0, 360, cv::Scalar(255), cv::FILLED);
    return m;
}

void BM_Components(benchmark::State& state) {
    const cv::Mat mask = NailMask(static_cast<int>(state.range(0)));
    vorpa::module::nail::ComponentLabeller labeller;
    std::vector<cv::Rect> boxes;
    cv::Mat labels, stats, centroids;
    const bench::SideBySide t = bench::timeSideBySide(
        state, [&] { labeller.connectedComponentsWithStats_8(mask, boxes); },
        [&] { cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8); });
    state.counters["ratio"] = t.ours / t.theirs;
    state.counters["opencv_us"] = bench::msPerIteration(state, t.theirs) * 1e3;
    state.SetItemsProcessed(state.iterations() * mask.total());
}
BENCHMARK(BM_Components)->Arg(112)->Arg(448)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
