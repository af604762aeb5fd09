// The animator: commands, seconds and frames windows with loop, freeze and
// the single landing on the end, key and curve properties, and values applied
// to the entity of every controller that plays an animation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "curve_engine/src/animation/Animator2D.h"
#include "curve_engine/src/foundation2D/Entity2D.h"
#include "curve_engine/src/foundation2D/Scene2D.h"
#include "curve_engine/src/foundation2D/Transform2D.h"
#include "curve_engine/src/foundation2D/component/Sprite.h"
#include "curve_engine/src/foundation2D/component/SpriteRenderer.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/RenderEnums.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureState.h"
#include "render_core/framework/geometry/Curve2D.h"

using namespace CurveEngine;

namespace {

std::vector<std::string>& logged() {
    static std::vector<std::string> lines;
    return lines;
}

class FrameTexture : public VRC::Texture {
public:
    explicit FrameTexture(const char* name) : VRC::Texture(name) {}
    unsigned getWidth() const override { return 16; }
    unsigned getHeight() const override { return 16; }
};

// An entity whose position reports what the animation applied: x the frame
// (keys 0 → 0 and 1000 → 1000) and y the time (the curve y = t).
class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        logged().clear();
        level = VQEBasic::VQELog::GetSingleton()->getLevel();
        VQEBasic::VQELog::GetSingleton()->setLevel(0);  // the stop line is at info level
        VQEBasic::VQELog::GetSingleton()->addLogFunc("animator_test", [](int, const char* text) {
            logged().emplace_back(text);
            return 0;
        });
        entity = new Entity2D("e");
        controller = entity->addComponent<AnimatorComponent>()->getController();
        animation = controller->addAnimation("walk");
        AnimationProperty* frame = animation->addProperty(AnimationProperty::create("frame", AnimationProperty::POSITION_X));
        frame->addKey(AnimationPropertyKey::create(0, 0.0f));
        frame->addKey(AnimationPropertyKey::create(1000, 1000.0f));
        AnimationProperty* time = animation->addProperty(AnimationProperty::create("time", AnimationProperty::POSITION_Y));
        time->addAnimationCurveClip(0)->setCurve(new VRC::Line2D(VRC::Vec2(0, 0), 1.0f));
        state = controller->getAnimationState("walk");
        animation->registerCallBack([this](Animation2D* a) {
            EXPECT_EQ(a, animation);
            ++callbacks;
        });
    }
    void TearDown() override {
        VQEBasic::VQELog::GetSingleton()->remvLogFunc("animator_test");
        VQEBasic::VQELog::GetSingleton()->setLevel(level);
    }

    float frameApplied() const { return entity->getTransform()->getPosition().x; }
    float timeApplied() const { return entity->getTransform()->getPosition().y; }
    void moveTo(float x, float y) { entity->getTransform()->setPosition(VRC::Vec2(x, y)); }

    VRC::SharePtr<Entity2D> entity;
    AnimatorController* controller = nullptr;
    Animation2D* animation = nullptr;
    Animation2DState* state = nullptr;
    int callbacks = 0;
    int level = 0;
};

}  // namespace

TEST_F(AnimatorTest, SecondsWindowLandsOnceOnTheEndThenStops) {
    animation->getActiveClip()->setTimeStartEnd(0, 2);
    controller->playAnimation("walk");
    controller->onUpdate(0.0);
    EXPECT_TRUE(state->isPlaying());
    controller->onUpdate(1.9);
    EXPECT_FLOAT_EQ(frameApplied(), 45);
    EXPECT_FLOAT_EQ(timeApplied(), 1.9f);
    controller->onUpdate(2.1);
    EXPECT_FLOAT_EQ(frameApplied(), 46);
    EXPECT_FLOAT_EQ(timeApplied(), 2.0f);
    EXPECT_EQ(callbacks, 0);
    moveTo(-1, -1);
    controller->onUpdate(2.2);
    EXPECT_EQ(callbacks, 1);
    EXPECT_TRUE(state->isStoped());
    EXPECT_FLOAT_EQ(frameApplied(), -1);  // nothing applied once stopped
    controller->onUpdate(2.3);
    EXPECT_EQ(callbacks, 2);  // repeated while the time lies past the end
    // Seeking back into the window plays again.
    controller->onUpdate(1.0);
    EXPECT_FLOAT_EQ(frameApplied(), 24);
}

TEST_F(AnimatorTest, SecondsWindowFreezeAndLoop) {
    animation->getActiveClip()->setTimeStartEnd(0, 2);
    state->setFreeze(true);
    controller->playAnimation(animation);
    controller->onUpdate(0.0);
    controller->onUpdate(2.1);
    EXPECT_FLOAT_EQ(timeApplied(), 2.0f);
    EXPECT_FLOAT_EQ(frameApplied(), 50);
    EXPECT_EQ(callbacks, 0);

    state->setFreeze(false);
    state->setLoop(true);
    controller->onUpdate(2.5);
    EXPECT_FLOAT_EQ(timeApplied(), 0.5f);
    EXPECT_FLOAT_EQ(frameApplied(), 12);
    EXPECT_EQ(state->getLoopCount(), 1);
    // RESTART clears the loop count and the start time follows the clock.
    controller->restartAnimation("walk");
    controller->onUpdate(10.0);
    EXPECT_EQ(state->getLoopCount(), 0);
    EXPECT_DOUBLE_EQ(state->getStartTime(), 10.0);
    EXPECT_FLOAT_EQ(timeApplied(), 0.0f);
}

TEST_F(AnimatorTest, FramesWindowLoopsFreezesAndStops) {
    animation->getActiveClip()->setKeyStartEnd(10, 20);
    struct Case {
        bool loop, freeze;
        float frame, time;
        bool stopped;
    } cases[] = {
        {true, false, 4, 0, false},    // 34 mod 10
        {false, true, 20, 1, false},   // clamped frame, time of the unclamped 34
        {false, false, -1, -1, true},  // stopped: nothing applied
    };
    for (const Case& c : cases) {
        state->setLoop(c.loop);
        state->setFreeze(c.freeze);
        controller->playAnimation("walk");
        controller->onUpdate(0.0);
        moveTo(-1, -1);
        controller->onUpdate(1.0);
        EXPECT_FLOAT_EQ(frameApplied(), c.frame);
        EXPECT_FLOAT_EQ(timeApplied(), c.time);
        EXPECT_EQ(state->isStoped(), c.stopped);
    }
    EXPECT_EQ(callbacks, 1);
    bool stoppedLine = false;
    for (const std::string& line : logged()) stoppedLine |= line.find("Animation2DState:: Animation walk stoped") != std::string::npos;
    EXPECT_TRUE(stoppedLine);
    // Whole seconds: the first second of playback gives time 0, with its line.
    logged().clear();
    state->setLoop(true);
    controller->playAnimation("walk");
    controller->onUpdate(0.0);
    controller->onUpdate(0.3);
    EXPECT_FLOAT_EQ(frameApplied(), 17);
    bool zeroLine = false;
    for (const std::string& line : logged()) zeroLine |= line.find("++++++1111 Animation2DState onUpdate") != std::string::npos;
    EXPECT_TRUE(zeroLine);
}

TEST_F(AnimatorTest, CommandsAndWaiting) {
    animation->getActiveClip()->setTimeStartEnd(0, 10);
    moveTo(-1, -1);
    controller->playAnimationAtTime("walk", 3.0f);
    EXPECT_TRUE(state->isPlaying());  // applied at once
    controller->onUpdate(2.0);
    EXPECT_TRUE(state->isWaiting());
    EXPECT_FLOAT_EQ(frameApplied(), -1);
    controller->onUpdate(4.0);
    EXPECT_FLOAT_EQ(timeApplied(), 1.0f);

    controller->pauseAnimation("walk");
    moveTo(-1, -1);
    controller->onUpdate(5.0);
    EXPECT_TRUE(state->isPaused());
    EXPECT_FLOAT_EQ(frameApplied(), -1);
    controller->playAnimation("walk");  // continues from the new start time
    controller->onUpdate(6.0);
    EXPECT_FLOAT_EQ(timeApplied(), 0.0f);
    controller->stopAnimation("walk");
    controller->onUpdate(6.5);
    EXPECT_TRUE(state->isStoped());
    state->reset();
    EXPECT_EQ(state->getCommand(), Animation2DState::RESET);
    controller->onUpdate(7.0);
    // Waiting again, yet still evaluated against the last start time.
    EXPECT_TRUE(state->isWaiting());
    EXPECT_EQ(state->getCommand(), Animation2DState::NONE);
    EXPECT_FLOAT_EQ(timeApplied(), 1.0f);

    controller->playAnimation("nobody");  // unknown names do nothing
    EXPECT_EQ(controller->getAnimation("nobody"), nullptr);
    EXPECT_EQ(controller->getAnimationState("nobody"), nullptr);
    // An invalid clip applies nothing.
    animation->getActiveClip()->setTimeStartEnd(1, 1);
    moveTo(-1, -1);
    controller->onUpdate(8.0);
    EXPECT_FLOAT_EQ(frameApplied(), -1);
}

TEST_F(AnimatorTest, FrameRateDurationAndRegistry) {
    controller->setFps(0);
    EXPECT_EQ(controller->getFps(), 24);
    bool refused = false;
    for (const std::string& line : logged()) refused |= line.find("AnimatorController::setFps") != std::string::npos;
    EXPECT_TRUE(refused);
    // A frames window still runs after the refusal.
    animation->getActiveClip()->setKeyStartEnd(0, 48);
    EXPECT_FLOAT_EQ(state->getDuration(), 2.0f);
    controller->playAnimation("walk");
    controller->onUpdate(0.0);
    controller->onUpdate(1.5);
    EXPECT_FLOAT_EQ(frameApplied(), 36);
    controller->setFps(12);
    EXPECT_FLOAT_EQ(state->getDuration(), 4.0f);

    EXPECT_EQ(controller->addAnimation("walk"), animation);
    EXPECT_EQ(controller->getAnimations().size(), 1u);
    AnimationProperty* second = AnimationProperty::create("frame", AnimationProperty::ROTATION);
    VRC::SharePtr<AnimationProperty> holdSecond(second);
    animation->addProperty(second);
    EXPECT_EQ(animation->getProperty("frame")->getType(), AnimationProperty::POSITION_X);
    EXPECT_EQ(animation->getAnimationClip(0)->getName(), "idle");
    EXPECT_EQ(animation->getAnimationClip(1), nullptr);
    Animation2DClip* run = animation->addAnimationClip("run");
    EXPECT_EQ(animation->getActiveClip(), animation->getAnimationClip(0));
    EXPECT_EQ(animation->getAnimationClip(1), run);

    Animation2DClip clip("c");
    clip.setTimeStartEnd(0, 2.220446049250313e-16);
    EXPECT_FALSE(clip.isValid());
    clip.setTimeStartEnd(0, 1e-15);
    EXPECT_TRUE(clip.isValid());
    clip.setKeyStartEnd(3, 3);
    EXPECT_FALSE(clip.isValid());

    VRC::SharePtr<Animation2D> keep(animation);
    controller->removeAnimation(animation);
    EXPECT_EQ(controller->getAnimation("walk"), nullptr);
    EXPECT_TRUE(animation->getControllers().empty());
}

TEST_F(AnimatorTest, KeysInterpolateAndExtrapolate) {
    VRC::SharePtr<AnimationProperty> p(AnimationProperty::create("r", AnimationProperty::ROTATION));
    p->addKey(AnimationPropertyKey::create(10, 0.0f));
    p->addKey(AnimationPropertyKey::create(20, 100.0f));
    AnimationPropertyKey* again = AnimationPropertyKey::create(20, 7.0f);
    EXPECT_EQ(p->addKey(again), p->getKey(20));  // the existing key stays
    struct Case {
        uint16_t frame;
        float value;
    } cases[] = {{15, 50}, {22, 100}, {20, 100}, {5, -50}, {0, -100}};
    for (const Case& c : cases) {
        p->onUpdate(c.frame, 0);
        EXPECT_FLOAT_EQ(p->getValue().asFloat(), c.value) << c.frame;
    }
    // Vec2 keys interpolate per component.
    VRC::SharePtr<AnimationProperty> v(AnimationProperty::create("p", AnimationProperty::POSITION));
    v->addKey(AnimationPropertyKey::create(0, VRC::Vec2(0, 10)));
    v->addKey(AnimationPropertyKey::create(10, VRC::Vec2(100, 20)));
    v->onUpdate(5, 0);
    EXPECT_EQ(v->getValue().asVec2(), VRC::Vec2(50, 15));
    // A bool key never interpolates: it changes only at and after the last key.
    VRC::SharePtr<AnimationProperty> b(AnimationProperty::create("v", AnimationProperty::VISIBLE));
    b->addKey(AnimationPropertyKey::create(0, VRC::Variant(true)));
    b->addKey(AnimationPropertyKey::create(10, VRC::Variant(false)));
    b->onUpdate(5, 0);
    EXPECT_TRUE(b->getValue().isEmpty());
    b->onUpdate(10, 0);
    EXPECT_FALSE(b->getValue().asBool());
    EXPECT_EQ(b->getValue().getType(), VRC::Variant::TYPE_BOOL);
    // Removing the keys leaves one curve at frame 0 for the property.
    p->clearKeys();
    p->addAnimationCurveClip(5);
    EXPECT_NE(p->getAnimationCurveClip(3), nullptr);
    EXPECT_EQ(p->getAnimationCurveClip(3), p->getAnimationCurveClip(0));
    EXPECT_EQ(p->getAnimationCurveClip(7), p->getAnimationCurveClip(5));
}

TEST_F(AnimatorTest, CurvesOfPositionsNeedAnEmission) {
    VRC::SharePtr<AnimationProperty> pos(AnimationProperty::create("pos", AnimationProperty::POSITION));
    AnimationCurve* curve = pos->addAnimationCurveClip(0);
    EXPECT_EQ(curve->interpolate(1.0).getType(), VRC::Variant::TYPE_INT);
    curve->setCurve(VRC::Line2DEmission::create(VRC::Vec2(1, 2), VRC::Vec2(1, 0), 10.0f));
    const VRC::Variant at = curve->interpolate(2.0);
    ASSERT_EQ(at.getType(), VRC::Variant::TYPE_VEC2);
    EXPECT_FLOAT_EQ(at.asVec2().x, 21.0f);
    EXPECT_FLOAT_EQ(at.asVec2().y, 2.0f);
    curve->setCurve(new VRC::Line2D(VRC::Vec2(0, 0), 1.0f));
    EXPECT_EQ(curve->interpolate(2.0).getType(), VRC::Variant::TYPE_INT);
    EXPECT_FLOAT_EQ(curve->interpolate(uint16_t(3)).asFloat(), 3.0f);
}

TEST(Animator2D, SharedAnimationMovesEveryControllersEntity) {
    VRC::SharePtr<Entity2D> a(new Entity2D("a")), b(new Entity2D("b"));
    AnimatorController* ca = a->addComponent<AnimatorComponent>()->getController();
    AnimatorController* cb = b->addComponent<AnimatorComponent>()->getController();
    Animation2D* shared = ca->addAnimation("spin");
    cb->addAnimation(shared);
    EXPECT_EQ(shared->getControllers().size(), 2u);
    shared->getActiveClip()->setTimeStartEnd(0, 10);
    AnimationProperty* r = shared->addProperty(AnimationProperty::create("r", AnimationProperty::SCALE));
    r->addAnimationCurveClip(0)->setCurve(new VRC::Line2D(VRC::Vec2(0, 1), 1.0f));
    ca->onUpdate(2.0);
    EXPECT_EQ(a->getTransform()->getScale(), VRC::Vec2(3, 3));
    EXPECT_EQ(b->getTransform()->getScale(), VRC::Vec2(3, 3));
    // A destroyed controller leaves the animation it shared.
    a->removeComponent("AnimatorComponent");
    a.reset();
    EXPECT_EQ(shared->getControllers().size(), 1u);
    cb->onUpdate(1.0);
    EXPECT_EQ(b->getTransform()->getScale(), VRC::Vec2(2, 2));
}

TEST(Animator2D, TransformAndVisibilityTypes) {
    VRC::SharePtr<Entity2D> e(new Entity2D("e"));
    AnimatorController* c = e->addComponent<AnimatorComponent>()->getController();
    Animation2D* anim = c->addAnimation("all");
    anim->getActiveClip()->setKeyStartEnd(0, 100);
    auto key = [&](const char* name, AnimationProperty::PropertyType type, const VRC::Variant& v) {
        anim->addProperty(AnimationProperty::create(name, type))->addKey(AnimationPropertyKey::create(0, v));
    };
    e->getTransform()->setPosition(VRC::Vec2(1, 2));
    key("a_px", AnimationProperty::POSITION_X, VRC::Variant(5.0f));
    key("b_sy", AnimationProperty::SCALE_Y, VRC::Variant(3.0f));
    key("c_rot", AnimationProperty::ROTATION, VRC::Variant(30.0f));
    key("d_vis", AnimationProperty::VISIBLE, VRC::Variant(false));
    c->onUpdate(0.0);
    EXPECT_EQ(e->getTransform()->getPosition(), VRC::Vec2(5, 2));
    EXPECT_EQ(e->getTransform()->getScale(), VRC::Vec2(1, 3));
    EXPECT_NEAR(e->getTransform()->getRotation(), 30.0f, 1e-4);
    EXPECT_FALSE(e->isVisible());
}

TEST(Animator2D, UniformPropertiesDriveTheSprite) {
    VRC::SharePtr<Entity2D> e(new Entity2D("e"));
    auto* renderer = e->addComponent<SpriteRenderer>();
    Sprite* sprite = renderer->getSprite();
    // A 6-frame atlas.
    VRC::SharePtr<VRC::Texture> atlas(new FrameTexture("atlas"));
    for (unsigned short i = 0; i < 6; ++i) {
        VRC::Texture::Frame f;
        f.left = i / 6.0f;
        f.right = (i + 1) / 6.0f;
        f.top = 0;
        f.bottom = 1;
        atlas->addFrame(i, f);
    }
    sprite->setTexture(atlas.get());
    AnimatorController* c = e->addComponent<AnimatorComponent>()->getController();
    Animation2D* anim = c->addAnimation("frame");
    anim->getActiveClip()->setTimeStartEnd(0, 0.25);
    VRC::SharePtr<VRC::Uniform> atlasFrame(new VRC::ShaderUniform("atlasFrame", VRC::DT_FLOAT));
    AnimationProperty* frames = anim->addProperty(AnimationProperty::create("frame", atlasFrame.get()));
    frames->addAnimationCurveClip(0)->setCurve(new VRC::Line2D(VRC::Vec2(0, 0), 24.0f));  // one frame per 1/24 s
    c->getAnimationState("frame")->setLoop(true);
    for (int f : {0, 1, 2, 3, 4, 5}) {
        c->onUpdate(f / 24.0 + 0.01);
        EXPECT_EQ(sprite->getAtlasFrame(), f);
    }
    c->onUpdate(-1.0);  // waiting: nothing applied
    EXPECT_EQ(sprite->getAtlasFrame(), 5);

    // A sequence: the texture-state property picks the sprite's textures by index.
    VRC::SharePtr<Entity2D> s(new Entity2D("seq"));
    Sprite* seqSprite = s->addComponent<SpriteRenderer>()->getSprite();
    std::vector<VRC::SharePtr<VRC::Texture>> images;
    for (const char* n : {"t0", "t1", "t2"}) images.emplace_back(new FrameTexture(n));
    seqSprite->setTexture(images);
    AnimatorController* sc = s->addComponent<AnimatorComponent>()->getController();
    Animation2D* seq = sc->addAnimation("seq");
    seq->getActiveClip()->setKeyStartEnd(0, 100);
    VRC::SharePtr<VRC::Uniform> diffuse(VRC::TextureState::create(nullptr, "diffuseMap"));
    ASSERT_EQ(diffuse->getType(), VRC::DT_TEXTURE);
    AnimationProperty* pick = seq->addProperty(AnimationProperty::create("diffuseMap", diffuse.get()));
    pick->addKey(AnimationPropertyKey::create(0, 0.0f));
    pick->addKey(AnimationPropertyKey::create(2, 2.0f));
    for (int f : {0, 1, 2}) {
        sc->onUpdate(f / 24.0);
        EXPECT_EQ(seqSprite->getTexture(), images[f].get()) << f;
    }
    // Indices outside the list change nothing: -1 (before the first key) and the list size.
    pick->clearKeys();
    for (float bad : {-1.0f, 3.0f}) {
        pick->addKey(AnimationPropertyKey::create(0, bad));
        sc->onUpdate(0.0);
        EXPECT_EQ(seqSprite->getTexture(), images[2].get()) << bad;
        pick->clearKeys();
    }

    // Any other uniform gets the value.
    VRC::SharePtr<VRC::ShaderUniform> alpha(VRC::ShaderUniform::create("alpha", 1.0f));
    AnimationProperty* fade = seq->addProperty(AnimationProperty::create("alpha", alpha.get()));
    fade->addKey(AnimationPropertyKey::create(0, 0.25f));
    sc->onUpdate(0.0);
    EXPECT_FLOAT_EQ(*static_cast<const float*>(alpha->getData()), 0.25f);
}

TEST(Animator2D, SystemDrivesControllersAndItsPauseLeavesThemPlaying) {
    VRC::SharePtr<Scene2D> scene(Scene2D::create({"Animation2DSystem"}));
    auto* system = scene->getSystem<Animation2DSystem>();
    ASSERT_NE(system, nullptr);
    Entity2D* e = scene->createEntity("e");
    Animation2D* anim = e->addComponent<AnimatorComponent>()->getController()->addAnimation("x");
    anim->getActiveClip()->setTimeStartEnd(0, 100);
    anim->addProperty(AnimationProperty::create("x", AnimationProperty::POSITION_X))
        ->addAnimationCurveClip(0)
        ->setCurve(new VRC::Line2D(VRC::Vec2(0, 0), 1.0f));
    system->setPaused(true);
    scene->onUpdate(1.5);
    EXPECT_FLOAT_EQ(e->getTransform()->getPosition().x, 1.5f);
}
