// Sprite-manager entities on a real context: numbered image sequences and
// atlases with their "frame" animations, refusals of missing images and of
// patterns that are not one "%s".
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "curve_engine/src/animation/Animator2D.h"
#include "curve_engine/src/foundation2D/component/AtlasProtocol.h"
#include "curve_engine/src/foundation2D/component/Sprite.h"
#include "curve_engine/src/foundation2D/component/SpriteManager.h"
#include "curve_engine/src/foundation2D/component/SpriteRenderer.h"
#include "curve_engine/tests/GlCurveTestFixture.h"

using namespace CurveEngine;

namespace {

class GlSpriteManager : public curve_test::GlCurveFixture {
protected:
    void SetUp() override {
        curve_test::GlCurveFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        makeScene(16, 16, {"Animation2DSystem", "SpriteSystem", "Material2DSystem", "RenderSystem2D"});
        SpriteManager::setRenderEngine(m_engine.get());
        dir = platform::testing::scratchDir("curve_engine", "sprite_manager");
    }
    void TearDown() override {
        SpriteManager::setRenderEngine(nullptr);
        curve_test::GlCurveFixture::TearDown();
    }
    // A w x h PNG of one opaque colour.
    void png(const std::string& path, int w, int h, unsigned char r, unsigned char g, unsigned char b) {
        std::vector<unsigned char> px;
        for (int i = 0; i < w * h; ++i) px.insert(px.end(), {r, g, b, 255});
        ASSERT_TRUE(platform::testing::writePng(path, px.data(), w, h));
    }
    std::string dir;
};

}  // namespace

TEST_F(GlSpriteManager, SequencesLoadNumberedImagesAndStepAtSixteenPerSecond) {
    for (int i = 0; i < 12; ++i) {
        const std::string n = (i <= 9 ? "00" : "0") + std::to_string(i);
        png(dir + "/img_" + n + ".png", 4, 4, static_cast<unsigned char>(i * 20), 0, 255);
    }
    Entity2D* e = SpriteManager::createSequenceSpriteEntity(m_scene.get(), "seq", dir + "/img_%s.png", 12);
    ASSERT_NE(e, nullptr);
    Sprite* sprite = e->getComponent<SpriteRenderer>()->getSprite();
    ASSERT_EQ(sprite->getTextures().size(), 12u);
    for (const auto& t : sprite->getTextures()) EXPECT_NE(t.get(), nullptr);
    AnimatorController* c = e->getComponent<AnimatorComponent>()->getController();
    EXPECT_EQ(c->getFps(), 16);
    Animation2D* steps = c->getAnimation("frame");
    ASSERT_NE(steps, nullptr);
    EXPECT_NEAR(steps->getActiveClip()->timeEnd, 11.0 / 16.0, 1e-9);
    ASSERT_NE(steps->getProperty("diffuseMap"), nullptr);
    // The posted PLAY starts at the first update; 3/16 s later image 3 shows.
    c->onUpdate(1.0);
    c->onUpdate(1.0 + 3.0 / 16.0 + 0.01);
    EXPECT_EQ(sprite->getTexture(), sprite->getTextures()[3].get());
    EXPECT_EQ(pixel(frame(0.0), 0, 0), (std::vector<int>{60, 0, 255, 255}));

    EXPECT_EQ(SpriteManager::createSequenceSpriteEntity(m_scene.get(), "none", dir + "/img_%s.png", 0), nullptr);
    EXPECT_EQ(SpriteManager::createSequenceSpriteEntity(m_scene.get(), "gone", dir + "/nope_%s.png", 2), nullptr);
    for (const char* bad : {"/img_%s%s.png", "/img_%d.png", "/img_%n.png", "/img.png"})
        EXPECT_EQ(SpriteManager::createSequenceSpriteEntity(m_scene.get(), "bad", dir + bad, 2), nullptr) << bad;
    EXPECT_TRUE(SpriteManager::isSequencePattern("a%%b%s"));
    EXPECT_EQ(m_scene->getEntity("bad"), nullptr);
}

TEST_F(GlSpriteManager, AtlasesLoopOrShowOneFrame) {
    png(dir + "/atlas.png", 24, 4, 255, 0, 0);
    std::string frames;
    for (int i = 0; i < 6; ++i) {
        frames += std::string(i ? "," : "") + R"({"filename":"f)" + std::to_string(i) + R"(","frame":{"x":)" +
                  std::to_string(i * 4) + R"(,"y":0,"w":4,"h":4},"sourceSize":{"w":4,"h":4}})";
    }
    const std::string json = R"({"frames":[)" + frames + R"(],"meta":{"size":{"w":24,"h":4}}})";
    std::ofstream(dir + "/atlas.json") << json;
    VRC::SharePtr<AtlasProtocol> atlas(new AtlasProtocol());
    ASSERT_TRUE(atlas->setDataFilePath(dir + "/atlas.json"));

    Entity2D* looping = SpriteManager::createAtlasSpriteEntity(m_scene.get(), "loop", dir + "/atlas.png", atlas.get(), -1);
    ASSERT_NE(looping, nullptr);
    AnimatorController* c = looping->getComponent<AnimatorComponent>()->getController();
    Animation2D* frameAnimation = c->getAnimation("frame");
    ASSERT_NE(frameAnimation, nullptr);
    EXPECT_NEAR(frameAnimation->getActiveClip()->timeEnd, 0.25, 1e-9);
    Sprite* sprite = looping->getComponent<SpriteRenderer>()->getSprite();
    c->onUpdate(0.0);
    c->onUpdate(4.0 / 24.0 + 0.01);
    EXPECT_EQ(sprite->getAtlasFrame(), 4);
    c->onUpdate(0.25 + 1.0 / 24.0 + 0.01);  // wrapped
    EXPECT_EQ(sprite->getAtlasFrame(), 1);
    // A paused animation system holds GIFs only: the atlas plays on with the scene.
    m_scene->getSystem<Animation2DSystem>()->setPaused(true);
    frame(0.1);
    EXPECT_EQ(sprite->getAtlasFrame(), 2);
    frame(0.1);
    EXPECT_EQ(sprite->getAtlasFrame(), 4);

    VRC::SharePtr<AtlasProtocol> atlas2(new AtlasProtocol());
    ASSERT_TRUE(atlas2->setDataFilePath(dir + "/atlas.json"));
    Entity2D* still = SpriteManager::createAtlasSpriteEntity(m_scene.get(), "still", dir + "/atlas.png", atlas2.get(), 2);
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->getComponent<SpriteRenderer>()->getSprite()->getAtlasFrame(), 2);
    EXPECT_EQ(still->getComponent<AnimatorComponent>(), nullptr);

    // An image of another size than the atlas's "meta" is refused.
    png(dir + "/small.png", 12, 4, 0, 255, 0);
    VRC::SharePtr<AtlasProtocol> atlas3(new AtlasProtocol());
    ASSERT_TRUE(atlas3->setDataFilePath(dir + "/atlas.json"));
    EXPECT_EQ(SpriteManager::createAtlasSpriteEntity(m_scene.get(), "mismatch", dir + "/small.png", atlas3.get(), 0),
              nullptr);
    EXPECT_EQ(m_scene->getEntity("mismatch"), nullptr);
    EXPECT_EQ(SpriteManager::createSprite2DEntity(m_scene.get(), "missing", dir + "/missing.png"), nullptr);
    Entity2D* single = SpriteManager::createSprite2DEntity(m_scene.get(), "single", dir + "/small.png");
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->getComponent<SpriteRenderer>()->getSprite()->getTexture()->getWidth(), 12u);
}

TEST_F(GlSpriteManager, FixedBackgroundIgnoresTheCamera) {
    // A 2 x 2 image: its quad spans clip space exactly, one texel a quadrant.
    const unsigned char px[] = {255, 0, 0, 255, 0, 255, 0, 255,  // top row: red, green
                                0, 0, 255, 255, 255, 255, 255, 255};
    ASSERT_TRUE(platform::testing::writePng(dir + "/bg.png", px, 2, 2));
    EXPECT_EQ(SpriteManager::createFixedBgEntity(m_scene.get(), "none", dir + "/missing.png"), nullptr);
    ASSERT_NE(SpriteManager::createFixedBgEntity(m_scene.get(), "bg", dir + "/bg.png"), nullptr);
    m_camera->getAttachedEntity()->getTransform()->setPosition(VRC::Vec2(5, 3));
    for (int f = 0; f < 2; ++f) {
        const auto image = frame();
        // GL rows run bottom up: the image's top row is the upper half.
        // Near the corners the filtered texel is pure (the edge clamps).
        EXPECT_EQ(pixel(image, -7, 7), (std::vector<int>{255, 0, 0, 255}));
        EXPECT_EQ(pixel(image, 7, 7), (std::vector<int>{0, 255, 0, 255}));
        EXPECT_EQ(pixel(image, -7, -7), (std::vector<int>{0, 0, 255, 255}));
        EXPECT_EQ(pixel(image, 7, -7), (std::vector<int>{255, 255, 255, 255}));
    }
}
