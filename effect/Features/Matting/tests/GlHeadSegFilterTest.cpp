// The head filter on real GL: the corner layout and its refusals, factor 1
// leaving the frame as it is, factor 2 doubling a marked head about the
// crop centre, frames without a usable result, the head index, and a result
// drawn once while later readers still see it.
#include <gtest/gtest.h>

#include "effect/Features/Matting/HeadSegFilter.h"
#include "effect/Features/Matting/tests/MattingTestSupport.h"
#include "effect/algorithm/HeadSegment/HeadSegmentAlgorithm.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHeadSeg.h"
#include "render_core/core/CBundle.h"

namespace {

using namespace matting_test;
using VQE::HeadSegFilter;

constexpr int S = 256;
// The crop covers frame [96, 160]² at two crop pixels a frame pixel; the
// head mask is crop [32, 96]², i.e. frame [112, 144]².
constexpr double kAffine[6] = {2, 0, -192, 0, 2, -192};
constexpr double kScale[2] = {1, 1};

TEST(HeadSegLayoutTest, CornersAndCentre) {
    HeadSegFilter::HeadQuad q;
    ASSERT_TRUE(HeadSegFilter::layoutHead(kAffine, kScale, S, S, 2.f, q));
    EXPECT_FLOAT_EQ(q.width, 256.f);
    EXPECT_FLOAT_EQ(q.crop[0], 0.5f);
    EXPECT_FLOAT_EQ(q.crop[2], 96.f);
    // Corners c00, c10, c01, c11 at frame 96 and 160, clip −0.25 and 0.25.
    const float lo = 2.f * 96 / 256 - 1, hi = 2.f * 160 / 256 - 1;
    const float expectX[4] = {lo, hi, lo, hi}, expectY[4] = {lo, lo, hi, hi};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(q.unscaled[i].x, expectX[i], 1e-6f) << i;
        EXPECT_NEAR(q.unscaled[i].y, expectY[i], 1e-6f) << i;
        EXPECT_NEAR(q.scaled[i].x, expectX[i] * 2.f, 1e-6f) << i;  // about the centre, clip 0
        EXPECT_NEAR(q.scaled[i].y, expectY[i] * 2.f, 1e-6f) << i;
    }
    // A rotated, off-centre crop: the diagonals still cross at the crop centre.
    const double c = std::cos(0.3), s = std::sin(0.3);
    const double rotated[6] = {c, s, -40, -s, c, 10};
    ASSERT_TRUE(HeadSegFilter::layoutHead(rotated, kScale, 640, 480, 1.5f, q));
    const VRC::Vec2 centreUnscaled = (q.unscaled[0] + q.unscaled[3]) * 0.5f;
    const VRC::Vec2 centreScaled = (q.scaled[0] + q.scaled[3]) * 0.5f;
    EXPECT_NEAR(centreUnscaled.x, centreScaled.x, 1e-5f);
    EXPECT_NEAR(centreUnscaled.y, centreScaled.y, 1e-5f);
    EXPECT_NEAR((q.scaled[3] - q.scaled[0]).length(), 1.5f * (q.unscaled[3] - q.unscaled[0]).length(), 1e-4f);

    const double singular[6] = {1, 2, 0, 2, 4, 0};
    EXPECT_FALSE(HeadSegFilter::layoutHead(singular, kScale, S, S, 1.f, q));
    const double zeroScale[2] = {0, 1};
    EXPECT_FALSE(HeadSegFilter::layoutHead(kAffine, zeroScale, S, S, 1.f, q));
}

class GlHeadSeg : public GlMattingTest {
protected:
    void SetUp() override {
        GlMattingTest::SetUp();
        // A dark ramp with a bright marked square where the head mask is.
        m_frame = ramp(S, S, 40);
        for (int y = 112; y < 144; ++y)
            for (int x = 112; x < 144; ++x) {
                unsigned char* p = &m_frame[static_cast<size_t>((y * S + x) * 4)];
                p[0] = 250, p[1] = 240, p[2] = 30;
            }
        m_result = std::make_unique<algorithm_result_head_seg_st>();
        m_result->head_count = 1;
        auto& head = m_result->heads[0];
        for (int i = 0; i < 6; ++i) head.affine[i] = kAffine[i];
        head.scale[0] = kScale[0], head.scale[1] = kScale[1];
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) head.mask[y * 128 + x] = (x >= 32 && x < 96 && y >= 32 && y < 96) ? 255 : 0;
        m_result->timestamp = 1.0;
    }
    void TearDown() override {
        VQE::HeadSegmentAlgorithm::FaceIndex.store(0);
        GlMattingTest::TearDown();
    }
    VRC::CBundle frame(bool withResult) {
        VRC::CBundle b;
        b.SetInt("display_width", S);
        b.SetInt("display_height", S);
        if (withResult) b.SetHandle("headSeg", m_result.get());
        return b;
    }
    std::vector<unsigned char> run(HeadSegFilter& filter, bool withResult) {
        VRC::CBundle b = frame(withResult);
        filter.processNewFrame(b, 0);
        CALV_EXPECT_NO_GL_ERROR();
        return output();
    }
    std::vector<unsigned char> m_frame;
    std::unique_ptr<algorithm_result_head_seg_st> m_result;
};

TEST_F(GlHeadSeg, FactorOneKeepsTheFrame) {
    HeadSegFilter filter;
    auto* record = new VQE::vqe_filter_matting_st();
    record->headFactor = 1.f;
    wire(filter, record, m_frame, S, S);
    const auto out = run(filter, true);
    EXPECT_FLOAT_EQ(filter.getFactor(), 1.f);
    // The head is redrawn where it was: the frame blended with itself.
    expectImage(out, m_frame, S, S, 2, "head_factor_one");
}

TEST_F(GlHeadSeg, FactorTwoDoublesTheHeadAboutTheCentre) {
    HeadSegFilter filter;
    wire(filter, new VQE::vqe_filter_matting_st(), m_frame, S, S);
    EXPECT_FLOAT_EQ(filter.getFactor(), 1.f);
    filter.setFactor(2.f);
    VRC::CBundle b = frame(true);
    filter.processNewFrame(b, 0);
    // The configured headFactor (1.3) came in at initialisation; the key sets it again.
    filter.setFactor(2.f);
    m_result->timestamp = 2.0;
    const auto out = run(filter, true);
    // The square grows to frame [96, 160]²; the refined mask is about 0.98 inside.
    int inside = 0;
    for (int y = 100; y < 156; ++y)
        for (int x = 100; x < 156; ++x) {
            const unsigned char* p = &out[static_cast<size_t>((y * S + x) * 4)];
            if (std::abs(p[0] - 250) <= 12 && std::abs(p[1] - 240) <= 12 && std::abs(p[2] - 30) <= 12) ++inside;
        }
    EXPECT_EQ(inside, 56 * 56);
    // Outside the scaled crop ([64, 192]²) the frame is untouched; within it
    // but off the head only a faint trace of the scaled crop remains.
    EXPECT_LE(worst(out, m_frame, S, [](int x, int y) { return x < 62 || x > 194 || y < 62 || y > 194; }), 1);
    EXPECT_LE(worst(out, m_frame, S,
                    [](int x, int y) { return (x >= 66 && x < 92 && y >= 66 && y < 190); }),
              8);
}

TEST_F(GlHeadSeg, NoResultNegativeIndexAndStaleResultsLeaveTheFrame) {
    HeadSegFilter filter;
    auto* record = new VQE::vqe_filter_matting_st();
    record->headFactor = 2.f;
    wire(filter, record, m_frame, S, S);
    expectImage(run(filter, false), m_frame, S, S, 1, "head_no_result");

    filter.setHeadIndex(-1);
    EXPECT_EQ(VQE::HeadSegmentAlgorithm::FaceIndex.load(), -1);
    expectImage(run(filter, true), m_frame, S, S, 1, "head_index_off");
    filter.setHeadIndex(1);
    EXPECT_EQ(VQE::HeadSegmentAlgorithm::FaceIndex.load(), 1);

    m_result->head_count = 0;
    expectImage(run(filter, true), m_frame, S, S, 1, "head_count_zero");
    m_result->head_count = 1;

    // Drawn in the first frame it arrives in, not again while unchanged;
    // the shared result keeps its head for other readers.
    const auto drawn = run(filter, true);
    EXPECT_GT(worst(drawn, m_frame, S, [](int x, int y) { return x == 100 && y == 128; }), 50);
    EXPECT_EQ(m_result->head_count, 1);
    expectImage(run(filter, true), m_frame, S, S, 1, "head_drawn_once");
    EXPECT_EQ(m_result->head_count, 1);
    // A refreshed result (new detection time) is drawn again.
    m_result->timestamp = 5.0;
    expectImage(run(filter, true), drawn, S, S, 1, "head_refreshed");
}

TEST_F(GlHeadSeg, DisplaySizeChangesRebuildThePasses) {
    HeadSegFilter filter;
    auto* record = new VQE::vqe_filter_matting_st();
    record->headFactor = 1.f;
    wire(filter, record, m_frame, S, S);
    // Without a display size the frame size stands in.
    VRC::CBundle plain;
    plain.SetHandle("headSeg", m_result.get());
    filter.processNewFrame(plain, 0);
    expectImage(output(), m_frame, S, S, 2, "head_no_display_size");
    m_result->timestamp = 3.0;
    expectImage(run(filter, true), m_frame, S, S, 2, "head_after_rebuild");
}

}  // namespace
