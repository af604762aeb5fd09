// The makeup MLS warp per face and frame: the cached form (weights, centroids
// and inverse moments built once from the standard face; per call only the
// weighted target sums and the per-point moments) against the single-point
// form that recomputes everything, on the whole face's 92 anchors and the
// 76 points the makeup filter warps.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "effect/Features/FaceMakeupV2/algorithm/MakeupAlgorithm.h"
#include "effect/Features/FaceMakeupV2/algorithm/MakeupFaceTables.h"

namespace {

namespace EM = LustrinEngine::EffectMakeupV2;
using VRC::Vec2;

struct Face {
    std::vector<Vec2> V, P, Q, out;
    std::vector<int> warped;
};

Face face() {
    Face f;
    for (size_t i = 0; i + 1 < EM::PomelCV295UV.size(); i += 2) f.V.emplace_back(EM::PomelCV295UV[i], EM::PomelCV295UV[i + 1]);
    std::mt19937 rng(3);
    std::normal_distribution<float> jitter(0.0f, 0.01f);
    for (int i : EM::gFaceIndexForMls) {
        f.P.push_back(f.V[static_cast<size_t>(i)]);
        f.Q.push_back(f.V[static_cast<size_t>(i)] * 1.1f + Vec2(jitter(rng), jitter(rng)));
    }
    for (int k = 191; k <= 203; ++k) f.warped.push_back(k);
    for (int k = 232; k < static_cast<int>(f.V.size()); ++k) f.warped.push_back(k);
    f.out = f.V;
    return f;
}

void BM_MlsCached(benchmark::State& state) {
    Face f = face();
    VQE::MakeupAlgorithm alg;
    const int last = static_cast<int>(f.V.size()) - 1;
    alg.initMlsCache2(f.P, f.Q, EM::gFaceIndexForMlsWeight, f.V, 180, last);
    for (auto _ : state) {
        alg.initMlsCache2(f.P, f.Q, EM::gFaceIndexForMlsWeight, f.V, 180, last);
        for (int k : f.warped) alg.MlsAffineWithCache2(f.P, f.Q, f.V, f.out, k);
        benchmark::DoNotOptimize(f.out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(f.warped.size()));
}
BENCHMARK(BM_MlsCached);

void BM_MlsUncached(benchmark::State& state) {
    Face f = face();
    for (auto _ : state) {
        for (int k : f.warped) f.out[static_cast<size_t>(k)] = VQE::MakeupAlgorithm::runMLSAffineOne(f.P, f.Q, f.V[static_cast<size_t>(k)]);
        benchmark::DoNotOptimize(f.out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(f.warped.size()));
}
BENCHMARK(BM_MlsUncached);

}  // namespace
