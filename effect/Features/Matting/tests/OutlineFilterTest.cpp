// The outline filters' geometry and timing against the scripted contour
// module: dashes of the band, one image per quad, the moving dash, the
// contour handle's life, and the line sequences' frame advance, colour ring
// and key tables.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "effect/Features/Base/OQTImageProcessor.h"
#include "effect/Features/Matting/OutlineFilter.h"
#include "effect/Features/Matting/parser/MattingParser.h"
#include "effect/effect_framework/algorithm/AlgorithmResultMatting.h"
#include "render_core/core/CBundle.h"
#include "vision/api/testing/ScriptedMattingContourModule.h"

namespace {

using vision::testing::ScriptedMattingContourModule;

// n points whose x is their index, so a vertex names the point it came from.
std::vector<float> numbered(int n) {
    std::vector<float> p;
    for (int i = 0; i < n; ++i) {
        p.push_back(static_cast<float>(i));
        p.push_back(100.f + i);
    }
    return p;
}

std::unique_ptr<algorithm_result_matting_st> smallMask() {
    auto r = std::make_unique<algorithm_result_matting_st>();
    r->mask_width = 8;
    r->mask_height = 8;
    return r;
}

std::vector<int> xs(const std::vector<VRC::Vec3>& v) {
    std::vector<int> out;
    for (const auto& p : v) out.push_back(static_cast<int>(p.x));
    return out;
}

TEST(OutlineFilter, TypeZeroLaysDashesOfTheBandByPeriod) {
    ScriptedMattingContourModule module;
    module.contours.push_back({numbered(20), 0, {}});
    module.contours.push_back({numbered(5), 0, {}});  // shorter than the period: skipped
    VQE::OutlineFilter filter;
    filter.setBorderFrameLengthUnit(2);
    filter.setBorderFrameSpacingUnit(1);
    auto mask = smallMask();
    filter.updateVertex(mask.get());
    // ⌊(20 − 2) ÷ 6⌋ = 3 dashes of L ÷ 2 = 2 quads, 6 vertices each.
    ASSERT_EQ(filter.positions().size(), 36u);
    const std::vector<int> firstDash = {0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4};
    const std::vector<int> all = xs(filter.positions());
    EXPECT_EQ(std::vector<int>(all.begin(), all.begin() + 12), firstDash);
    EXPECT_EQ(static_cast<int>(filter.positions()[12].x), 6);  // second dash starts one period on
    EXPECT_EQ(static_cast<int>(filter.positions()[24].x), 12);
    // One image spread over the dash: u 0 … 0.5 on the first quad, 0.5 … 1 on the second.
    const auto& uv = filter.texCoords();
    EXPECT_FLOAT_EQ(uv[0].x, 0.f);
    EXPECT_FLOAT_EQ(uv[1].y, 1.f);
    EXPECT_FLOAT_EQ(uv[2].x, 0.5f);
    EXPECT_FLOAT_EQ(uv[6].x, 0.5f);
    EXPECT_FLOAT_EQ(uv[8].x, 1.f);
    EXPECT_EQ(module.count("MattingContour_SetParam(handle=h1, type=0, stability=0.98"), 1);
}

TEST(OutlineFilter, TypeOneDrawsOneImagePerGroupOfFourAndOtherTypesNothing) {
    ScriptedMattingContourModule module;
    module.contours.push_back({numbered(10), 0, {}});  // two groups, two points left over
    VQE::OutlineFilter filter;
    filter.setContourType(1);
    auto mask = smallMask();
    filter.updateVertex(mask.get());
    EXPECT_EQ(xs(filter.positions()), (std::vector<int>{0, 1, 2, 1, 3, 2, 4, 5, 6, 5, 7, 6}));
    const auto& uv = filter.texCoords();
    const float expected[6][2] = {{0, 0}, {0, 1}, {1, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int k = 0; k < 6; ++k) {
        EXPECT_FLOAT_EQ(uv[k].x, expected[k][0]);
        EXPECT_FLOAT_EQ(uv[k].y, expected[k][1]);
    }
    filter.setContourType(2);
    filter.updateVertex(mask.get());
    EXPECT_TRUE(filter.positions().empty());
    // Without a mask the module is not asked.
    module.clearCalls();
    filter.updateVertex(nullptr);
    EXPECT_EQ(module.count("MattingContour_GetContour"), 0);
}

TEST(OutlineFilter, TheContourHandleLivesAsLongAsTheFilter) {
    ScriptedMattingContourModule module;
    {
        VQE::OutlineFilter filter;
        VQE::OutlineSeqFilter seq;
        EXPECT_EQ(module.liveHandles(), 2);
    }
    EXPECT_EQ(module.liveHandles(), 0);
    EXPECT_EQ(module.badReleases(), 0);
    // Without the module the filters are made all the same and draw nothing.
}

TEST(OutlineFilter, ClipSelectionTakesTheClipsSettingsAndIgnoresBadIndices) {
    auto* record = new VQE::vqe_filter_matting_st();
    record->border = std::make_unique<VQE::vqe_matting_border_st>();
    record->border->type = 3;
    VQE::vqe_border_frame_st clip;
    clip.frameDir = "/nonexistent/";
    clip.framePrefix = "f";
    clip.frameCount = 2;
    clip.borderWidthInPixel = 33;
    clip.frameLoopCount = 4;
    clip.contourType = 1;
    record->border->frameClips.push_back(clip);
    clip.framePrefix = "../escape";
    record->border->frameClips.push_back(clip);
    VQE::OutlineFilter filter;
    filter.setParam(record);
    filter.setFrameClip(5);
    EXPECT_EQ(filter.getPreparedClip(), -1);
    filter.setFrameClip(0);
    EXPECT_EQ(filter.getPreparedClip(), 0);
    EXPECT_EQ(filter.getBorderWidth(), 33);
    EXPECT_EQ(filter.getFrameLoopCount(), 4);
    EXPECT_EQ(filter.getContourType(), 1);
    ASSERT_NE(filter.sequence(0), nullptr);
    EXPECT_EQ(filter.sequence(0)->getTotalCount(), 2u);
    // A prefix leading out of the package prepares nothing, so the clip never draws.
    filter.setFrameClip(1);
    EXPECT_EQ(filter.getFrameClip(), 1);
    EXPECT_EQ(filter.getPreparedClip(), 0);
    EXPECT_EQ(filter.sequence(1), nullptr);
    filter.setFrameLoopCount(-3);
    EXPECT_EQ(filter.getFrameLoopCount(), 4);
}

TEST(OutlineUVFilter, TheDashMovesOnePeriodAFrameAndWrapsRoundTheList) {
    VQE::OutlineUVFilter filter;
    filter.setBorderFrameLengthUnit(2);
    filter.setBorderFrameSpacingUnit(1);
    std::vector<VRC::Vec2> shortList(5, VRC::Vec2(1, 1));
    filter.updateDash(shortList);
    EXPECT_TRUE(filter.positions().empty());
    EXPECT_EQ(filter.dashOffset(), 0);  // shorter than the period: the offset stays
    std::vector<VRC::Vec2> points;
    for (int i = 0; i < 14; ++i) points.emplace_back(static_cast<float>(i), 0.f);
    filter.updateDash(points);
    EXPECT_EQ(xs(filter.positions()), (std::vector<int>{0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4}));
    EXPECT_EQ(filter.dashOffset(), 6);
    filter.updateDash(points);
    filter.updateDash(points);  // offset 12: the dash runs over the end into 0 and 1
    EXPECT_EQ(xs(filter.positions()), (std::vector<int>{12, 13, 0, 13, 1, 0, 0, 1, 2, 1, 3, 2}));
    filter.updateDash(points);  // 18 ≥ 14: back to the start
    EXPECT_EQ(static_cast<int>(filter.positions()[0].x), 0);
}

// ---- line sequences ---------------------------------------------------------

VQE::vqe_filter_matting_st* seqRecord(double fps, std::vector<int> clipFrames) {
    auto* record = new VQE::vqe_filter_matting_st();
    record->seqLines = std::make_unique<VQE::vqe_matting_seq_line_st>();
    record->seqLines->fps = fps;
    for (int frames : clipFrames) {
        VQE::vqe_line_clip_st clip;
        clip.frameCount = frames;
        clip.backColor = VRC::Color(0.f, 0.f, 1.f, 1.f);
        record->seqLines->lineClips.push_back(clip);
    }
    return record;
}

TEST(OutlineSeqFilter, TimedFramesCycleOverAllClipsAndStopAfterTheLoops) {
    VQE::OutlineSeqFilter filter;
    filter.setParam(seqRecord(25.0, {50, 25}));
    filter.configure();
    EXPECT_EQ(filter.totalFrames(), 75);
    filter.clock().setFixedTime(10000);
    filter.play(0, 1);
    filter.clock().setFixedTime(10000 + 2999);
    filter.advanceFrame();
    EXPECT_EQ(filter.frameIndex(), 74);
    EXPECT_TRUE(filter.playing());
    filter.clock().setFixedTime(10000 + 3001);  // one 3000 ms pass is over
    filter.advanceFrame();
    EXPECT_FALSE(filter.playing());
    EXPECT_EQ(filter.frameIndex(), 74);
    EXPECT_EQ(filter.loopsLeft(), 0);
}

TEST(OutlineSeqFilter, UntimedFramesAdvanceOnePerDrawAndEndlessLoopsKeepPlaying) {
    VQE::OutlineSeqFilter filter;
    filter.setParam(seqRecord(0.0, {3}));
    filter.configure();
    filter.play(0, -1);
    filter.advanceFrame();
    EXPECT_EQ(filter.frameIndex(), 1);
    filter.advanceFrame();
    filter.advanceFrame();
    EXPECT_EQ(filter.frameIndex(), 0);
    EXPECT_TRUE(filter.playing());
    filter.reset();
    EXPECT_FALSE(filter.playing());
    EXPECT_EQ(filter.loopsLeft(), -1);
}

class OutlineSeqContours : public ::testing::Test {
protected:
    void keep(VQE::OutlineSeqFilter& filter) {
        m_mask = smallMask();
        m_bundle.SetHandle("matting", m_mask.get(), algorithm_result_matting_st::kTypeTag);
        filter.updateContour(m_bundle);
    }
    ScriptedMattingContourModule m_module;
    std::unique_ptr<algorithm_result_matting_st> m_mask;
    VRC::CBundle m_bundle;
};

TEST_F(OutlineSeqContours, ContoursOfAHundredPointsOrFewerAreDropped) {
    m_module.contours.push_back({numbered(100), 0, {}});
    m_module.contours.push_back({numbered(101), 1, {}});
    VQE::OutlineSeqFilter filter;
    keep(filter);
    ASSERT_EQ(filter.contours().size(), 1u);
    EXPECT_EQ(filter.contours()[0].person, 1);
    EXPECT_EQ(m_module.count("MattingContour_SetParam(handle=h1, type=2"), 1);
}

VQE::vqe_filter_matting_st* oneUnit(int startKey, int endKey) {
    auto* record = seqRecord(0.0, {10});
    VQE::vqe_line_unit_st unit;
    unit.color = VRC::Color(1.f, 0.f, 0.f, 1.f);
    unit.startKey = startKey;
    unit.endKey = endKey;
    unit.clockwise = true;
    record->seqLines->lineClips[0].lineUnits.push_back(unit);
    return record;
}

TEST_F(OutlineSeqContours, AClockwiseUnitPaintsRoundTheEndOfTheRing) {
    auto* record = oneUnit(3, 1);  // default table: 20 and 10 percent
    m_module.contours.push_back({numbered(200), 0, std::vector<int>(21, -1)});
    VQE::OutlineSeqFilter filter;
    filter.setParam(record);
    filter.configure();
    keep(filter);
    filter.updateColor(0);
    for (int s = 0; s < 100; ++s) {
        const bool red = s >= 20 || s <= 10;
        EXPECT_FLOAT_EQ(filter.colorRing()[s].r, red ? 1.f : 0.f) << s;
        EXPECT_FLOAT_EQ(filter.colorRing()[s].b, red ? 0.f : 1.f) << s;
    }
    // Keys outside the table skip their unit.
    VQE::OutlineSeqFilter other;
    other.setParam(oneUnit(3, 21));
    other.configure();
    keep(other);
    other.updateColor(0);
    EXPECT_FLOAT_EQ(other.colorRing()[50].b, 1.f);
    EXPECT_FLOAT_EQ(other.colorRing()[20].b, 1.f);
}

TEST(OutlineSeqFilter, FixedKeyPointsRotateTheDefaultTable) {
    auto* record = seqRecord(0.0, {10});
    record->seqLines->fixedKeypoint = true;
    VQE::OutlineSeqFilter filter;
    filter.setParam(record);
    filter.configure();
    VQE::OutlineSeqFilter::Contour c;
    c.points = numbered(200);
    c.person = 2;
    c.keys = std::vector<int>(21, -1);
    c.keys[0] = 50;  // 25 percent of 200
    filter.updateKey2Index(c);
    EXPECT_EQ(filter.keyTable(2)[6], 15);  // default 90, turned by 25
    EXPECT_EQ(filter.keyTable(2)[0], 25);
    EXPECT_EQ(filter.keyTable(0)[6], 90);
    // Without fixed key points each placed key takes its own position.
    VQE::OutlineSeqFilter loose;
    loose.setParam(seqRecord(0.0, {10}));
    loose.configure();
    c.keys[4] = 199;
    loose.updateKey2Index(c);
    EXPECT_EQ(loose.keyTable(2)[4], 99);
    EXPECT_EQ(loose.keyTable(2)[0], 25);
    EXPECT_EQ(loose.keyTable(2)[6], 90);  // not placed: kept
}

TEST(OutlineSeqFilter, SmoothingAveragesFivePointsOfTheSameEdge) {
    const std::vector<float> p = numbered(10);
    const VRC::Vec3 v = VQE::OutlineSeqFilter::getFilterRes(p.data(), 1, 10);
    EXPECT_FLOAT_EQ(v.x, (7 + 9 + 1 + 3 + 5) / 5.f);  // indices wrap
    EXPECT_FLOAT_EQ(v.z, 1.f);
    EXPECT_FLOAT_EQ(VQE::OutlineSeqFilter::getFilterRes(p.data(), 4, 10).z, 0.f);
    EXPECT_FLOAT_EQ(VQE::OutlineSeqFilter::getFilterRes(p.data(), 1, 3).x, 0.f);
}

TEST(OutlineSeqFilter, WithoutSeqLinesTheFilterStaysIdle) {
    VQE::OutlineSeqFilter filter;
    filter.setParam(new VQE::vqe_filter_matting_st());
    filter.configure();
    EXPECT_EQ(filter.totalFrames(), 0);
    filter.play(0, 1);
    VRC::CBundle bundle;
    EXPECT_FALSE(filter.draw(bundle));
}

}  // namespace

#include "vision/modules/matting_contour/src/MattingContourModuleTable.h"

namespace {

TEST(OutlineFilterRealModule, ABandIsLaidAroundASyntheticPerson) {
    vorpa::RegisterMattingContourModule();
    {
        auto mask = std::make_unique<algorithm_result_matting_st>();
        mask->mask_width = 128;
        mask->mask_height = 224;
        // A person: an ellipse in the middle of the frame.
        for (int y = 0; y < 224; ++y)
            for (int x = 0; x < 128; ++x) {
                const double u = (x - 64) / 36.0, v = (y - 112) / 70.0;
                mask->mask[y * 128 + x] = u * u + v * v <= 1.0 ? 255 : 0;
            }
        VQE::OutlineFilter filter;
        filter.setBorderWidth(8);
        filter.setBorderLength(10);
        filter.setDisplaySizeForTest(256, 448);
        filter.updateVertex(mask.get());
        ASSERT_FALSE(filter.positions().empty());
        // Every corner of the band lies near the person's outline (scaled ×2).
        for (const VRC::Vec3& p : filter.positions()) {
            const double u = (p.x - 128) / 72.0, v = (p.y - 224) / 140.0;
            const double r = std::sqrt(u * u + v * v);
            EXPECT_GT(r, 0.75) << p.x << "," << p.y;
            EXPECT_LT(r, 1.35) << p.x << "," << p.y;
        }
    }
    vision::ModuleRegistry<vision::MattingContourApi>::set(nullptr);
}

}  // namespace
