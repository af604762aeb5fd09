// The makeup face models per frame.  The interpolated 240-point model's
// update with its MLS step (cache built once from the standard face), the
// same warp done point by point without the cache, the cache's weights x
// targets product against Eigen's on the same matrices, and a frame of ten
// faces for each face model with every part enabled.
#include <benchmark/benchmark.h>

#include <Eigen/Dense>

#include <memory>
#include <vector>

#include "bench/BenchTiming.h"
#include "effect/Features/FaceMakeupV2/algorithm/MakeupAlgorithm.h"
#include "effect/Features/FaceMakeupV2/algorithm/MakeupFaceTables.h"
#include "effect/Features/FaceMakeupV2/algorithm/MakeupGeometry.h"
#include "effect/Features/FaceMakeupV2/param/FaceParamPomelCV248.h"
#include "effect/Features/FaceMakeupV2/param/FaceParamV2CV240.h"
#include "effect/Features/FaceMakeupV2/param/FaceParamV2ST240.h"
#include "effect/Features/FaceMakeupV2/tests/AstronautFixture.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"

namespace {

namespace EM = LustrinEngine::EffectMakeupV2;
namespace MV = VQE::MakeupV2;
using VRC::Vec2;

AIPoint ai(const Vec2& p) { return AIPoint{p.x, p.y}; }

// The astronaut as the detector gives it, and the standard face of the
// interpolated 240-point profile (normalised).
struct Scene {
    AIFaceInfoBase face;
    AIFaceInfoExtra extra;
    std::vector<float> standard240;
    std::vector<float> standard106;
    std::vector<float> standard287;
};

std::vector<float> readFloats(const std::string& name) {
    std::ifstream in(makeup_test::astronautDataDir() + "/" + name);
    size_t n = 0;
    in >> n;
    std::vector<float> out;
    float v;
    while (out.size() < 2 * n && in >> v) out.push_back(v);
    return out;
}

const Scene& scene() {
    static const Scene s = [] {
        Scene s;
        makeup_test::AstronautFixture a;
        makeup_test::loadAstronaut(a);
        for (size_t i = 0; i < 106; ++i) s.face.points_array[i] = ai(a.landmarks[i]);
        s.face.id = 1;
        s.extra.eye_count = s.extra.eyebrow_count = s.extra.iris_count = 2;
        s.extra.lips_count = 1;
        for (size_t i = 0; i < 22; ++i) {
            s.extra.eye_left[i] = ai(a.eyes[i]);
            s.extra.eye_right[i] = ai(a.eyes[22 + i]);
        }
        for (size_t i = 0; i < 13; ++i) {
            s.extra.eyebrow_left[i] = ai(a.brows[i]);
            s.extra.eyebrow_right[i] = ai(a.brows[13 + i]);
        }
        for (size_t i = 0; i < 64; ++i) s.extra.lips[i] = ai(a.lips[i]);
        for (size_t i = 0; i < 20; ++i) {
            s.extra.left_iris[i] = ai(a.leftIris[i]);
            s.extra.right_iris[i] = ai(a.rightIris[i]);
        }
        s.standard106 = readFloats("standface106.txt");
        s.standard287 = readFloats("standface287.txt");
        std::vector<Vec2> p;
        for (size_t i = 0; i + 1 < s.standard106.size(); i += 2) p.emplace_back(s.standard106[i], s.standard106[i + 1]);
        std::vector<Vec2> all = p;
        for (const auto& part : {MV::cvtEye106to240(p), MV::cvtBrow106to240(p), MV::cvtMouth106to240(p)})
            all.insert(all.end(), part.begin(), part.end());
        for (const Vec2& q : all) {
            s.standard240.push_back(q.x);
            s.standard240.push_back(q.y);
        }
        return s;
    }();
    return s;
}

void enableAll(VQE::FaceBaseV2Param& m) {
    bool flags[VQE::MAKEUP_PART_COUNT];
    std::fill(flags, flags + VQE::MAKEUP_PART_COUNT, true);
    m.enablePart(flags, VQE::MAKEUP_PART_COUNT);
}

// The standard model and one live model of the interpolated profile, with
// the cache built.
struct CV240Pair {
    VQE::FaceParamV2CV240 standard, live;
    VQE::MakeupAlgorithm alg;
    VQE::MakeupV2::face_extra_info info;
    CV240Pair() {
        std::vector<float> s = scene().standard240;
        standard.update(s.data(), 2, static_cast<int>(s.size()), 512, 512, false);
        enableAll(live);
        VQE::FaceBaseV2Param::convertFaceExtra(2, &scene().extra, &info);
        live.update(&scene().face, 512, 512, 512, 512, &info);
        alg.runMlsAffine(&live, &standard);
    }
};

std::vector<int> warpedPoints() {
    std::vector<int> k;
    for (int i = 191; i <= 203; ++i) k.push_back(i);
    for (int i = 232; i < 295; ++i) k.push_back(i);
    return k;
}

void BM_CV240UpdateAndCachedMls(benchmark::State& state) {
    CV240Pair p;
    for (auto _ : state) {
        p.live.update(&scene().face, 512, 512, 512, 512, &p.info);
        p.alg.runMlsAffine(&p.live, &p.standard);
        benchmark::DoNotOptimize(p.live.getLandmarkWholeFace().data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CV240UpdateAndCachedMls);

void BM_CachedMls(benchmark::State& state) {
    CV240Pair p;
    for (auto _ : state) {
        p.alg.runMlsAffine(&p.live, &p.standard);
        benchmark::DoNotOptimize(p.live.getLandmarkWholeFace().data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(warpedPoints().size()));
}
BENCHMARK(BM_CachedMls);

// The same warp without the cache (and without the anchor weights).
void BM_PerPointMls(benchmark::State& state) {
    CV240Pair p;
    const std::vector<Vec2> P = p.standard.getMLsAchor(0);
    const std::vector<Vec2> Q = p.live.getMLsAchor(0);
    const std::vector<Vec2>& V = p.standard.getLandmarkWholeFace();
    std::vector<Vec2>& out = p.live.getLandmarkWholeFace();
    const std::vector<int> warped = warpedPoints();
    for (auto _ : state) {
        for (int k : warped) out[static_cast<size_t>(k)] = VQE::MakeupAlgorithm::runMLSAffineOne(P, Q, V[static_cast<size_t>(k)]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(warped.size()));
}
BENCHMARK(BM_PerPointMls);

// The per-frame product of the cache: rows x anchors weights times the
// anchors x 2 targets.
void BM_WeightsTimesTargetsCache(benchmark::State& state) {
    CV240Pair p;
    const std::vector<Vec2> P = p.standard.getMLsAchor(0);
    const std::vector<Vec2> Q = p.live.getMLsAchor(0);
    const std::vector<Vec2>& V = p.standard.getLandmarkWholeFace();
    for (auto _ : state) {
        p.alg.initMlsCache2(P, Q, EM::gFaceIndexForMlsWeight, V, 180, 294);
        benchmark::DoNotOptimize(p.alg.mlsCache().m_qStarSum.row(0));
    }
    state.SetItemsProcessed(state.iterations() * p.alg.mlsCache().m_weights.rows());
}
BENCHMARK(BM_WeightsTimesTargetsCache);

void BM_WeightsTimesTargetsEigen(benchmark::State& state) {
    CV240Pair p;
    const VQE::MlsMatrix& w = p.alg.mlsCache().m_weights;
    using RowMajor = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
    const Eigen::Map<const RowMajor> W(w.row(0), w.rows(), w.cols());
    const std::vector<Vec2> Q = p.live.getMLsAchor(0);
    RowMajor q(Q.size(), 2);
    for (size_t j = 0; j < Q.size(); ++j) {
        q(static_cast<Eigen::Index>(j), 0) = Q[j].x;
        q(static_cast<Eigen::Index>(j), 1) = Q[j].y;
    }
    RowMajor out(w.rows(), 2);
    for (auto _ : state) {
        out.noalias() = W * q;
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * w.rows());
}
BENCHMARK(BM_WeightsTimesTargetsEigen);

// The two comparisons in one loop each, with their ratio as a counter:
// how many times faster the cached warp is than the per-point one, and the
// cache's product time over Eigen's.
void BM_CachedOverPerPoint(benchmark::State& state) {
    CV240Pair p;
    const std::vector<Vec2> P = p.standard.getMLsAchor(0);
    const std::vector<Vec2> Q = p.live.getMLsAchor(0);
    const std::vector<Vec2>& V = p.standard.getLandmarkWholeFace();
    std::vector<Vec2> out = V;
    const std::vector<int> warped = warpedPoints();
    const bench::SideBySide t = bench::timeSideBySide(
        state, [&] { p.alg.runMlsAffine(&p.live, &p.standard); },
        [&] {
            for (int k : warped)
                out[static_cast<size_t>(k)] = VQE::MakeupAlgorithm::runMLSAffineOne(P, Q, V[static_cast<size_t>(k)]);
            benchmark::DoNotOptimize(out.data());
        });
    state.counters["speedup"] = t.theirs / t.ours;
}
BENCHMARK(BM_CachedOverPerPoint)->UseManualTime();

void BM_ProductOverEigen(benchmark::State& state) {
    CV240Pair p;
    const std::vector<Vec2> P = p.standard.getMLsAchor(0);
    const std::vector<Vec2> Q = p.live.getMLsAchor(0);
    const std::vector<Vec2>& V = p.standard.getLandmarkWholeFace();
    const VQE::MlsMatrix& w = p.alg.mlsCache().m_weights;
    using RowMajor = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
    const Eigen::Map<const RowMajor> W(w.row(0), w.rows(), w.cols());
    RowMajor q(Q.size(), 2), out(w.rows(), 2);
    for (size_t j = 0; j < Q.size(); ++j) {
        q(static_cast<Eigen::Index>(j), 0) = Q[j].x;
        q(static_cast<Eigen::Index>(j), 1) = Q[j].y;
    }
    const bench::SideBySide t = bench::timeSideBySide(
        state, [&] { p.alg.initMlsCache2(P, Q, EM::gFaceIndexForMlsWeight, V, 180, 294); },
        [&] {
            out.noalias() = W * q;
            benchmark::DoNotOptimize(out.data());
        });
    state.counters["over_eigen"] = t.ours / t.theirs;
}
BENCHMARK(BM_ProductOverEigen)->UseManualTime();

// Ten faces of one frame, every part enabled: update, the mouth decision and
// the brow thinning each part filter asks for.
template <class Model>
void BM_FrameOfTenFaces(benchmark::State& state) {
    const int sdkType = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<Model>> models;
    std::vector<VQE::MakeupV2::face_extra_info> infos(10);
    std::unique_ptr<Model> standard(new Model);
    std::vector<float> s = sdkType == 0   ? scene().standard106
                           : sdkType == 2 ? scene().standard240
                           : sdkType == 3 ? scene().standard287
                                          : readFloats("standface240.txt");
    standard->update(s.data(), 2, static_cast<int>(s.size()), 512, 512, true);
    for (int i = 0; i < 10; ++i) {
        models.emplace_back(new Model);
        enableAll(*models.back());
    }
    VQE::MakeupAlgorithm alg;
    for (auto _ : state) {
        for (size_t i = 0; i < 10; ++i) {
            VQE::FaceBaseV2Param::convertFaceExtra(sdkType, &scene().extra, &infos[i]);
            models[i]->update(&scene().face, 512, 512, 512, 512, &infos[i]);
            if constexpr (std::is_same<Model, VQE::FaceParamV2CV240>::value) alg.runMlsAffine(models[i].get(), standard.get());
            benchmark::DoNotOptimize(models[i]->isMouthOpen());
            benchmark::DoNotOptimize(models[i]->getBrowThinVertex());
        }
    }
    state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK_TEMPLATE(BM_FrameOfTenFaces, VQE::FaceParamV2ST106)->Arg(0)->Name("BM_FrameOfTenFaces/ST106");
BENCHMARK_TEMPLATE(BM_FrameOfTenFaces, VQE::FaceParamV2ST240)->Arg(1)->Name("BM_FrameOfTenFaces/ST240");
BENCHMARK_TEMPLATE(BM_FrameOfTenFaces, VQE::FaceParamV2CV240)->Arg(2)->Name("BM_FrameOfTenFaces/CV240");
BENCHMARK_TEMPLATE(BM_FrameOfTenFaces, VQE::FaceParamPomelCV248)->Arg(3)->Name("BM_FrameOfTenFaces/PomelCV248");

}  // namespace
