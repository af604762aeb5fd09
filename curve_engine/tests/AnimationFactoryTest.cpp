// Ready-made animations: their windows, curves and keys as the entity sees them.
#include <gtest/gtest.h>

#include <vector>

#include "curve_engine/src/animation/AnimationFactory.h"
#include "curve_engine/src/animation/Animator2D.h"
#include "curve_engine/src/foundation2D/Entity2D.h"
#include "curve_engine/src/foundation2D/Transform2D.h"
#include "curve_engine/src/foundation2D/component/Sprite.h"
#include "curve_engine/src/foundation2D/component/SpriteRenderer.h"
#include "render_core/core/Material.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/Texture.h"

using namespace CurveEngine;

namespace {

class AtlasTexture : public VRC::Texture {
public:
    explicit AtlasTexture(unsigned short frames) : VRC::Texture("atlas") {
        for (unsigned short i = 0; i < frames; ++i) addFrame(i, Frame(i / float(frames), 0, (i + 1) / float(frames), 1, false));
    }
    unsigned getWidth() const override { return 240; }
    unsigned getHeight() const override { return 10; }
};

class AnimationFactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        entity = new Entity2D("e");
        c = entity->addComponent<AnimatorComponent>()->getController();
    }
    // Plays `a` from 0 and updates at `t`.
    void playAt(Animation2D* a, double t) {
        c->restartAnimation(a);
        c->onUpdate(0.0);
        c->onUpdate(t);
    }
    Transform2D* transform() const { return entity->getTransform(); }

    VRC::SharePtr<Entity2D> entity;
    AnimatorController* c = nullptr;
};

float uniformValue(SpriteRenderer* r, const char* name) {
    auto* u = r->getDefaultSpriteMaterial()->getTechnique(0)->getRenderState(0)->getShaderUniform(name);
    return *static_cast<const float*>(u->getData());
}

}  // namespace

TEST_F(AnimationFactoryTest, ToAnimationsRunFromStartToEnd) {
    Animation2D* move = AnimationFactory::createMoveToAnimation(c, "move", VRC::Vec2(0, 0), VRC::Vec2(100, 50), 2.0f);
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(c->getAnimationState(move)->getCommand(), Animation2DState::RESET);
    playAt(move, 1.0);
    EXPECT_EQ(transform()->getPosition(), VRC::Vec2(50, 25));

    Animation2D* scale = AnimationFactory::createScaleToAnimation(c, "scale", 1.0f, 2.0f, 0.5f);
    playAt(scale, 0.25);
    EXPECT_FLOAT_EQ(transform()->getScale().x, 1.5f);
    // Twice with one name: the same animation and property, the new curve.
    AnimationProperty* first = scale->getProperty("Scale");
    EXPECT_EQ(AnimationFactory::createScaleToAnimation(c, "scale", 3.0f, 5.0f, 1.0f), scale);
    EXPECT_EQ(scale->getProperty("Scale"), first);
    playAt(scale, 0.5);
    EXPECT_FLOAT_EQ(transform()->getScale().x, 4.0f);

    Animation2D* rot = AnimationFactory::createRotateToAnimation(c, "rot", 10.0f, 50.0f, 2.0f);
    playAt(rot, 1.0);
    EXPECT_NEAR(transform()->getRotation(), 30.0f, 1e-4);
}

TEST_F(AnimationFactoryTest, RotateByTurnsForEverFromTheCurrentAngle) {
    transform()->setRotation(10.0f);
    Animation2D* spin = AnimationFactory::createRotateByAnimation(c, "spin", 90.0f, 0.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(spin->getActiveClip()->timeEnd), 3.4028235e38f);
    c->playAnimation(spin);
    c->onUpdate(0.0);
    c->onUpdate(1.0);
    EXPECT_NEAR(transform()->getRotation(), 100.0f, 1e-3);
    c->onUpdate(1000.0);
    EXPECT_TRUE(c->getAnimationState(spin)->isPlaying());
}

TEST_F(AnimationFactoryTest, KeyListsNeedMatchingLengths) {
    EXPECT_EQ(AnimationFactory::createMoveToAnimationWithKeys(c, "k", {0.0f, 1.0f},
                                                              {VRC::Vec2(0, 0), VRC::Vec2(1, 1), VRC::Vec2(2, 2)}),
              nullptr);
    EXPECT_EQ(AnimationFactory::createScaleToAnimationWithKeys(c, "k", std::vector<float>{}, std::vector<float>{}),
              nullptr);
    EXPECT_EQ(AnimationFactory::createScaleToAnimationWithKeys(c, "k", nullptr, nullptr, 0), nullptr);
    Animation2D* keys = AnimationFactory::createRotateToAnimationWithKeys(c, "r", {0.5f, 1.0f}, {0.0f, 120.0f});
    ASSERT_NE(keys, nullptr);
    EXPECT_FALSE(keys->getActiveClip()->useTime);
    EXPECT_EQ(keys->getActiveClip()->keyStart, 12);
    EXPECT_EQ(keys->getActiveClip()->keyEnd, 24);
    const float times[] = {0.0f, 1.0f};
    const VRC::Vec2 at[] = {VRC::Vec2(0, 0), VRC::Vec2(24, 48)};
    Animation2D* path = AnimationFactory::createMoveToAnimationWithKeys(c, "path", times, at, 2);
    ASSERT_NE(path, nullptr);
    playAt(path, 0.5);
    EXPECT_EQ(transform()->getPosition(), VRC::Vec2(12, 24));
}

TEST_F(AnimationFactoryTest, SpriteAnimationsNeedARenderer) {
    EXPECT_EQ(AnimationFactory::createClampToAnimation(c, "clamp", 1.0f, 0.0f, 1.0f), nullptr);
    EXPECT_EQ(AnimationFactory::createAlphaToAnimation(c, "alpha", 1.0f, 0.0f, 1.0f), nullptr);
    EXPECT_EQ(AnimationFactory::createFrameAnimation(c, "frame"), nullptr);

    auto* renderer = entity->addComponent<SpriteRenderer>();
    VRC::SharePtr<VRC::Texture> atlas(new AtlasTexture(24));
    renderer->getSprite()->setTexture(atlas.get());
    Animation2D* frames = AnimationFactory::createFrameAnimation(c, "frame");
    ASSERT_NE(frames, nullptr);
    EXPECT_NEAR(frames->getActiveClip()->timeEnd, 0.9583333, 1e-6);
    c->onUpdate(0.0);  // the posted PLAY
    c->onUpdate(0.5);
    EXPECT_EQ(renderer->getSprite()->getAtlasFrame(), 12);
    c->onUpdate(1.5);  // looping: 1.5 mod 0.9583 = 0.5417 → frame 13
    EXPECT_EQ(renderer->getSprite()->getAtlasFrame(), 13);

    Animation2D* clamp = AnimationFactory::createClampToAnimation(c, "clamp", 1.0f, 0.0f, 2.0f);
    ASSERT_NE(clamp, nullptr);
    playAt(clamp, 0.5);
    EXPECT_FLOAT_EQ(uniformValue(renderer, "clampFrame"), 0.75f);
    Animation2D* fade = AnimationFactory::createFrameClampAnimation(c, "fade", nullptr, nullptr, 4.0f, true);
    ASSERT_NE(fade, nullptr);
    playAt(fade, 1.0);
    EXPECT_FLOAT_EQ(uniformValue(renderer, "clampFrame"), 0.75f);
}
