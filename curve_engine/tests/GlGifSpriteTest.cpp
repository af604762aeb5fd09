// Sprite and atlas rules: GIF names and refusals, atlas UV frames, the
// trimmed-frame extra transform, the "meta" size check; and a GIF written
// with giflib playing frame by frame on a real context, with and without
// the shared texture cache.
#include <gtest/gtest.h>

#include <gif_lib.h>

#include <cjson/cJSON.h>

#include <fstream>

#include "curve_engine/src/animation/Animator2D.h"
#include "curve_engine/src/foundation2D/component/AtlasProtocol.h"
#include "curve_engine/src/foundation2D/component/Sprite.h"
#include "curve_engine/src/foundation2D/component/SpriteRenderer.h"
#include "curve_engine/tests/CurveTestSupport.h"
#include "curve_engine/tests/GlCurveTestFixture.h"
#include "render_core/core/Material.h"
#include "render_core/framework/geometry/MeshRectangle.h"
#include "render_core/framework/geometry/Rectangle.h"

using namespace CurveEngine;

namespace {

// A texture object without GL that keeps its size and frames.
class SizedTexture : public VRC::Texture {
public:
    SizedTexture(unsigned w, unsigned h) : VRC::Texture("sized"), m_w(w), m_h(h) {}
    unsigned getWidth() const override { return m_w; }
    unsigned getHeight() const override { return m_h; }

private:
    unsigned m_w, m_h;
};

VRC::Vec2 quadSize(Sprite* sprite) {
    auto* rect = static_cast<VRC::Rectangle*>(sprite->getMesh()->getGeometry());
    return VRC::Vec2(rect->getWidth(), rect->getHeight());
}

// Writes a GIF of solid frames, one palette colour each, with delays in 1/100 s.
void writeGif(const std::string& path, int w, int h, const std::vector<std::array<uint8_t, 3>>& colours,
              int delayCs) {
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    ASSERT_NE(gif, nullptr);
    EGifSetGifVersion(gif, true);
    std::vector<GifColorType> palette(4);
    for (size_t i = 0; i < colours.size() && i < 4; ++i)
        palette[i] = GifColorType{colours[i][0], colours[i][1], colours[i][2]};
    ColorMapObject* map = GifMakeMapObject(4, palette.data());
    ASSERT_EQ(EGifPutScreenDesc(gif, w, h, 8, 0, map), GIF_OK);
    for (size_t f = 0; f < colours.size(); ++f) {
        const GifByteType gce[4] = {0, static_cast<GifByteType>(delayCs & 0xFF), static_cast<GifByteType>(delayCs >> 8),
                                    0};
        ASSERT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce), GIF_OK);
        ASSERT_EQ(EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr), GIF_OK);
        std::vector<GifPixelType> px(static_cast<size_t>(w) * h, static_cast<GifPixelType>(f));
        ASSERT_EQ(EGifPutLine(gif, px.data(), static_cast<int>(px.size())), GIF_OK);
    }
    GifFreeMapObject(map);
    ASSERT_EQ(EGifCloseFile(gif, &error), GIF_OK);
}

}  // namespace

TEST(Sprite, GifNamesAndRefusals) {
    curve_test::NullRenderEngine engine;
    VRC::SharePtr<SpriteRenderer> renderer(new SpriteRenderer());
    Sprite* sprite = renderer->getSprite();
    struct Row {
        const char* path;
        VRC::RenderEngine* engine;
        int result;
    } rows[] = {{"a/b.gifs", &engine, -302}, {"gif", &engine, -302}, {"", &engine, -302}, {"x.gif", nullptr, -302}};
    for (const Row& r : rows) EXPECT_EQ(sprite->setGifFile(r.path, r.engine, false), r.result) << r.path;
    // A valid name of a missing file passes on the decoder's own error.
    EXPECT_NE(sprite->setGifFile("/nonexistent/movie.GIF", &engine, false), 0);
    EXPECT_FALSE(sprite->hasGif());
    EXPECT_EQ(sprite->getGifTextureName(0), "");
}

TEST(Sprite, NullTexturesAreRefusedAndFramesOutOfRangeIgnored) {
    VRC::SharePtr<SpriteRenderer> renderer(new SpriteRenderer());
    Sprite* sprite = renderer->getSprite();
    VRC::SharePtr<VRC::Texture> t(new SizedTexture(30, 20));
    sprite->setTexture(t.get());
    EXPECT_EQ(quadSize(sprite), VRC::Vec2(30, 20));
    sprite->setTexture(static_cast<VRC::Texture*>(nullptr));
    sprite->setTexture(std::vector<VRC::SharePtr<VRC::Texture>>{});
    EXPECT_EQ(sprite->getTexture(), t.get());
    EXPECT_TRUE(sprite->getTextures().empty());
    sprite->setAtlasFrame(0);  // a plain texture has no frames
    EXPECT_EQ(sprite->getAtlasFrame(), 0);
}

TEST(AtlasProtocol, FramesUvsTrimmingAndMetaSize) {
    const char* json = R"({"frames":[
      {"filename":"r","rotated":true,"trimmed":false,"frame":{"x":10,"y":20,"w":30,"h":40},
       "spriteSourceSize":{"x":0,"y":0,"w":30,"h":40},"sourceSize":{"w":30,"h":40}},
      {"filename":"t","rotated":false,"trimmed":true,"frame":{"x":0,"y":0,"w":50,"h":40},
       "spriteSourceSize":{"x":10,"y":5,"w":50,"h":40},"sourceSize":{"w":100,"h":80}},
      {"filename":"bare"}],
      "meta":{"size":{"w":100,"h":200}}})";
    cJSON* root = cJSON_Parse(json);
    VRC::SharePtr<AtlasProtocol> atlas(new AtlasProtocol());
    atlas->setJsonData(root);
    cJSON_Delete(root);
    const auto uv = atlas->getUVFrames();
    ASSERT_EQ(uv.size(), 3u);
    EXPECT_FLOAT_EQ(uv[0].left, 0.1f);
    EXPECT_FLOAT_EQ(uv[0].top, 0.1f);
    EXPECT_FLOAT_EQ(uv[0].right, 0.5f);
    EXPECT_FLOAT_EQ(uv[0].bottom, 0.25f);
    EXPECT_TRUE(uv[0].rotated);
    EXPECT_EQ(atlas->getFrameSize(1), VRC::Vec2(100, 80));
    EXPECT_EQ(atlas->getFrameSize(3), VRC::Vec2(0, 0));
    EXPECT_EQ(atlas->getFrames()[2]->frame, VRC::Vec4::BLACK);  // absent keys keep the cleared values

    VRC::SharePtr<VRC::Texture> image(new SizedTexture(100, 200));
    for (unsigned short i = 0; i < uv.size(); ++i) image->addFrame(i, uv[i]);
    VRC::SharePtr<SpriteRenderer> renderer(new SpriteRenderer());
    Sprite* sprite = renderer->getSprite();
    sprite->setTexture(image.get());
    sprite->setAtlasFrame(1);
    Transform2D* extra = renderer->getExtraTransform();
    EXPECT_EQ(extra->getScale(), VRC::Vec2(0.5f, 0.5f));
    EXPECT_EQ(extra->getPosition(), VRC::Vec2(-15, 15));
    EXPECT_EQ(quadSize(sprite), VRC::Vec2(100, 80));
    EXPECT_NE(renderer->getDefaultSpriteMaterial()->getTechnique(0)->getRenderState(0)->getUniform("atlasFrame"), nullptr);
    sprite->setAtlasFrame(3);  // equal to the frame count: nothing changes
    EXPECT_EQ(sprite->getAtlasFrame(), 1);

    VRC::SharePtr<VRC::Texture> square(new SizedTexture(512, 512));
    cJSON* meta = cJSON_Parse(R"({"meta":{"size":{"w":512,"h":256}}})");
    atlas->setJsonData(meta);
    cJSON_Delete(meta);
    atlas->setAtlasTexture(square.get());
    EXPECT_EQ(atlas->getAtlasTexture(), nullptr);
    EXPECT_TRUE(atlas->getUVFrames().empty());
    EXPECT_FALSE(atlas->setDataFilePath("/nonexistent/atlas.json"));
}

class GlCurveGif : public curve_test::GlCurveFixture {};

TEST_F(GlCurveGif, PlaysFrameByFrameWithAndWithoutTheCache) {
    const std::string dir = platform::testing::scratchDir("curve_engine", "gif");
    const std::string path = dir + "/three.gif";
    writeGif(path, 8, 8, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, 10);  // 100 ms a frame
    makeScene(32, 32);
    for (bool cache : {false, true}) {
        SCOPED_TRACE(cache ? "cached" : "uncached");
        Entity2D* e = m_scene->createEntity("gif");
        auto* renderer = e->addComponent<SpriteRenderer>();
        Sprite* sprite = renderer->getSprite();
        ASSERT_EQ(sprite->setGifFile(path, m_engine.get(), cache), 0);
        EXPECT_EQ(sprite->getGifFrameCount(), 3);
        EXPECT_EQ(sprite->getGifTextureName(2), path + "_2");
        EXPECT_EQ(sprite->getGifTextureName(3), "");
        sprite->m_gifStartTime = static_cast<float>(m_scene->getTime());
        const std::vector<std::vector<int>> colours = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
        EXPECT_EQ(pixel(frame(0.0), 0, 0), colours[0]);
        EXPECT_EQ(pixel(frame(0.15), 0, 0), colours[1]);
        EXPECT_EQ(pixel(frame(0.1), 0, 0), colours[2]);
        EXPECT_EQ(pixel(frame(0.1), 0, 0), colours[0]);  // wraps
        const bool inManager = m_engine->getTextureManager()->getTexture(path + "_1") != nullptr;
        EXPECT_EQ(inManager, cache);
        m_scene->removeEntity(e);
    }
    // Two cached sprites of one file share its textures; the last release removes them.
    Entity2D* a = m_scene->createEntity("a");
    Entity2D* b = m_scene->createEntity("b");
    ASSERT_EQ(a->addComponent<SpriteRenderer>()->getSprite()->setGifFile(path, m_engine.get(), true), 0);
    ASSERT_EQ(b->addComponent<SpriteRenderer>()->getSprite()->setGifFile(path, m_engine.get(), true), 0);
    EXPECT_EQ(a->getComponent<SpriteRenderer>()->getSprite()->getTexture(),
              b->getComponent<SpriteRenderer>()->getSprite()->getTexture());
    m_scene->removeEntity(a);
    EXPECT_NE(m_engine->getTextureManager()->getTexture(path + "_0"), nullptr);
    m_scene->removeEntity(b);
    EXPECT_EQ(m_engine->getTextureManager()->getTexture(path + "_0"), nullptr);
}

TEST_F(GlCurveGif, PausedAnimationSystemHoldsTheFrame) {
    const std::string dir = platform::testing::scratchDir("curve_engine", "gif_pause");
    const std::string path = dir + "/three.gif";
    writeGif(path, 8, 8, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, 10);
    makeScene(32, 32, {"Animation2DSystem", "SpriteSystem", "Material2DSystem", "RenderSystem2D"});
    auto* animations = m_scene->getSystem<Animation2DSystem>();
    ASSERT_NE(animations, nullptr);
    Sprite* sprite = m_scene->createEntity("gif")->addComponent<SpriteRenderer>()->getSprite();
    ASSERT_EQ(sprite->setGifFile(path, m_engine.get(), false), 0);
    const std::vector<int> red{255, 0, 0, 255}, blue{0, 0, 255, 255};
    EXPECT_EQ(pixel(frame(0.0), 0, 0), red);
    animations->setPaused(true);
    EXPECT_EQ(pixel(frame(0.15), 0, 0), red);  // held at 0.15 s
    animations->setPaused(false);
    EXPECT_EQ(pixel(frame(0.1), 0, 0), blue);  // the frame of the scene time, 0.25 s
    EXPECT_EQ(pixel(frame(0.1), 0, 0), red);
}
