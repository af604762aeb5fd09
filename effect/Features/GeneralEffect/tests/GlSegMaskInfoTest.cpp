// Segmentation-mask records made by the grab filter's hooks, on a real engine.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/GeneralEffect/GrabFrameFilter.h"
#include "effect/Features/GeneralEffect/SegMaskInfo.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHand.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHeadSeg.h"
#include "effect/effect_framework/algorithm/AlgorithmResultManga.h"
#include "effect/effect_framework/algorithm/AlgorithmResultMatting.h"
#include "effect/effect_framework/algorithm/AlgorithmResultSkeleton.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "effect/effect_framework/protocol/tests/ProtocolTestSupport.h"
#include "render_core/core/CBundle.h"
#include "render_core/testing/LogCapture.h"
#include "vision/api/testing/ScriptedMattingContourModule.h"

using namespace VQE;

namespace {

constexpr unsigned W = 32;
constexpr unsigned H = 24;

class GlSegMaskInfo : public chain_test::GlEngineTest {
protected:
    void SetUp() override {
        GlEngineTest::SetUp();
        if (IsSkipped()) return;
        m_filter = std::make_unique<GrabFrameFilter>();
        prepare(*m_filter, "grab", W, H);
        m_filter->setEffectInterface(&m_effect);
        m_frame = upload(chain_test::pattern(W, H), W, H);
        m_filter->setInputTexture(m_frame.get(), 0);
        m_matting = std::make_unique<algorithm_result_matting_st>();
        m_matting->mask_width = 8;
        m_matting->mask_height = 4;
        m_matting->mask[1 * 8 + 5] = 200;  // one set byte at column 5, row 1
    }
    void TearDown() override {
        m_filter.reset();
        m_frame = nullptr;
        GlEngineTest::TearDown();
    }
    void hook(const std::string& name, const std::string& key, float index) {
        auto* h = new GFCommandHook();
        h->name = name;
        h->hookKind = GF_HOOK_SEG_MASK_INFO;
        h->value1 = index;
        h->text = key;
        m_filter->pushCommand(h);
        m_filter->processNewFrame(m_bundle, 0);
    }
    SegMaskInfo* record(const std::string& name) {
        return dynamic_cast<SegMaskInfo*>(m_effect.cache.getRenderResult(name).get());
    }
    void contourParams(bool useContour, bool useSkeleton) {
        VRC::CBundle params;
        params.SetBool("useContour", useContour);
        params.SetBool("useSkeleton", useSkeleton);
        params.SetInt("contour_width", 720);
        params.SetInt("contour_height", 1280);
        params.SetInt("density", 3);
        params.SetInt("contour_thickness", 2);
        params.SetInt("contour_type", 2);
        params.SetFloat("contour_stable", 0.5f);
        VRC::CBundle require;
        require.SetBundle("contourparams", params);
        m_bundle.SetBundle(REQUIREPARAM_TAG, require);
    }

    protocol_test::FakeEffect m_effect;
    std::unique_ptr<GrabFrameFilter> m_filter;
    VRC::SharePtr<VRC::Texture> m_frame;
    std::unique_ptr<algorithm_result_matting_st> m_matting;
    VRC::CBundle m_bundle;
};

TEST_F(GlSegMaskInfo, MattingRecordWithoutContours) {
    m_bundle.SetHandle("matting", m_matting.get());
    contourParams(false, false);
    hook("mask", "matting", 0.f);
    SegMaskInfo* info = record("mask");
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->isValid());
    ASSERT_TRUE(info->getTexture());
    EXPECT_EQ(info->getTexture()->getWidth(), 8u);
    EXPECT_FLOAT_EQ(info->getRegion().x, 5.f / 8.f);
    EXPECT_FLOAT_EQ(info->getRegion().width, 5.f / 8.f);  // the single column, not the last one
    EXPECT_FLOAT_EQ(info->getRegion().y, 1.f / 4.f);
    EXPECT_EQ(info->contours.size(), 0u);

    // A negative index leaves the record exactly as it was.
    hook("mask", "matting", -1.f);
    EXPECT_TRUE(info->isValid());
    EXPECT_FLOAT_EQ(info->getRegion().x, 5.f / 8.f);
    // A frame without the result resets it.
    m_bundle.SetHandle("matting", nullptr);
    hook("mask", "matting", 0.f);
    EXPECT_FALSE(info->isValid());
    EXPECT_FLOAT_EQ(info->getRegion().x, 0.f);
    EXPECT_TRUE(info->getTexture());  // the last mask stays uploaded
}

TEST_F(GlSegMaskInfo, KeysThatMakeNoValidRecord) {
    hook("face", "swapperme", 0.f);
    EXPECT_EQ(m_effect.cache.getRenderResult("face").get(), nullptr);
    hook("matting", "matting", 0.f);  // the result name equals the key
    EXPECT_EQ(m_effect.cache.getRenderResult("matting").get(), nullptr);

    auto heads = std::make_unique<algorithm_result_head_seg_st>();
    heads->head_count = 2;
    m_bundle.SetHandle("headSeg", heads.get());
    hook("head", "headSeg", 2.f);
    ASSERT_NE(record("head"), nullptr);
    EXPECT_FALSE(record("head")->isValid());
    heads->heads[1].affine[2] = 7.0;
    heads->heads[1].scale[1] = 0.5;
    hook("head", "headSeg", 1.f);
    EXPECT_TRUE(record("head")->isValid());
    EXPECT_DOUBLE_EQ(record("head")->matrix[2], 7.0);
    EXPECT_DOUBLE_EQ(record("head")->scaleY, 0.5);

    // Masks larger than their record are refused.
    m_matting->mask_width = 4000;
    m_matting->mask_height = 4000;
    m_bundle.SetHandle("matting", m_matting.get());
    hook("big", "matting", 0.f);
    EXPECT_FALSE(record("big")->isValid());
}

TEST_F(GlSegMaskInfo, HandAndMangaMasksLargerThanTheirRecordsAreRefused) {
    auto hands = std::make_unique<algorithm_result_hand_st>();
    hands->hand_count = 1;
    hands->scale_x = hands->scale_y = 1.f;
    ASSERT_NE(hands->resizeSegment(0, 4, 4), nullptr);
    std::fill(hands->hands[0].segment_data, hands->hands[0].segment_data + 16, uint8_t(200));
    m_bundle.SetHandle("handdetect", hands.get());
    hook("hand", "handSegment", 0.f);
    ASSERT_NE(record("hand"), nullptr);
    EXPECT_TRUE(record("hand")->isValid());
    // The sizes grow, the buffer does not.
    hands->hands[0].segment_width = hands->hands[0].segment_height = 512;
    calv_test::LogCapture log;
    hook("hand", "handSegment", 0.f);
    EXPECT_FALSE(record("hand")->isValid());
    EXPECT_EQ(log.count("hand mask 512 x 512 exceeds its record"), 1);

    auto manga = std::make_unique<algorithm_result_manga_st>();
    std::vector<uint8_t> image(8 * 8 * 3, 90);
    manga->manga_ret.count = 1;
    manga->manga_ret.images[0] = image.data();
    manga->manga_ret.widths[0] = manga->manga_ret.heights[0] = 8;
    manga->manga_ret.channels[0] = 3;
    manga->image_bytes[0] = image.size();
    m_bundle.SetHandle("manga", manga.get());
    hook("cartoon", "manga", 0.f);
    ASSERT_NE(record("cartoon"), nullptr);
    EXPECT_TRUE(record("cartoon")->isValid());
    manga->manga_ret.channels[0] = 4;  // one more byte per pixel than the image holds
    hook("cartoon", "manga", 0.f);
    EXPECT_FALSE(record("cartoon")->isValid());
    EXPECT_EQ(log.count("manga image 8 x 8 x 4 exceeds its record"), 1);
}

TEST_F(GlSegMaskInfo, SkySegmentationReadsTheMattingLayout) {
    m_bundle.SetHandle("skyseg", m_matting.get());
    hook("sky", "skyseg", 0.f);
    ASSERT_NE(record("sky"), nullptr);
    EXPECT_TRUE(record("sky")->isValid());
    EXPECT_FLOAT_EQ(record("sky")->getRegion().x, 5.f / 8.f);
}

TEST_F(GlSegMaskInfo, ContoursComeFromTheModuleWithTheSkeletons) {
    vision::testing::ScriptedMattingContourModule module;
    module.contours = {{{1.f, 2.f, 3.f, 4.f}, 0, {0, -1}}, {{5.f, 6.f}, 1, {}}};
    auto body = std::make_unique<algorithm_result_skeleton_st>();
    body->body_count = 2;
    body->bodies[1].key_points[3].x = 11.f;
    body->bodies[1].key_points[3].is_detect = true;
    m_bundle.SetHandle("skeletondetect", body.get());
    m_bundle.SetHandle("matting", m_matting.get());
    contourParams(true, true);
    hook("mask", "matting", 0.f);
    SegMaskInfo* info = record("mask");
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->contours.size(), 2u);
    EXPECT_EQ(info->contours.get(0).points.size(), 2u);
    EXPECT_FLOAT_EQ(info->contours.get(0).points[1].x, 3.f);
    EXPECT_EQ(info->contours.get(0).keypoint_position, (std::vector<int>{0, -1}));
    EXPECT_EQ(info->contours.get(1).skeleton_idx, 1);
    EXPECT_EQ(info->contours.mergeContourPoints().size(), 3u);
    EXPECT_EQ(info->contours.at(2), nullptr);
    EXPECT_EQ(info->contours.at(-1), nullptr);
    EXPECT_EQ(module.lastPersonCount, 2);
    ASSERT_EQ(module.lastSkeletons.size(), 36u);
    EXPECT_FLOAT_EQ(module.lastSkeletons[18 + 3].x, 11.f);
    EXPECT_EQ(module.lastSkeletons[18 + 3].detected, 1);
    EXPECT_FLOAT_EQ(module.lastSkeletons[0].score, 0.9f);
    EXPECT_EQ(module.last("MattingContour_SetParam"), "MattingContour_SetParam(handle=h1, type=2, stability=0.500000)");
    EXPECT_NE(module.last("MattingContour_GetContour").find("contour=720x1280, density=3, thickness=2"),
              std::string::npos);
    m_filter.reset();
    EXPECT_EQ(module.liveHandles(), 0);
}

TEST_F(GlSegMaskInfo, HooksAlsoRunAtTheScriptUpdate) {
    m_bundle.SetHandle("matting", m_matting.get());
    auto* h = new GFCommandHook();
    h->name = "early";
    h->hookKind = GF_HOOK_SEG_MASK_INFO;
    h->text = "matting";
    m_filter->pushCommand(h);
    EXPECT_EQ(m_filter->pendingHookCount(), 1u);
    EXPECT_TRUE(m_filter->handleUpdate(&m_bundle));
    EXPECT_EQ(m_filter->pendingHookCount(), 0u);
    ASSERT_NE(record("early"), nullptr);
    EXPECT_TRUE(record("early")->isValid());
    // Hooks of other kinds are dropped.
    auto* other = new GFCommandHook();
    other->name = "other";
    other->hookKind = 1;
    other->text = "matting";
    m_filter->pushCommand(other);
    m_filter->processNewFrame(m_bundle, 0);
    EXPECT_EQ(m_effect.cache.getRenderResult("other").get(), nullptr);
}

TEST_F(GlSegMaskInfo, InputIsPublishedUnderTheCacheTargetKey) {
    m_filter->setCacheTargetKey("published");
    m_filter->processNewFrame(m_bundle, 0);
    auto* published = dynamic_cast<RCResultTexture*>(m_effect.cache.getRenderResult("published").get());
    ASSERT_NE(published, nullptr);
    EXPECT_EQ(published->getTexturePtr().get(), m_frame.get());
    EXPECT_FLOAT_EQ(published->getRegion().width, 1.f);
    m_filter.reset();
    EXPECT_FALSE(m_effect.cache.hasRenderCache("published"));
}

TEST(SegMaskRect, ScansDownToTheOppositeEdgeInclusive) {
    struct Case {
        std::vector<uint8_t> mask;
        int w, h;
        vqe_rectf_t expected;
    } cases[] = {
        {std::vector<uint8_t>(12, 0), 4, 3, {0.f, 0.f, 0.75f, 2.f / 3.f}},
        {{0, 0, 81, 0, 0, 0, 81, 0, 0, 0, 0, 0}, 4, 3, {0.5f, 0.f, 0.5f, 1.f / 3.f}},
        {{0, 0, 80, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 4, 3, {0.f, 0.f, 0.75f, 2.f / 3.f}},
        {{90, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255}, 4, 3, {0.f, 0.f, 0.75f, 2.f / 3.f}},
    };
    for (const Case& c : cases) {
        vqe_rectf_t r{9.f, 9.f, 9.f, 9.f};
        ASSERT_TRUE(GrabFrameFilter::attachSegmentMaskRect(c.mask.data(), c.w, c.h, r));
        EXPECT_FLOAT_EQ(r.x, c.expected.x);
        EXPECT_FLOAT_EQ(r.y, c.expected.y);
        EXPECT_FLOAT_EQ(r.width, c.expected.width);
        EXPECT_FLOAT_EQ(r.height, c.expected.height);
    }
    vqe_rectf_t untouched{9.f, 9.f, 9.f, 9.f};
    EXPECT_FALSE(GrabFrameFilter::attachSegmentMaskRect(nullptr, 4, 3, untouched));
    uint8_t one = 255;
    EXPECT_FALSE(GrabFrameFilter::attachSegmentMaskRect(&one, 0, 1, untouched));
    EXPECT_FLOAT_EQ(untouched.x, 9.f);
}

}  // namespace
