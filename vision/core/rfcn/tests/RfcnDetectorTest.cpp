#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "vision/core/rfcn/RfcnDetector.h"

namespace vorpa {
namespace {

using rfcn::Box;
using rfcn::Candidate;
using rfcn::ScoredBox;

// An 8-bit output of H x W cells with 6 g channels, all zero.
struct Output {
    std::vector<int8_t> values;
    brevalto::LayerOutput view;
    int g;
    Output(int H, int W, int g_, int fl = 0) : values(static_cast<size_t>(H) * W * 6 * g_, 0), g(g_) {
        view.data = values.data();
        view.num = 1;
        view.width = W;
        view.height = H;
        view.channel = 6 * g_;
        view.type = 1;
        view.fl = fl;
    }
    int8_t& at(int row, int col, int q, int bin) { return values[(row * view.width + col) * view.channel + q * g + bin]; }
    void fill(int q, int8_t v) {
        for (int r = 0; r < view.height; ++r)
            for (int c = 0; c < view.width; ++c)
                for (int b = 0; b < g; ++b) at(r, c, q, b) = v;
    }
};

TEST(RfcnDetectorTest, FirstStageScoresKeepTheirDivisorAtTheBorder) {
    RfcnDetector d;
    Output o(3, 3, 9);
    o.fill(1, 9);  // foreground 9 in every bin, background 0
    rfcn::ROIPooling pool{3, 3, 1.0f};
    rfcn::Blob map;
    EXPECT_EQ(d.first_score(o.view, pool, &map), 3);
    const int* s = map.data<int>();
    EXPECT_EQ(s[4], 9);  // centre: 9 bins
    EXPECT_EQ(s[0], 4);  // corner: 4 bins inside, still divided by 9
    EXPECT_EQ(s[1], 6);
    // Integer division truncates toward zero: -5 / 9 = 0.
    Output n(1, 1, 9);
    n.at(0, 0, 0, 4) = 5;
    d.first_score(n.view, pool, &map);
    EXPECT_EQ(map.data<int>()[0], 0);
}

TEST(RfcnDetectorTest, EqualLogitsGiveCandidatesOnlyBelowAZeroThreshold) {
    RfcnDetector d;
    Output o(20, 20, 9);
    o.fill(0, 7);
    o.fill(1, 7);
    rfcn::ROIPooling pool{3, 3, 1.0f};
    rfcn::Blob map;
    d.first_score(o.view, pool, &map);
    std::vector<Candidate> c;
    rfcn::Proposal zero{0, 256};
    d.first_filter(&map, zero, c);
    EXPECT_TRUE(c.empty());
    rfcn::Proposal minus{-1, 64};
    d.first_filter(&map, minus, c);
    ASSERT_EQ(c.size(), 64u);
    // Ties: by descending row, then column.
    EXPECT_EQ(c[0].row, 19);
    EXPECT_EQ(c[0].column, 19);
    EXPECT_EQ(c[1].row, 19);
    EXPECT_EQ(c[1].column, 18);
    EXPECT_EQ(c[20].row, 18);
}

TEST(RfcnDetectorTest, AnchorsAndFirstRefinement) {
    RfcnDetector d;
    std::vector<Candidate> c{{5, 1, 2}};
    RfcnDetector::ScoredBoxes boxes;
    d.first_anchor(c, rfcn::Anchor{8, 8, 1.4142f, 1.4142f}, 4, 5, boxes);
    ASSERT_EQ(boxes.size(), 1u);
    const float cx = (5 * 8 - 1) / (2.0f * 8 * 5), cy = (3 * 8 - 1) / (2.0f * 8 * 4);
    EXPECT_FLOAT_EQ(boxes[0].box.x1, cx - 1.4142f / 5);
    EXPECT_FLOAT_EQ(boxes[0].box.y2, cy + 1.4142f / 4);
    // x-centre regression 18 in one bin of the cell: S2 = 18, fl 1 -> s = 0.5.
    Output o(4, 5, 9, 1);
    o.at(1, 2, 2, 4) = 18;
    const Box before = boxes[0].box;
    d.first_proposal(o.view, rfcn::ROIPooling{3, 3, 1.0f}, rfcn::Regression{2, 2, 2, 2}, c, boxes);
    const float dcx = 0.5f * 18 * 2 / (9 * 5);
    EXPECT_FLOAT_EQ(boxes[0].box.x1, before.x1 + dcx);
    EXPECT_FLOAT_EQ(boxes[0].box.x2, before.x2 + dcx);
    EXPECT_FLOAT_EQ(boxes[0].box.y1, before.y1);
}

TEST(RfcnDetectorTest, SuppressionAtOrAboveTheThreshold) {
    RfcnDetector d;
    RfcnDetector::ScoredBoxes boxes(3);
    boxes[0].box = Box{0, 1, 0, 1};
    boxes[1].box = Box{0, 0.4f, 0, 1};   // overlap exactly 0.4: removed
    boxes[2].box = Box{2, 3, 2, 3};      // apart: kept
    std::vector<int> kept;
    d.nms(boxes, 0.4f, kept);
    EXPECT_EQ(kept, (std::vector<int>{0, 2}));
    d.nms(boxes, 0.41f, kept);
    EXPECT_EQ(kept, (std::vector<int>{0, 1, 2}));
    // Far edges are the larger of each box's two values, near edges stay x1
    // and y1: a box given backwards has no area and overlaps nothing.
    boxes[1].box = Box{0.4f, 0, 1, 0};
    d.nms(boxes, 0.4f, kept);
    EXPECT_EQ(kept, (std::vector<int>{0, 1, 2}));
}

TEST(RfcnDetectorTest, SecondStageBoxesOutsideTheMapKeepTheirPlace) {
    RfcnDetector d;
    Output o(6, 6, 25);
    o.fill(1, 50);
    RfcnDetector::ScoredBoxes in(2), out;
    in[0].score = 9;
    in[0].box = Box{2.0f, 3.0f, 2.0f, 3.0f};  // wholly outside
    in[1].score = 1;
    in[1].box = Box{0.1f, 0.6f, 0.1f, 0.6f};
    d.second_proposal(o.view, rfcn::ROIPooling{5, 5, 1.0f}, rfcn::Regression{1.7f, 1.7f, 1.7f, 1.7f},
                      rfcn::Proposal{-2, 128}, in, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].score, 50);  // inside: every bin averages 50 - 0
    EXPECT_EQ(out[1].score, 0);
    EXPECT_FLOAT_EQ(out[1].box.x1, 2.0f);
    EXPECT_FLOAT_EQ(out[1].box.y2, 3.0f);
    // The input list is sorted in place.
    EXPECT_EQ(in[0].score, 50);
    // A maximum count of zero keeps nothing.
    d.second_proposal(o.view, rfcn::ROIPooling{5, 5, 1.0f}, rfcn::Regression{}, rfcn::Proposal{-2, 0}, in, out);
    EXPECT_TRUE(out.empty());
}

TEST(RfcnDetectorTest, WholeDecoding) {
    RfcnDetector d;
    brevalto::LayerOutput input;
    input.width = 32;
    input.height = 32;
    std::vector<std::pair<int, Box>> result{{1, Box{}}};
    // No first-stage candidates: empty.
    Output flat(4, 4, 9), second(4, 4, 25);
    d.detect(input, {flat.view, flat.view}, {second.view}, result);
    EXPECT_TRUE(result.empty());
    // One cell wins on output 0; the second stage scores it 10.
    Output first(4, 4, 9);
    for (int b = 0; b < 9; ++b) first.at(1, 2, 1, b) = 20;
    second.fill(1, 10);
    d.detect(input, {first.view}, {second.view}, result);
    ASSERT_FALSE(result.empty());
    EXPECT_EQ(result[0].first, 10);
    // The strongest cell is (1, 2) or a neighbour that sees its bins; all
    // boxes come back in input pixels.
    for (const auto& r : result) {
        EXPECT_GE(r.second.x2, r.second.x1);
        EXPECT_LE(r.second.x2, 32.0f + 12.0f);
    }
    // An output of the wrong shape contributes nothing.
    Output wrong(4, 4, 8);
    ::testing::internal::CaptureStderr();
    d.detect(input, {wrong.view}, {second.view}, result);
    EXPECT_NE(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(result.empty());
    // A first-stage output without a second-stage level contributes nothing.
    d.detect(input, {flat.view, flat.view, first.view}, {second.view}, result);
    EXPECT_TRUE(result.empty());
}

}  // namespace
}  // namespace vorpa
