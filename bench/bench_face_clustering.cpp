// Face clustering hot paths, each against its yardstick in the same
// iteration on the same data:
//
// BM_ClusterOneShot: FaceClusting_DoClustering over 2000 random 128-float
//   unit vectors (one-shot agglomeration; random vectors rarely merge, so
//   the distance matrix dominates) against cv::batchDistance computing the
//   same all-pairs L2 matrix.  Counter ours_per_yardstick (target <= 2.5).
//
// BM_MatchBatch: FaceRecognition::match_batch of 1000 queries against a
//   10000-row gallery against the bare cv::gemm of the same product.
//   Counter ours_per_yardstick (target <= 1.1).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/modules/faceclustering/src/FaceClustingInterface.h"
#include "vision/modules/faceclustering/src/FaceRecognition.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<float> UnitVectors(int n, int dim, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> g(0.f, 1.f);
    std::vector<float> v(static_cast<size_t>(n) * dim);
    for (int i = 0; i < n; ++i) {
        float norm = 0.f;
        for (int k = 0; k < dim; ++k) {
            const float x = g(rng);
            v[static_cast<size_t>(i) * dim + k] = x;
            norm += x * x;
        }
        norm = std::sqrt(norm);
        for (int k = 0; k < dim; ++k) v[static_cast<size_t>(i) * dim + k] /= norm;
    }
    return v;
}

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

void BM_ClusterOneShot(benchmark::State& state) {
    const int n = 2000, dim = 128;
    const std::vector<float> v = UnitVectors(n, dim, 1);
    const cv::Mat m(n, dim, CV_32F, const_cast<float*>(v.data()));
    void* h = nullptr;
    FaceClusting_CreateHandler(&h);
    double ours = 0, yard = 0;
    for (auto _ : state) {
        std::vector<std::vector<int>> clusters;
        const auto t0 = Clock::now();
        if (FaceClusting_DoClustering(h, v.data(), n, clusters) != 0) state.SkipWithError("clustering failed");
        const auto t1 = Clock::now();
        cv::Mat dist;
        cv::batchDistance(m, m, dist, CV_32F, cv::noArray(), cv::NORM_L2);
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(clusters.data());
        benchmark::DoNotOptimize(dist.data);
        ours += Seconds(t0, t1);
        yard += Seconds(t1, t2);
    }
    FaceClusting_ReleaseHandle(h);
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["ours_ms"] = benchmark::Counter(ours * 1e3 / state.iterations());
    state.counters["yardstick_ms"] = benchmark::Counter(yard * 1e3 / state.iterations());
    state.counters["ours_per_yardstick"] = ours / yard;
}
BENCHMARK(BM_ClusterOneShot)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MatchBatch(benchmark::State& state) {
    const int rows = 10000, queries = 1000, dim = 128;
    const std::vector<float> gallery = UnitVectors(rows, dim, 2);
    const std::vector<float> q = UnitVectors(queries, dim, 3);
    std::string data;
    auto putInt = [&](int32_t x) { data.append(reinterpret_cast<const char*>(&x), 4); };
    putInt(4);
    data += "demo";
    putInt(dim);
    putInt(rows / 4);
    for (int k = 0; k < rows / 4; ++k) putInt(4);
    data.append(reinterpret_cast<const char*>(gallery.data()), gallery.size() * sizeof(float));
    vorpa::faceclusting::FaceRecognition rec;
    if (rec.init_data(data.data(), static_cast<int>(data.size())) != 0) state.SkipWithError("gallery rejected");
    const cv::Mat g(rows, dim, CV_32F, const_cast<float*>(gallery.data()));
    const cv::Mat qm(queries, dim, CV_32F, const_cast<float*>(q.data()));
    double ours = 0, yard = 0;
    for (auto _ : state) {
        std::vector<int> ids;
        ids.reserve(queries);
        const auto t0 = Clock::now();
        rec.match_batch(q.data(), queries, ids);
        const auto t1 = Clock::now();
        cv::Mat s;
        cv::gemm(g, qm, 1.0, cv::noArray(), 0.0, s, cv::GEMM_2_T);
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(ids.data());
        benchmark::DoNotOptimize(s.data);
        ours += Seconds(t0, t1);
        yard += Seconds(t1, t2);
    }
    state.SetItemsProcessed(state.iterations() * queries);
    state.counters["ours_ms"] = benchmark::Counter(ours * 1e3 / state.iterations());
    state.counters["yardstick_ms"] = benchmark::Counter(yard * 1e3 / state.iterations());
    state.counters["ours_per_yardstick"] = ours / yard;
}
BENCHMARK(BM_MatchBatch)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
