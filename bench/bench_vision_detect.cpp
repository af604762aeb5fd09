// SSD decoding and suppression of one frame: a three-level output of a
// 352 x 192 network input (strides 8, 16, 32, two anchors per cell, int8)
// with about a thousand candidates above the score threshold.
//
// BM_Nms: our greedy suppression of the decoded boxes (a fresh sorted copy
//   each iteration) against cv::dnn::NMSBoxes on the same scored boxes in the
//   same iteration.  Counter ours_per_opencv (at most 1: we are as fast).
// BM_GetProposals: the whole decoding (candidates, boxes, sort, suppression)
//   against the same NMSBoxes call.  Counter ours_per_opencv (target at most
//   2).  Counter boxes: candidates above the threshold.
//
// OpenCV's dnn module is only the yardstick here.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include "bench/BenchTiming.h"
#include "vision/core/ssd/Anchor.h"
#include "vision/core/ssd/Proposal.h"

namespace {

using vorpa::private_utils::predict::ModelOutput;
using namespace vorpa::private_utils::ssd;

struct Frame {
    std::vector<std::vector<int8_t>> scores, boxes;
    std::vector<ModelOutput> score_views, box_views;
    MultiScaleProposalLayer layer;
    std::vector<Box> decoded;  // above the threshold, before suppression, sorted
    std::vector<cv::Rect2d> rects;
    std::vector<float> rect_scores;

    Frame() {
        std::vector<int> base{16, 32, 64}, min_sizes{4, 4, 4}, strides{8, 16, 32};
        std::vector<std::vector<float>> scales{{1}, {1}, {1}}, ratios{{1, 2}, {1, 2}, {1, 2}};
        layer.Init(base, min_sizes, strides, scales, ratios, 100000, 100000, 0.45f, 0.6f, 8);
        std::mt19937 rng(86);
        std::uniform_int_distribution<int> logit(-40, 40), reg(-30, 30);
        const int K = 2;
        for (int l = 0; l < 3; ++l) {
            const int W = 352 / strides[l], H = 192 / strides[l];
            scores.emplace_back(static_cast<size_t>(W) * H * 2 * K);
            boxes.emplace_back(static_cast<size_t>(W) * H * 4 * K);
            for (auto& v : scores.back()) v = static_cast<int8_t>(logit(rng));
            for (auto& v : boxes.back()) v = static_cast<int8_t>(reg(rng));
        }
        for (int l = 0; l < 3; ++l) {
            const int W = 352 / strides[l], H = 192 / strides[l];
            score_views.push_back(ModelOutput{scores[l].data(), 1, H, W, 2 * K, 1, 4});
            box_views.push_back(ModelOutput{boxes[l].data(), 1, H, W, 4 * K, 1, 6});
        }
        // The boxes the suppression sees: decoded without suppressing.
        MultiScaleProposalLayer all;
        all.Init(base, min_sizes, strides, scales, ratios, 100000, 100000, 1.1f, 0.6f, 8);
        decoded = run(all);
        for (const Box& b : decoded) {
            rects.emplace_back(b.x1, b.y1, b.x2 - b.x1 + 1, b.y2 - b.y1 + 1);
            rect_scores.push_back(b.score);
        }
    }

    std::vector<Box> run(MultiScaleProposalLayer& l) {
        std::vector<ModelOutput*> b, s;
        for (auto& v : box_views) b.push_back(&v);
        for (auto& v : score_views) s.push_back(&v);
        return l.GetProposals(b, s, 352, 192);
    }
};

Frame& TheFrame() {
    static Frame frame;
    return frame;
}

void BM_Nms(benchmark::State& state) {
    Frame& f = TheFrame();
    std::vector<int> indices;
    std::vector<Box> boxes;
    const auto t = bench::timeSideBySide(
        state,
        [&] {
            boxes = f.decoded;
            DetectHelper::NMS(boxes, 100000, 100000, 0.45f);
        },
        [&] { cv::dnn::NMSBoxes(f.rects, f.rect_scores, 0.6f, 0.45f, indices); });
    state.counters["ours_per_opencv"] = t.ours / t.theirs;
    state.counters["boxes"] = static_cast<double>(f.decoded.size());
    state.counters["kept"] = static_cast<double>(boxes.size());
}
BENCHMARK(BM_Nms)->UseManualTime();

void BM_GetProposals(benchmark::State& state) {
    Frame& f = TheFrame();
    std::vector<int> indices;
    std::vector<Box> boxes;
    const auto t = bench::timeSideBySide(
        state, [&] { boxes = f.run(f.layer); },
        [&] { cv::dnn::NMSBoxes(f.rects, f.rect_scores, 0.6f, 0.45f, indices); });
    state.counters["ours_per_opencv"] = t.ours / t.theirs;
    state.counters["boxes"] = static_cast<double>(f.decoded.size());
    state.counters["kept"] = static_cast<double>(boxes.size());
}
BENCHMARK(BM_GetProposals)->UseManualTime();

}  // namespace
