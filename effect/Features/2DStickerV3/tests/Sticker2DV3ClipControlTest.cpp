// Clip operations of the 2D sticker V3 filter: playback through the image
// manager, script quads, opacity, appear-by-index, null names; the build of
// processors and the id counts.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effect/Features/2DStickerV3/filter/Sticker2DV3Filter.h"
#include "effect/Features/2DStickerV3/tests/StickerV3TestSupport.h"
#include "effect/Features/Base/ImageBaseProcessor.h"
#include "effect/Features/Base/ImageProcessor.h"
#include "effect/base/EffectOperations.h"
#include "effect/base/Image2DManager.h"
#include "effect/base/RenderCache.h"
#include "effect/effect_framework/protocol/EffectInterface.h"

namespace VQE {
namespace {

using sticker_v3_test::clipOf;

class Sticker2DV3ClipControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_manager = std::make_unique<Image2DManager>(nullptr);
        m_filter = std::make_unique<Sticker2DV3Filter>();
        auto* param = new vqe_filter_2dsticker_v3_st();
        param->texturefiles = {"/pkg/a.png", "/pkg/b.png", "/pkg/c.png"};
        vqe_2dsticker_v3_clip_st c = clipOf(STICKER_V3_FACE106, 1, {0, 1, 2});
        c.type = "image";
        c.idx = {0, 1, 2};
        param->parts["e"].clips["c"] = c;
        m_filter->setTag("s");
        m_filter->setImage2DManager(m_manager.get());
        m_filter->setParam(param);
        m_filter->buildParam();
    }
    void TearDown() override {
        m_filter.reset();
        m_manager.reset();
    }
    ImageBaseProcessor* processor() { return m_manager->getProcessor("s:e", "c"); }
    vqe_2dsticker_v3_clip_st& clip() {
        return static_cast<vqe_filter_2dsticker_v3_st*>(m_filter->getParam())->parts["e"].clips["c"];
    }

    std::unique_ptr<Image2DManager> m_manager;
    std::unique_ptr<Sticker2DV3Filter> m_filter;
};

TEST_F(Sticker2DV3ClipControlTest, ProcessorsAreBuiltPerClipAndRemovedWithTheFilter) {
    ASSERT_NE(processor(), nullptr);
    EXPECT_EQ(processor()->getAnimationClipName(), "c");
    m_filter.reset();
    EXPECT_EQ(m_manager->getProcessor("s:e", "c"), nullptr);
}

TEST_F(Sticker2DV3ClipControlTest, PlaybackReachesTheImageManager) {
    ASSERT_NE(processor(), nullptr);
    EXPECT_FALSE(processor()->isAppear());
    m_filter->animationPlay("e", "c", 99, 2.f);
    EXPECT_TRUE(processor()->isAppear());
    m_filter->animationResume("e", "c", false);
    EXPECT_EQ(processor()->getPauseMask() & Sticker2DV3Filter::REASON_SCRIPT, Sticker2DV3Filter::REASON_SCRIPT);
    m_filter->animationResume("e", "c", true);
    EXPECT_EQ(processor()->getPauseMask(), 0u);
    m_filter->animationAppear("e", "c", false);
    EXPECT_FALSE(processor()->isAppear());
    EXPECT_TRUE(m_filter->setClipFps("e", "c", 12.f));
    EXPECT_FALSE(m_filter->setClipFps("e", "none", 12.f));
    EXPECT_FALSE(m_filter->setStartPlayTimestamp(nullptr, "c", 1.0));
    EXPECT_FALSE(m_filter->setClipFps("e", nullptr, 1.f));
}

TEST_F(Sticker2DV3ClipControlTest, NullNamesChangeNothing) {
    m_filter->animationPlay(nullptr, "c", 0, 1.f);
    m_filter->animationPlayFromTo("e", nullptr, 0, 1, 1.f, false);
    m_filter->animationAppear(nullptr, nullptr, true);
    m_filter->animationGoToFrame(nullptr, "c", 1);
    m_filter->setVertices(nullptr, "c", 0, 1.f, 1.f);
    m_filter->animationAppearByIndex(nullptr, "c", 0, true);
    EXPECT_FALSE(processor()->isAppear());
    EXPECT_TRUE(m_filter->getVertices(nullptr, "c").empty());
    EXPECT_TRUE(m_filter->getVerticesByIndex("e", nullptr, 0).empty());
    EXPECT_TRUE(m_filter->getVerticesByIndex("e", "c", -1).empty());
}

TEST_F(Sticker2DV3ClipControlTest, ScriptQuads) {
    // Unknown clip: four (-1, -1).
    EXPECT_EQ(m_filter->getVertices("e", "none"), std::vector<VRC::Vec2>(4, VRC::Vec2(-1, -1)));
    EXPECT_TRUE(m_filter->getVerticesByIndex("e", "none", 0).empty());
    // Corner 2 on a never-drawn clip.
    m_filter->setVertices("e", "c", 2, 0.5f, 0.5f);
    EXPECT_EQ(m_filter->getVertices("e", "c"),
              (std::vector<VRC::Vec2>{{0, 0}, {0, 0}, {0.5f, 0.5f}, {0, 0}}));
    // Corner 4 moves nothing.
    m_filter->setVertices("e", "c", 4, 0.9f, 0.9f);
    EXPECT_EQ(m_filter->getVertices("e", "c")[2], VRC::Vec2(0.5f, 0.5f));
    m_filter->unsetVertices("e", "other");
    EXPECT_TRUE(m_filter->getVertices("e", "other").empty()) << "an empty entry is made";
}

TEST_F(Sticker2DV3ClipControlTest, AlphaBeforeTheFirstDraw) {
    EXPECT_FALSE(m_filter->setClipAlpha("e", "c", -2.f));
    EXPECT_FLOAT_EQ(clip().alphaFactor, 0.f);
    EXPECT_FALSE(m_filter->setClipAlpha("e", "c", 0.25f));
    EXPECT_FLOAT_EQ(clip().alphaFactor, 0.25f);
    EXPECT_FALSE(m_filter->setClipAlpha("e", "none", 0.5f));
}

TEST_F(Sticker2DV3ClipControlTest, AppearByIndex) {
    // Hidden sequence: the other instances are hidden and the sequence shown.
    m_filter->animationAppearByIndex("e", "c", 1, true);
    EXPECT_TRUE(processor()->isAppear());
    // Visible now: only the flag of instance 2 changes.
    m_filter->animationAppearByIndex("e", "c", 2, true);
    m_filter->animationAppearByIndex("e", "c", -1, true);  // refused
    // Play clears the choice: nothing to see from outside but the next hidden
    // appear-by-index starts over.
    m_filter->animationAppear("e", "c", false);
    m_filter->animationAppearByIndex("e", "c", 0, false);
    EXPECT_FALSE(processor()->isAppear());
}

TEST_F(Sticker2DV3ClipControlTest, ImagePathsStayInThePackage) {
    m_filter->setRootDir("/pkg");
    auto* images = dynamic_cast<ImageProcessor*>(processor());
    ASSERT_NE(images, nullptr);
    const std::vector<std::string> before = images->getImagePaths();
    for (const char* path : {"/etc/passwd", "../x.png", "/pkg/../etc/x.png"}) {
        m_filter->updateAnimationImagePaths("e", "c", 0, {"/pkg/a.png", path});
        EXPECT_EQ(images->getImagePaths(), before) << path;
    }
    m_filter->updateAnimationImagePaths("e", "c", 0, {"/pkg/sub/d.png"});
    EXPECT_EQ(images->getImagePaths(), std::vector<std::string>{"/pkg/sub/d.png"});
}

}  // namespace
}  // namespace VQE


namespace VQE {
namespace {

// An effect in algorithm replay mode.
class ReplayEffect : public EffectInterface, public EffectOperations {
public:
    RenderCache* getRenderCache() override { return &cache; }
    int getAlgorithmReplayMode() override { return 1; }
    RenderCache cache;
};

TEST(Sticker2DV3BuildTest, ReplayModeStepsOneImagePerFrame) {
    for (bool replay : {false, true}) {
        SCOPED_TRACE(replay);
        ReplayEffect effect;
        Image2DManager manager(nullptr);
        Sticker2DV3Filter filter;
        auto* param = new vqe_filter_2dsticker_v3_st();
        param->texturefiles = {"/pkg/a.png"};
        vqe_2dsticker_v3_clip_st c = clipOf(STICKER_V3_FOREGROUND, 1);
        c.type = "image";
        c.idx = {0};
        c.fps = 24.f;
        param->parts["e"].clips["c"] = c;
        filter.setTag("s");
        if (replay) filter.setEffectInterface(&effect);
        filter.setImage2DManager(&manager);
        filter.setParam(param);
        filter.buildParam();
        ASSERT_NE(manager.getProcessor("s:e", "c"), nullptr);
        EXPECT_FLOAT_EQ(manager.getProcessor("s:e", "c")->getFps(), replay ? 0.f : 24.f);
    }
}

TEST(Sticker2DV3BuildTest, IdCountIsTheLargestIdPlusOneForIdClipsOnly) {
    Sticker2DV3Filter filter;
    auto* param = new vqe_filter_2dsticker_v3_st();
    vqe_2dsticker_v3_clip_st a = clipOf(STICKER_V3_FACE106, 1, {0, 3});
    a.transformParams.relationIndexById = true;
    vqe_2dsticker_v3_clip_st b = clipOf(STICKER_V3_FACE106, 1, {5});
    b.transformParams.relationIndexById = true;
    vqe_2dsticker_v3_clip_st plain = clipOf(STICKER_V3_FACE106, 1, {9});
    param->parts["e"].clips["a"] = a;
    param->parts["e"].clips["b"] = b;
    param->parts["f"].clips["plain"] = plain;
    filter.setParam(param);
    VRC::CBundle bundle;
    EXPECT_FALSE(filter.initialize(bundle)) << "no render engine: only the tracker and the id counts";
    EXPECT_NE(filter.getTracker(), nullptr);
    EXPECT_EQ(param->findClip("e", "a")->transformParams.relationIdCount, 6);
    EXPECT_EQ(param->findClip("e", "b")->transformParams.relationIdCount, 6);
    EXPECT_EQ(param->findClip("f", "plain")->transformParams.relationIdCount, 1);
}

}  // namespace
}  // namespace VQE
