// Sprites on a real GLES 3 context: the layer-0 clear, draw order by z,
// visibility, the three programs, "clampFrame", the canvas overlay,
// animation alpha, atlas frames (plain, rotated, trimmed), rect-transform
// margins, bounding-box outlines and point sprites, each against a CPU
// reference of premultiplied "over".
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include "curve_engine/src/animation/AnimComponents2D.h"
#include "curve_engine/src/animation/AnimTransform2D.h"
#include "curve_engine/src/foundation2D/Canvas.h"
#include "curve_engine/src/foundation2D/RectTransform.h"
#include "curve_engine/src/foundation2D/component/AtlasProtocol.h"
#include "curve_engine/src/foundation2D/component/BoundingBox2D.h"
#include "curve_engine/src/foundation2D/component/Point2DSprite.h"
#include "curve_engine/src/foundation2D/component/Sprite.h"
#include "curve_engine/src/foundation2D/component/SpriteMeshRenderer.h"
#include "curve_engine/src/foundation2D/component/SpriteRenderer.h"
#include "curve_engine/tests/GlCurveTestFixture.h"
#include "render_core/core/Material.h"
#include "render_core/core/ShaderUniform.h"

using namespace CurveEngine;
using curve_test::Painter;
using curve_test::Rgba;

namespace {

constexpr Rgba kBlack{0, 0, 0, 1};
constexpr Rgba kRed{1, 0, 0, 1};
constexpr Rgba kGreen{0, 1, 0, 1};
constexpr Rgba kBlue{0, 0, 1, 1};
constexpr Rgba kYellow{1, 1, 0, 1};
constexpr Rgba kWhite{1, 1, 1, 1};

Rgba scaled(Rgba c, float a) { return Rgba{c.r * a, c.g * a, c.b * a, c.a * a}; }
Rgba quantised(Rgba c) {
    auto q = [](float v) { return std::lround(v * 255.0f) / 255.0f; };
    return Rgba{q(c.r), q(c.g), q(c.b), q(c.a)};
}

VRC::RenderState* stateOf(SpriteRenderer* r) { return r->getDefaultSpriteMaterial()->getTechnique(0)->getRenderState(0); }

class GlCurveSprites : public curve_test::GlCurveFixture {
protected:
    // An entity with a sprite renderer showing `texture` at (x, y).
    Entity2D* sprite(const char* name, VRC::Texture* texture, float x, float y, unsigned layer = 0) {
        Entity2D* e = m_scene->createEntity(name);
        auto* r = e->addComponent<SpriteRenderer>();
        if (texture) r->getSprite()->setTexture(texture);
        e->getTransform()->setPosition(VRC::Vec2(x, y));
        e->setLayer(layer);
        return e;
    }
};

}  // namespace

TEST_F(GlCurveSprites, EmptyLayerZeroClearsAndZOrderDecidesOverlap) {
    makeScene(64, 64);
    m_scene->addLayer(2);
    Painter expected(64, 64, kBlack);
    expectImage(frame(), expected, "curve_clear");

    // z orders 5, -1, 5 queued in that order: -1 first, then the two 5s in queuing order.
    Entity2D* a = sprite("a", solid(20, 20, kRed).get(), -4, 0);
    Entity2D* b = sprite("b", solid(20, 20, kGreen).get(), 0, 0);
    Entity2D* c = sprite("c", solid(20, 20, kBlue).get(), 4, 0);
    a->setOrderInLayer(5);
    b->setOrderInLayer(-1);
    c->setOrderInLayer(5);
    expected.over(-10, -10, 10, 10, kGreen);
    expected.over(-14, -10, 6, 10, kRed);
    expected.over(-6, -10, 14, 10, kBlue);
    for (int f = 0; f < 2; ++f) expectImage(frame(), expected, "curve_zorder");

    // Hidden parents hide children; disabled renderers are not drawn; another layer still draws.
    a->getTransform()->addChild(c->getTransform());
    c->getTransform()->setPosition(VRC::Vec2(8, 0));  // relative to a: world x 4
    a->setVisible(false);
    b->getComponent<SpriteRenderer>()->setEnable(false);
    Entity2D* top = sprite("top", solid(4, 4, kYellow).get(), 20, 20, 2);
    (void)top;
    Painter hidden(64, 64, kBlack);
    hidden.over(18, 18, 22, 22, kYellow);
    expectImage(frame(), hidden, "curve_hidden");
}

TEST_F(GlCurveSprites, ProgramsClampFrameCanvasAndAlpha) {
    makeScene(64, 64);
    // No texture, default material: flat white "diffuse".
    Entity2D* flat = sprite("flat", nullptr, -20, 20);
    flat->getTransform()->setScale(VRC::Vec2(8, 8));
    // No texture, material without "diffuse": red.
    Entity2D* red = sprite("red", nullptr, 20, 20);
    red->getTransform()->setScale(VRC::Vec2(8, 8));
    stateOf(red->getComponent<SpriteRenderer>())->removeUniform("diffuse");
    // clampFrame 0.5: the left half only.
    Entity2D* half = sprite("half", solid(16, 8, kBlue).get(), -16, -20);
    static_cast<VRC::ShaderUniform*>(stateOf(half->getComponent<SpriteRenderer>())->getUniform("clampFrame"))->setData(0.5f);
    // Canvas overlay: identity world matrix, geometry read as clip space (a 1 x 1 quad: the middle half).
    Entity2D* overlay = m_scene->createEntity("overlay");
    overlay->addComponent<SpriteRenderer>()->getSprite()->setTexture(solid(1, 1, scaled(kGreen, 0.5f)).get());
    overlay->addComponent<Canvas>();
    overlay->setOrderInLayer(-10);
    // Animation alpha 0.5 on a parent and on the child: 0.25.
    Entity2D* parent = m_scene->createEntity("parent");
    parent->addComponent<SpriteAlphaAnimComponent>();
    Entity2D* faded = sprite("faded", solid(8, 8, kWhite).get(), 16, -20);
    faded->addComponent<SpriteAlphaAnimComponent>();
    parent->getTransform()->addChild(faded->getTransform());
    parent->getTransform()->getAnimTransform()->m_alpha = 0.5f;
    faded->getTransform()->getAnimTransform()->m_alpha = 0.5f;

    Painter expected(64, 64, kBlack);
    expected.over(-16, -16, 16, 16, quantised(scaled(kGreen, 0.5f)));
    expected.over(-24, 16, -16, 24, kWhite);
    expected.over(16, 16, 24, 24, kRed);
    expected.over(-24, -24, -16, -16, kBlue);
    expected.over(12, -24, 20, -16, scaled(kWhite, 0.25f));
    expectImage(frame(), expected, "curve_programs");
}

TEST_F(GlCurveSprites, AtlasFramesPlainRotatedAndTrimmed) {
    makeScene(96, 64);
    // A 64 x 64 atlas of four solid quadrants (rows top first): red, green / blue, yellow.
    std::vector<unsigned char> atlasPx;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const Rgba c = y < 32 ? (x < 32 ? kRed : kGreen) : (x < 32 ? kBlue : kYellow);
            for (float v : {c.r, c.g, c.b, c.a}) atlasPx.push_back(static_cast<unsigned char>(v * 255));
        }
    auto atlasTexture = texture(64, 64, atlasPx.data());
    const char* json = R"({"frames":[
      {"filename":"plain","rotated":false,"trimmed":false,"frame":{"x":4,"y":4,"w":24,"h":16},
       "spriteSourceSize":{"x":0,"y":0,"w":24,"h":16},"sourceSize":{"w":24,"h":16}},
      {"filename":"turned","rotated":true,"trimmed":false,"frame":{"x":36,"y":4,"w":16,"h":24},
       "spriteSourceSize":{"x":0,"y":0,"w":16,"h":24},"sourceSize":{"w":16,"h":24}},
      {"filename":"cut","rotated":false,"trimmed":true,"frame":{"x":4,"y":36,"w":20,"h":10},
       "spriteSourceSize":{"x":0,"y":0,"w":20,"h":10},"sourceSize":{"w":40,"h":20}}],
      "meta":{"size":{"w":64,"h":64}}})";
    cJSON* root = cJSON_Parse(json);
    VRC::SharePtr<AtlasProtocol> atlas(new AtlasProtocol());
    atlas->setJsonData(root);
    cJSON_Delete(root);
    ASSERT_TRUE(atlas->setAtlasTexture(atlasTexture.get()));
    ASSERT_EQ(atlas->getAtlasTexture(), atlasTexture.get());
    const auto frames = atlas->getUVFrames();
    for (unsigned short i = 0; i < frames.size(); ++i) atlasTexture->addFrame(i, frames[i]);

    Entity2D* plain = sprite("plain", atlasTexture.get(), -30, 10);
    Entity2D* turned = sprite("turned", atlasTexture.get(), 0, 10);
    turned->getComponent<SpriteRenderer>()->setAtlasFrame(1);
    Entity2D* cut = sprite("cut", atlasTexture.get(), 30, -10);
    cut->getComponent<SpriteRenderer>()->setAtlasFrame(2);
    (void)plain;
    // Three plain textured sprites on a second layer: rotated, scaled and anchored.
    Entity2D* rotated = sprite("rotated", solid(12, 6, kWhite).get(), -30, -16, 1);
    rotated->getTransform()->setRotation(90.0f);
    Entity2D* grown = sprite("grown", solid(4, 4, scaled(kRed, 0.5f)).get(), -30, 10, 1);
    grown->getTransform()->setScale(VRC::Vec2(2, 3));
    Entity2D* anchored = sprite("anchored", solid(10, 6, kGreen).get(), 30, 20, 1);
    anchored->getTransform()->setAnchor(VRC::Vec2(0, 0));

    Painter expected(96, 64, kBlack);
    expected.over(-42, 2, -18, 18, kRed);
    expected.over(-8, -2, 8, 22, kGreen);
    // The trimmed picture sits in the untrimmed 40 x 20 box's top-left corner.
    expected.over(10, -10, 30, 0, kBlue);
    expected.over(-33, -22, -27, -10, kWhite);
    expected.over(-34, 4, -26, 16, quantised(scaled(kRed, 0.5f)));
    expected.over(30, 20, 40, 26, kGreen);
    expectImage(frame(), expected, "curve_atlas");
}

TEST_F(GlCurveSprites, RectTransformMarginsMoveTheQuad) {
    makeScene(64, 64);
    Entity2D* panel = m_scene->createEntity("panel");
    auto* parentRect = panel->addComponent<RectTransform>();
    parentRect->setWidth(40);
    parentRect->setHeight(40);
    Entity2D* inner = sprite("inner", solid(2, 2, kBlue).get(), 0, 0);
    auto* rect = inner->addComponent<RectTransform>();
    parentRect->addTransform(rect);
    rect->setAnchorMin(VRC::Vec2(0, 0));
    rect->setAnchorMax(VRC::Vec2(1, 1));
    rect->setRect(4, 4, 4, 4);
    Painter expected(64, 64, kBlack);
    expected.over(-16, -16, 16, 16, kBlue);
    expectImage(frame(), expected, "curve_rect");
    rect->setRect(12, 4, 4, 4);  // left margin grows: the quad narrows and moves right
    Painter moved(64, 64, kBlack);
    moved.over(-8, -16, 16, 16, kBlue);
    expectImage(frame(), moved, "curve_rect_moved");
}

TEST_F(GlCurveSprites, BoundingBoxOutlineAndPointSprite) {
    makeScene(64, 64);
    Entity2D* boxed = sprite("boxed", solid(20, 10, scaled(kBlue, 0.0f)).get(), 4, 2);
    auto* box = boxed->getComponent<BoundingBox2D>();
    Painter empty(64, 64, kBlack);
    expectImage(frame(), empty, "curve_box_disabled");
    const VRC::Box2D world = box->getWorldBox2d();
    EXPECT_EQ(world.m_min, VRC::Vec2(-6, -3));
    EXPECT_EQ(world.m_max, VRC::Vec2(14, 7));
    box->setEnable(true);
    auto image = frame();
    int green = 0, other = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const unsigned char* p = &image[(static_cast<size_t>(y) * 64 + x) * 4];
            const float wx = x + 0.5f - 32, wy = y + 0.5f - 32;
            const bool nearEdge = (std::fabs(wx - world.m_min.x) <= 1 || std::fabs(wx - world.m_max.x) <= 1 ||
                                   std::fabs(wy - world.m_min.y) <= 1 || std::fabs(wy - world.m_max.y) <= 1) &&
                                  wx >= world.m_min.x - 1 && wx <= world.m_max.x + 1 && wy >= world.m_min.y - 1 &&
                                  wy <= world.m_max.y + 1;
            if (p[0] == 0 && p[1] == 255 && p[2] == 0) {
                ++green;
                EXPECT_TRUE(nearEdge) << "green inside or outside the outline at " << wx << "," << wy;
            } else if (p[0] || p[1] || p[2]) {
                ++other;
            }
        }
    EXPECT_GT(green, 40);
    EXPECT_EQ(other, 0);
    // Centre of the box stays black: an outline, not a fill.
    EXPECT_EQ(pixel(image, 4, 2), (std::vector<int>{0, 0, 0, 255}));

    // A point sprite draws its sprite rectangle flat white, then red once "diffuse" changes.
    box->setEnable(false);
    Entity2D* pointEntity = m_scene->createEntity("point");
    auto* point = pointEntity->addComponent<Point2DSprite>();
    pointEntity->getTransform()->setScale(VRC::Vec2(10, 10));
    // A mesh renderer draws its quad in its flat mesh colour.
    Entity2D* meshEntity = m_scene->createEntity("mesh");
    meshEntity->addComponent<SpriteMeshRenderer>();
    meshEntity->getTransform()->setPosition(VRC::Vec2(20, 20));
    meshEntity->getTransform()->setScale(VRC::Vec2(6, 6));
    Painter white(64, 64, kBlack);
    white.over(-5, -5, 5, 5, kWhite);
    white.over(17, 17, 23, 23, Rgba{0.5f, 0.5f, 0.5f, 1.0f});
    expectImage(frame(), white, "curve_point_white");
    static_cast<VRC::ShaderUniform*>(stateOf(point)->getUniform("diffuse"))->setData(VRC::Vec4(1, 0, 0, 1));
    Painter red(64, 64, kBlack);
    red.over(-5, -5, 5, 5, kRed);
    red.over(17, 17, 23, 23, Rgba{0.5f, 0.5f, 0.5f, 1.0f});
    expectImage(frame(), red, "curve_point_red");
}

TEST_F(GlCurveSprites, MovedAndFadedSpriteFollowsItsAnimations) {
    makeScene(64, 64);
    Entity2D* e = sprite("moving", solid(10, 10, kYellow).get(), 0, 0);
    auto* move = e->addComponent<Move2DAnimComponent>();
    const float moveKeys[] = {0, 0, 0, 1, 20, -10};
    move->load(moveKeys, 6);
    auto* fade = e->addComponent<SpriteAlphaAnimComponent>();
    const float fadeKeys[] = {0, 1, 1, 0.5f};
    fade->load(fadeKeys, 4);
    move->start();
    fade->start();
    frame(0.0);      // first update: the clocks start
    auto image = frame(0.5);  // half way: moved (10, -5), alpha 0.75
    Painter expected(64, 64, kBlack);
    expected.over(5, -10, 15, 0, scaled(kYellow, 0.75f));
    expectImage(image, expected, "curve_anim_half");
}
