#include "effect/base/Image2DManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/Features/Base/3DBase/base/res/SkyboxImageProcessor.h"
#include "effect/Features/Base/ImageProcessor.h"
#include "effect/Features/Base/TextureProcessor.h"

using VQE::Image2DManager;
using VQE::ImageProcessor;

namespace {

// A scene-engine frame sequence that journals what it is told.
class RecordingSequence : public VQE::AnimSeqPlayer {
public:
    void resetAnim() override { log.push_back("reset"); }
    void setLoopCount(float loops) override { log.push_back("loops " + std::to_string(static_cast<int>(loops))); }
    void play() override { log.push_back("play"); }
    void resumeWithFlag(uint32_t f) override { log.push_back("resume " + std::to_string(f)); }
    void pauseWithFlag(uint32_t f) override { log.push_back("pause " + std::to_string(f)); }
    void setFpsRuntime(float fps) override { log.push_back("fps " + std::to_string(static_cast<int>(fps))); }
    void setVisible(bool v) override {
        visible = v;
        log.push_back(v ? "show" : "hide");
    }
    bool isVisible() const override { return visible; }
    void clearHideAtEnd() override { log.push_back("clear_hide"); }
    std::vector<std::string> log;
    bool visible = false;
};

TEST(Image2DManagerTest, PathExpansion) {
    struct Case {
        const char* name;
        std::string root;
        int count;
        std::vector<std::string> paths;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"pattern", "/pkg", 3, {"frames/img_%d.png"},
         {"/pkg/frames/img_0.png", "/pkg/frames/img_1.png", "/pkg/frames/img_2.png"}},
        {"first_pattern_only", "/pkg/", 2, {"a%d_%d.png"}, {"/pkg/a0_%d.png", "/pkg/a1_%d.png"}},
        {"already_rooted", "/pkg/", 2, {"/pkg/x_%d.png"}, {"/pkg/x_0.png", "/pkg/x_1.png"}},
        {"count_zero", "/pkg/", 0, {"f_%d.png", "g.png"}, {"/pkg/f_%d.png", "/pkg/g.png"}},
        {"no_pattern", "/pkg/", 4, {"a.png", "b.png"}, {"/pkg/a.png", "/pkg/b.png"}},
        {"empty_root", "", 2, {"f%d.png"}, {"f0.png", "f1.png"}},
        {"empty_list", "/pkg/", 3, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image2DManager manager(nullptr);
        manager.setEffectRootDir(c.root);
        EXPECT_EQ(manager.getAbsPaths(c.paths, c.count), c.expected);
    }
}

TEST(Image2DManagerTest, SkyboxPlayerExpandsEveryFaceList) {
    Image2DManager manager(nullptr);
    manager.setEffectRootDir("/pkg");
    std::vector<std::vector<std::string>> faces;
    for (int f = 0; f < 6; ++f) faces.push_back({"sky" + std::to_string(f) + "_%d.png"});
    faces[5] = {"/pkg/done%d.png"};  // already rooted: only expanded
    VQE::SkyboxImageProcessor* sky = manager.addSkyboxProcessor("T", "key", "sky", 2, faces, 24.f, false);
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(manager.getProcessor("key", "sky"), sky);
    EXPECT_EQ(sky->getFeatureTag(), "T");
    EXPECT_EQ(sky->getEntityName(), "key");
    EXPECT_EQ(sky->getAnimationClipName(), "sky");
    EXPECT_TRUE(sky->isInitialized());
    EXPECT_FLOAT_EQ(sky->getFps(), 24.f);
    ASSERT_EQ(sky->getFaces().size(), 6u);
    EXPECT_EQ(sky->getFaces()[0], (std::vector<std::string>{"/pkg/sky0_0.png", "/pkg/sky0_1.png"}));
    EXPECT_EQ(sky->getFaces()[4], (std::vector<std::string>{"/pkg/sky4_0.png", "/pkg/sky4_1.png"}));
    EXPECT_EQ(sky->getFaces()[5], (std::vector<std::string>{"/pkg/done0.png", "/pkg/done1.png"}));
    EXPECT_EQ(sky->getRangeLength(), 2);
    // Replaced like any player under the same pair; no image cache, no frames.
    VQE::SkyboxImageProcessor* again = manager.addSkyboxProcessor("T", "key", "sky", 0, faces, 24.f, true);
    EXPECT_EQ(manager.getProcessor("key", "sky"), again);
    EXPECT_EQ(again->getFaces()[0], std::vector<std::string>{"/pkg/sky0_%d.png"});
    EXPECT_TRUE(manager.play("key", "sky", 0));
    EXPECT_EQ(manager.getFrame("key", "sky", false), nullptr);
}

TEST(Image2DManagerTest, PlayersByOwnerAndName) {
    Image2DManager manager(nullptr);
    manager.setEffectRootDir("/pkg");
    EXPECT_EQ(manager.getEffectRootDir(), "/pkg/");
    ImageProcessor* first = manager.addProcessor("tag", "seq", 3, {"f%d.png"}, 30.f);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getImagePaths().size(), 3u);
    EXPECT_EQ(first->getFeatureTag(), "tag");
    EXPECT_EQ(first->getAnimationClipName(), "seq");
    // A second player under the same pair replaces the first.
    ImageProcessor* second = manager.addProcessor("T", "tag", "seq", 2, {"g%d.png"}, 30.f, false, 3);
    EXPECT_EQ(manager.getProcessor("tag", "seq"), second);
    EXPECT_EQ(second->getFeatureTag(), "T");

    EXPECT_TRUE(manager.play("tag", "seq", 1));
    EXPECT_TRUE(manager.isAppear("tag", "seq"));
    EXPECT_TRUE(manager.playFromTo("tag", "seq", 1, 0, 1, false));
    EXPECT_EQ(second->getRangeLength(), 2);
    EXPECT_TRUE(manager.resume("tag", "seq", false, 2));
    EXPECT_EQ(second->getPauseMask(), 2u);
    EXPECT_TRUE(manager.resume("tag", "seq", true, 2));
    EXPECT_EQ(second->getPauseMask(), 0u);
    EXPECT_TRUE(manager.setFps("tag", "seq", 0.f));
    manager.tick(0.1);  // fps 0: one frame per step
    EXPECT_DOUBLE_EQ(second->getPosition(), 1.0);
    EXPECT_TRUE(manager.updateProcessorImagePaths("tag", "seq", 4, {"h%d.png"}));
    EXPECT_EQ(second->getImagePaths().front(), "/pkg/h0.png");

    // Unknown pairs answer false and change nothing.
    EXPECT_FALSE(manager.play("tag", "other", 1));
    EXPECT_FALSE(manager.gotoFrame("x", "seq", 1));
    EXPECT_EQ(manager.getFrame("x", "seq", false), nullptr);

    // A texture player has no play range.
    manager.addProcessorTexture("tag", "tag", "tex", "cache_key");
    EXPECT_FALSE(manager.playFromTo("tag", "tex", 0, 1, 1, false));
    EXPECT_TRUE(manager.setRenderCache("tag", "tex", "other_key"));
    EXPECT_EQ(static_cast<VQE::TextureProcessor*>(manager.getProcessor("tag", "tex"))->getResultKey(), "other_key");

    manager.removeProcessor("tag", "seq");
    EXPECT_EQ(manager.getProcessor("tag", "seq"), nullptr);
}

TEST(Image2DManagerTest, SequencesAndDurations) {
    Image2DManager manager(nullptr);
    auto sequence = std::make_shared<RecordingSequence>();
    manager.addProcessor("tag", "key", "anim", sequence);
    EXPECT_TRUE(manager.play("key", "anim", 2));
    EXPECT_EQ(sequence->log, (std::vector<std::string>{"reset", "loops 2", "play", "clear_hide", "show"}));
    EXPECT_TRUE(manager.resume("key", "anim", false, 4));
    EXPECT_TRUE(manager.setFps("key", "anim", 12));
    EXPECT_TRUE(manager.setHideWhenPlayEnd("key", "anim", true));
    EXPECT_FALSE(manager.gotoFrame("key", "anim", 1));  // players only

    // The sequence wins the visibility question over a player of the same pair.
    ImageProcessor* player = manager.addProcessor("key", "both", 2, {"a%d.png"}, 30.f);
    manager.addProcessor("tag", "key", "both", sequence);
    player->setAppear(true);
    sequence->visible = false;
    EXPECT_FALSE(manager.isAppear("key", "both"));

    player->setStretchMode(VQE::PROCESSOR_STRETCH_DURATION);
    manager.syncTimeRange(1.0, 1.0);  // empty range: nothing
    EXPECT_FLOAT_EQ(player->getFps(), 30.f);
    manager.syncTimeRange(1.0, 2.0);
    EXPECT_FLOAT_EQ(player->getFps(), 2.f);
}

}  // namespace
