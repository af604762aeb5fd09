// 2D sticker V3 placement: 64 four-point instances per frame.  The perspective
// solve runs against OpenCV's getPerspectiveTransform on the same points in
// the same run (the ratio is the counter "vs_opencv"); the whole
// calculateVertices per instance (tracking lookup, solve, mapping) is
// reported on faces in the frame bundle.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <opencv2/imgproc.hpp>
#include <random>
#include <vector>

#include "effect/Features/2DStickerV3/filter/Sticker2DV3Filter.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"

namespace {

constexpr int kInstances = 64;

struct Quads {
    std::vector<VRC::Vec2> src, dst;  // kInstances × 4
    std::vector<cv::Point2f> cvSrc, cvDst;
};

Quads makeQuads() {
    Quads q;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> jitter(-0.15f, 0.15f);
    const VRC::Vec2 base[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < kInstances; ++i)
        for (int k = 0; k < 4; ++k) {
            const VRC::Vec2 s = base[k] + VRC::Vec2(jitter(rng), jitter(rng));
            const VRC::Vec2 d = base[k] * 0.3f + VRC::Vec2(0.1f * (i % 8), 0.1f * (i / 8)) + VRC::Vec2(jitter(rng), jitter(rng)) * 0.1f;
            q.src.push_back(s);
            q.dst.push_back(d);
            q.cvSrc.emplace_back(s.x, s.y);
            q.cvDst.emplace_back(d.x, d.y);
        }
    return q;
}

double secondsOf(const std::chrono::steady_clock::time_point& a, const std::chrono::steady_clock::time_point& b) {
    return std::chrono::duration<double>(b - a).count();
}

void BM_PerspectiveLUvsOpenCV(benchmark::State& state) {
    const Quads q = makeQuads();
    float m[9];
    double ours = 0.0, theirs = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kInstances; ++i) {
            VQE::Sticker2DV3Filter::getPerspectiveTransformLU(&q.src[4 * i], &q.dst[4 * i], m);
            benchmark::DoNotOptimize(m);
        }
        const auto t1 = std::chrono::steady_clock::now();
        for (int i = 0; i < kInstances; ++i) {
            cv::Mat h = cv::getPerspectiveTransform(&q.cvSrc[4 * i], &q.cvDst[4 * i]);
            benchmark::DoNotOptimize(h.data);
        }
        const auto t2 = std::chrono::steady_clock::now();
        ours += secondsOf(t0, t1);
        theirs += secondsOf(t1, t2);
    }
    state.SetItemsProcessed(state.iterations() * kInstances);
    state.counters["ns_per_solve"] = ours * 1e9 / (static_cast<double>(state.iterations()) * kInstances);
    state.counters["opencv_ns_per_solve"] = theirs * 1e9 / (static_cast<double>(state.iterations()) * kInstances);
    state.counters["vs_opencv"] = ours > 0 ? theirs / ours : 0.0;
}
BENCHMARK(BM_PerspectiveLUvsOpenCV);

// The placement of 64 instances of a four-point clip, each on its own face.
void BM_CalculateVertices64(benchmark::State& state) {
    static algorithm_result_face_st faces;
    faces.face_info.face_count = 10;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> at(100.f, 600.f);
    for (int f = 0; f < 10; ++f)
        for (int n = 0; n < 106; ++n) faces.face_info.base_infos[f].points_array[n] = {at(rng), at(rng)};
    VRC::CBundle bundle;
    bundle.SetHandle("facedetect", &faces);
    bundle.SetInt("display_width", 720);
    bundle.SetInt("display_height", 1280);

    VQE::vqe_2dsticker_v3_clip_st c;
    c.name = "c";
    c.transformType = "FOLLOW";
    c.width = 64;
    c.height = 64;
    c.transformParams.relation.assign(VQE::STICKER_V3_RELATION_COUNT, 0);
    c.transformParams.relation[VQE::STICKER_V3_FACE106] = 1;
    c.transformParams.relationIndex = {0};
    c.transformParams.position.assign(4, VQE::vqe_2dsticker_v3_position_st());
    const char* idx[4] = {"33", "42", "84", "90"};
    const VRC::Vec2 anchors[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int k = 0; k < 4; ++k) {
        VQE::vqe_2dsticker_v3_position_point_st p;
        p.relationType = "face106";
        p.idx = idx[k];
        p.weight = 1.f;
        c.transformParams.position[k].points.push_back(p);
        c.transformParams.position[k].anchor = anchors[k];
        c.transformParams.position[k].hasAnchor = true;
    }
    VQE::Sticker2DV3Filter filter;
    auto* param = new VQE::vqe_filter_2dsticker_v3_st();
    param->parts["e"].clips["c"] = c;
    filter.setParam(param);
    filter.setViewport(VRC::Viewport(0, 0, 720, 1280));
    filter.initialize(bundle);
    std::vector<VRC::Vec2> quad;
    for (auto _ : state) {
        filter.getTracker()->update(bundle);
        for (int i = 0; i < kInstances; ++i) {
            VQE::vqe_2dsticker_v3_clip_st copy = c;
            filter.calculateVertices("e", copy, i % 10, 0, 0, quad, 0);
            benchmark::DoNotOptimize(quad.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_CalculateVertices64);

}  // namespace
