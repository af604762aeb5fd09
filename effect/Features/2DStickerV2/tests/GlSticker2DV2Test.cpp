// The second-generation sticker filter on a real render engine: a part on a
// synthetic cat face lands where the placement says, blend modes 28 and 27
// bind and skip the background, a screen part with one anchor covers the
// screen, and a frame with drawn parts posts message 20 once.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effect/Features/2DSticker/tests/StickerGlSupport.h"
#include "effect/Features/2DStickerV2/Sticker2DV2Feature.h"
#include "effect/Features/2DStickerV2/filter/Sticker2DV2Filter.h"
#include "effect/Features/Base/2DBase/StickerUtil/Parse/Sticker2DRecords.h"
#include "effect/Features/Base/2DBase/StickerUtil/Process/Sticker2DProcessor.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/RenderState.h"

using namespace VQE;
using namespace sticker_test;

namespace {

vqe_detect_point_st pt(int index, float x, float y) {
    vqe_detect_point_st p;
    p.index = index;
    p.x = x;
    p.y = y;
    return p;
}

class GlSticker2DV2Test : public chain_test::GlEngineTest {
protected:
    void SetUp() override {
        GlEngineTest::SetUp();
        if (IsSkipped()) return;
        m_cats = std::make_unique<algorithm_result_cat_face_st>();
        m_frameBytes = chain_test::pattern(64, 64);
        m_frame = upload(m_frameBytes, 64, 64);
        m_bundle.SetHandle("catfacedetect", m_cats.get());
    }
    void TearDown() override {
        m_filter.reset();
        m_frame = VRC::SharePtr<VRC::Texture>();
        GlEngineTest::TearDown();
    }

    // Cat face i: points 10 and 20 are the scale pair, 8 pixels apart.
    void setCat(int i, float x, float y, uint32_t action = 0) {
        vqe_cat_face_st& cat = m_cats->faces[i];
        for (auto& p : cat.points_array) p = VRC::Vec2(x, y);
        cat.points_array[20] = VRC::Vec2(x, y + 8.f);
        cat.action = action;
        m_cats->face_count = std::max(m_cats->face_count, i + 1);
    }

    vqe_2dsticker_object_st catPart(const std::string& name, int mode = 0) {
        writeFrames(m_dir.path(), name, 2, 64, 64);
        vqe_2dsticker_object_st p = makePart(m_dir.path(), name, 2, 2);
        p.width = p.height = 64;
        p.blendMode = mode;
        p.positionRelationType = 1;
        p.positionX = {pt(10, 32, 0)};
        p.xPointA = {pt(10, 32, 0)};
        p.xPointB = {pt(20, 32, 32)};
        return p;
    }

    void start(const std::vector<vqe_2dsticker_object_st>& parts, const std::vector<int32_t>& faceIndex = {0}) {
        auto* record = new vqe_filter_2dsticker_st();
        record->sticker.stickerObjects = parts;
        m_filter = std::make_unique<Sticker2DV2Filter>();
        m_filter->setParam(record);
        prepare(*m_filter, "cat", 64, 64);
        m_filter->setFaceIndex(faceIndex);
        ASSERT_TRUE(m_filter->initialize(record));
        for (const auto& p : m_filter->getProcessors())
            if (p->isInitialized()) ASSERT_TRUE(waitLoaded(*p->getLoader(), p->getFramePaths()));
    }

    std::vector<unsigned char> step() {
        m_filter->setInputTexture(m_frame.get(), 0);
        m_filter->processNewFrame(m_bundle, 0);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return read(m_filter->getStageOutputTexture());
    }

    calv_test::TempFolder m_dir{"gl_sticker_v2"};
    std::unique_ptr<algorithm_result_cat_face_st> m_cats;
    std::unique_ptr<Sticker2DV2Filter> m_filter;
    std::vector<unsigned char> m_frameBytes;
    VRC::SharePtr<VRC::Texture> m_frame;
    VRC::CBundle m_bundle;
};

}  // namespace

TEST_F(GlSticker2DV2Test, CatFacePartLandsOnItsPoints) {
    setCat(0, 20.f, 8.f);
    start({catPart("ears")});
    // s = 8 / 32: a 16 x 16 quad whose top-centre is point 10.
    const StickerQuad quad = {VRC::Vec2(12.f / 32 - 1, 8.f / 32 - 1), VRC::Vec2(28.f / 32 - 1, 8.f / 32 - 1),
                              VRC::Vec2(12.f / 32 - 1, 24.f / 32 - 1), VRC::Vec2(28.f / 32 - 1, 24.f / 32 - 1)};
    for (int draw = 0; draw < 4; ++draw)
        expectImage(step(), compositeReference(m_frameBytes, 64, 64, quad, draw / 2, 1.f), 64, 64, 2,
                    "sticker_v2_cat_" + std::to_string(draw));
    // Without a cat face only untriggered screen parts draw.
    m_cats->face_count = 0;
    expectImage(step(), m_frameBytes, 64, 64, 1, "sticker_v2_no_cat");
}

TEST_F(GlSticker2DV2Test, ModesBindOrSkipTheBackground) {
    setCat(0, 20.f, 8.f);
    start({catPart("m28", 28), catPart("m27", 27), catPart("m1", 1)});
    step();
    struct Case {
        const char* name;
        bool background;
        int kept;
    } cases[] = {{"m28", true, 1}, {"m27", false, 0}, {"m1", true, 1}};
    for (const Case& c : cases) {
        VRC::RenderState* state = m_filter->getRenderState(c.name);
        ASSERT_NE(state, nullptr) << c.name;
        EXPECT_EQ(state->getTextureState("inputImageTexture1") != nullptr, c.background) << c.name;
        ASSERT_TRUE(state->m_program) << c.name;
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_filter->getProcessors()[static_cast<size_t>(i)]->getStickerObject().blendMode, cases[i].kept);
}

TEST_F(GlSticker2DV2Test, OneAnchorCoversTheScreen) {
    writeFrames(m_dir.path(), "full", 1, 64, 64);
    vqe_2dsticker_object_st part = makePart(m_dir.path(), "full", 1, 1);
    part.width = part.height = 64;
    part.positionX = {pt(1000, 0, 0)};
    start({part});
    const StickerQuad all = {VRC::Vec2(-1, -1), VRC::Vec2(1, -1), VRC::Vec2(-1, 1), VRC::Vec2(1, 1)};
    expectImage(step(), compositeReference(m_frameBytes, 64, 64, all, 0, 1.f), 64, 64, 2, "sticker_v2_full");
    // 1002/1003 anchors measure from the bottom.
    StickerQuad quad;
    vqe_2dsticker_object_st pair = part;
    pair.positionX = {pt(1002, 0, 16), pt(1003, 64, 16)};
    ASSERT_TRUE(m_filter->drawForegroundPic(pair, quad, 1.f));
    EXPECT_NEAR(quad[0].y, 2.f * (-1.f + 16.f / 64) - 1.f, 1e-5f);
}

TEST_F(GlSticker2DV2Test, DrawnFramePostsMessageTwentyOnce) {
    ScopedRecordingSender sender;
    setCat(0, 20.f, 8.f);
    setCat(1, 44.f, 30.f);
    start({catPart("a"), catPart("b")}, {0, 1});
    step();
    EXPECT_EQ(RecordingSender::count(Sticker2DV2Filter::MSG_PART_DRAWN), 1);
    {
        std::lock_guard<std::mutex> lock(RecordingSender::mutex());
        EXPECT_EQ(RecordingSender::posted().back().first, 8);
        EXPECT_EQ(RecordingSender::posted().back().second, 0);
    }
    EXPECT_TRUE(m_filter->wasShown(0, 0) && m_filter->wasShown(1, 1));
    step();
    EXPECT_EQ(RecordingSender::count(Sticker2DV2Filter::MSG_PART_DRAWN), 2);
    m_cats->face_count = 0;
    step();
    EXPECT_EQ(RecordingSender::count(Sticker2DV2Filter::MSG_PART_DRAWN), 2);
}

TEST_F(GlSticker2DV2Test, TriggeredCatPartsFollowTheCatsActions) {
    setCat(0, 20.f, 8.f);
    vqe_2dsticker_object_st part = catPart("blink");
    part.detectAction.triggerType = 2;
    part.detectAction.triggerLoop = 1;
    part.loopCount = 1;
    part.showCount = part.frameCount;
    start({part});
    std::string drawn;
    for (uint32_t action : {0u, 0u, 2u, 2u, 2u, 2u, 2u, 2u, 2u}) {
        m_cats->faces[0].action = action;
        step();
        drawn += m_filter->wasShown(0, 0) ? '1' : '.';
    }
    // Hidden until the action begins, rewound on that frame, then one loop of 2 frames.
    EXPECT_EQ(drawn, "...1111..");
    Sticker2DV2Feature feature;
    EXPECT_TRUE(feature.getRequirement().hasAlgorithm(Sticker2DV2Feature::CAT_FACE_REQUIREMENT_BIT));
    EXPECT_EQ(feature.getRequirement().algorithmReq.count(), 1u);
    EXPECT_EQ(feature.getRequirement().algorithmParam, 0u);
}
