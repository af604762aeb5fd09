#include "curve_engine/src/animation/AnimationFactory.h"

#include <cfloat>

#include "curve_engine/src/animation/Animator2D.h"
#include "curve_engine/src/foundation2D/Entity2D.h"
#include "curve_engine/src/foundation2D/Transform2D.h"
#include "curve_engine/src/foundation2D/component/Sprite.h"
#include "curve_engine/src/foundation2D/component/SpriteRenderer.h"
#include "render_core/core/Material.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/Texture.h"
#include "render_core/framework/geometry/Curve2D.h"

namespace CurveEngine {

namespace {

Entity2D* entityOf(AnimatorController* c) {
    AnimatorComponent* owner = c ? c->getOwner() : nullptr;
    return owner ? owner->getAttachedEntity() : nullptr;
}

SpriteRenderer* rendererOf(AnimatorController* c) {
    Entity2D* e = entityOf(c);
    return e ? e->getComponent<SpriteRenderer>() : nullptr;
}

VRC::Uniform* spriteUniform(SpriteRenderer* renderer, const char* name) {
    VRC::Material* material = renderer ? renderer->getDefaultSpriteMaterial() : nullptr;
    VRC::Technique* technique = material ? material->getTechnique(0) : nullptr;
    VRC::RenderState* state = technique ? technique->getRenderState(0) : nullptr;
    return state ? state->getShaderUniform(name) : nullptr;
}

// The property the animation holds under `name`: the existing one when
// `reuse` (or when addProperty keeps an older one), else `fresh`.  A fresh
// property the animation does not keep is released here.
AnimationProperty* holdProperty(Animation2D* a, AnimationProperty* fresh, bool reuse) {
    VRC::SharePtr<AnimationProperty> owned(fresh);
    if (reuse) {
        if (AnimationProperty* existing = a->getProperty(fresh->getName())) return existing;
    }
    a->addProperty(fresh);
    return a->getProperty(fresh->getName());
}

AnimationProperty* transformProperty(Animation2D* a, const char* name, AnimationProperty::PropertyType type,
                                     bool reuse) {
    return holdProperty(a, AnimationProperty::create(name, type), reuse);
}

void setCurve(AnimationProperty* p, VRC::Curve2D* curve) {
    if (AnimationCurve* clip = p->getAnimationCurveClip(0)) clip->setCurve(curve);
}

void secondsWindow(Animation2D* a, float duration) { a->getActiveClip()->setTimeStartEnd(0.0, duration); }

void resetLoopSpeed(AnimatorController* c, Animation2D* a, bool loop, float speed) {
    Animation2DState* state = c->getAnimationState(a);
    if (!state) return;
    state->postCommand(Animation2DState::RESET);
    state->setLoop(loop);
    state->setSpeed(speed);
}

void postReset(AnimatorController* c, Animation2D* a) {
    if (Animation2DState* state = c->getAnimationState(a)) state->postCommand(Animation2DState::RESET);
}

VRC::Curve2D* lineFromTo(float from, float to, float duration) {
    return VRC::Line2D::create(VRC::Vec2(0.0f, from), (to - from) / duration);
}

template <class T>
Animation2D* keyed(AnimatorController* c, const std::string& name, const char* property,
                   AnimationProperty::PropertyType type, const float* times, const T* values, size_t count) {
    if (!c || count == 0 || !times || !values) return nullptr;
    Animation2D* a = c->addAnimation(name);
    AnimationProperty* p = transformProperty(a, property, type, false);
    const int fps = c->getFps();
    for (size_t i = 0; i < count; ++i)
        p->addKey(AnimationPropertyKey::create(static_cast<uint16_t>(static_cast<int>(times[i] * fps)), values[i]));
    a->getActiveClip()->setKeyStartEnd(static_cast<int>(times[0] * fps), static_cast<int>(times[count - 1] * fps));
    return a;
}

template <class T>
Animation2D* keyedLists(AnimatorController* c, const std::string& name, const char* property,
                        AnimationProperty::PropertyType type, const std::vector<float>& times,
                        const std::vector<T>& values) {
    if (times.empty() || times.size() != values.size()) return nullptr;
    return keyed(c, name, property, type, times.data(), values.data(), times.size());
}

Animation2D* uniformLine(AnimatorController* c, const std::string& name, SpriteRenderer* renderer,
                         const char* uniform, VRC::Curve2D* curve, float duration) {
    VRC::SharePtr<VRC::Curve2D> keep(curve);
    if (!c || !renderer) return nullptr;
    Animation2D* a = c->addAnimation(name);
    AnimationProperty* p = holdProperty(a, AnimationProperty::create(uniform, spriteUniform(renderer, uniform)), false);
    setCurve(p, curve);
    secondsWindow(a, duration);
    return a;
}

}  // namespace

Animation2D* AnimationFactory::createPositionAnimation(AnimatorController* c, const Name& name, VRC::Curve2D* curve,
                                                       float duration, bool loop, float speed) {
    if (!c) return nullptr;
    Animation2D* a = c->addAnimation(name);
    setCurve(transformProperty(a, "Position", AnimationProperty::POSITION, true), curve);
    secondsWindow(a, duration);
    resetLoopSpeed(c, a, loop, speed);
    return a;
}

Animation2D* AnimationFactory::createPositionAnimation(AnimatorController* c, const Name& name, uint16_t frames,
                                                       bool loop, float speed) {
    if (!c) return nullptr;
    Animation2D* a = c->addAnimation(name);
    transformProperty(a, "Position", AnimationProperty::POSITION, false);
    a->getActiveClip()->setKeyStartEnd(0, frames);
    resetLoopSpeed(c, a, loop, speed);
    return a;
}

Animation2D* AnimationFactory::createPositionAnimation(AnimatorController* c, const Name& name) {
    if (!c) return nullptr;
    Animation2D* a = c->addAnimation(name);
    transformProperty(a, "Position", AnimationProperty::POSITION, false);
    return a;
}

Animation2D* AnimationFactory::createRotationAnimation(AnimatorController* c, const Name& name, VRC::Curve2D* curve,
                                                       float duration, bool loop, float speed) {
    if (!c) return nullptr;
    Animation2D* a = c->addAnimation(name);
    setCurve(transformProperty(a, "Rotation", AnimationProperty::ROTATION, true), curve);
    secondsWindow(a, duration);
    resetLoopSpeed(c, a, loop, speed);
    return a;
}

Animation2D* AnimationFactory::createScaleAnimation(AnimatorController* c, const Name& name, VRC::Curve2D* curve,
                                                    float duration, bool loop, float speed) {
    if (!c) return nullptr;
    Animation2D* a = c->addAnimation(name);
    setCurve(transformProperty(a, "Scale", AnimationProperty::SCALE, false), curve);
    secondsWindow(a, duration);
    resetLoopSpeed(c, a, loop, speed);
    return a;
}

Animation2D* AnimationFactory::createScaleAnimation(AnimatorController* c, const Name& name, uint16_t frames) {
    if (!c) return nullptr;
    Animation2D* a = c->addAnimation(name);
    transformProperty(a, "Scale", AnimationProperty::SCALE, false);
    a->getActiveClip()->setKeyStartEnd(0, frames);
    return a;
}

Animation2D* AnimationFactory::createFrameClampAnimation(AnimatorController* c, const Name& name,
                                                         SpriteRenderer* renderer, VRC::RenderEngine*, float duration,
                                                         bool loop) {
    Animation2D* a = uniformLine(c, name, renderer ? renderer : rendererOf(c), "clampFrame",
                                 VRC::Line2D::create(VRC::Vec2(0.0f, 1.0f), -1.0f / duration), duration);
    if (a) {
        if (Animation2DState* state = c->getAnimationState(a)) state->setLoop(loop);
    }
    return a;
}

Animation2D* AnimationFactory::createAlphaAnimation(AnimatorController* c, const Name& name, SpriteRenderer* renderer,
                                                    VRC::Curve2D* curve, VRC::RenderEngine*, float duration, bool loop,
                                                    float speed) {
    Animation2D* a = uniformLine(c, name, renderer ? renderer : rendererOf(c), "alpha", curve, duration);
    if (a) {
        if (Animation2DState* state = c->getAnimationState(a)) {
            state->setLoop(loop);
            state->setSpeed(speed);
        }
    }
    return a;
}

Animation2D* AnimationFactory::createFrameAnimation(AnimatorController* c, const Name& name) {
    SpriteRenderer* renderer = rendererOf(c);
    Sprite* sprite = renderer ? renderer->getSprite() : nullptr;
    VRC::Texture* texture = sprite ? sprite->getTexture() : nullptr;
    if (!texture) return nullptr;
    const size_t n = texture->getFrameCount();
    const float fps = c->getFps();
    Animation2D* a = c->addAnimation(name);
    AnimationProperty* p =
        holdProperty(a, AnimationProperty::create("atlasFrame", spriteUniform(renderer, "atlasFrame")), false);
    setCurve(p, VRC::Line2D::create(VRC::Vec2(0.0f, 0.0f), fps));
    a->getActiveClip()->setTimeStartEnd(0.0, (static_cast<double>(n) - 1.0) / fps);
    if (Animation2DState* state = c->getAnimationState(a)) {
        state->setLoop(true);
        state->postCommand(Animation2DState::PLAY);
    }
    return a;
}

Animation2D* AnimationFactory::createMoveToAnimation(AnimatorController* c, const Name& name, const VRC::Vec2& from,
                                                     const VRC::Vec2& to, float duration) {
    if (!c) return nullptr;
    Animation2D* a = c->addAnimation(name);
    setCurve(transformProperty(a, "Position", AnimationProperty::POSITION, true),
             VRC::Line2DEmission::create(from, VRC::Vec2(to.x - from.x, to.y - from.y), 1.0f / duration));
    secondsWindow(a, duration);
    postReset(c, a);
    return a;
}

Animation2D* AnimationFactory::createMoveToAnimationWithKeys(AnimatorController* c, const Name& name,
                                                             const std::vector<float>& times,
                                                             const std::vector<VRC::Vec2>& positions) {
    return keyedLists(c, name, "Position", AnimationProperty::POSITION, times, positions);
}

Animation2D* AnimationFactory::createMoveToAnimationWithKeys(AnimatorController* c, const Name& name,
                                                             const float* times, const VRC::Vec2* positions,
                                                             uint16_t count) {
    return keyed(c, name, "Position", AnimationProperty::POSITION, times, positions, count);
}

Animation2D* AnimationFactory::createScaleToAnimation(AnimatorController* c, const Name& name, float from, float to,
                                                      float duration) {
    if (!c) return nullptr;
    Animation2D* a = c->addAnimation(name);
    setCurve(transformProperty(a, "Scale", AnimationProperty::SCALE, true), lineFromTo(from, to, duration));
    secondsWindow(a, duration);
    postReset(c, a);
    return a;
}

Animation2D* AnimationFactory::createScaleToAnimationWithKeys(AnimatorController* c, const Name& name,
                                                              const std::vector<float>& times,
                                                              const std::vector<float>& scales) {
    return keyedLists(c, name, "Scale", AnimationProperty::SCALE, times, scales);
}

Animation2D* AnimationFactory::createScaleToAnimationWithKeys(AnimatorController* c, const Name& name,
                                                              const float* times, const float* scales,
                                                              uint16_t count) {
    return keyed(c, name, "Scale", AnimationProperty::SCALE, times, scales, count);
}

Animation2D* AnimationFactory::createRotateToAnimation(AnimatorController* c, const Name& name, float from, float to,
                                                       float duration) {
    if (!c) return nullptr;
    Animation2D* a = c->addAnimation(name);
    setCurve(transformProperty(a, "Rotation", AnimationProperty::ROTATION, true), lineFromTo(from, to, duration));
    secondsWindow(a, duration);
    return a;
}

Animation2D* AnimationFactory::createRotateByAnimation(AnimatorController* c, const Name& name,
                                                       float degreesPerSecond, float duration) {
    if (!c) return nullptr;
    Entity2D* e = entityOf(c);
    const float r0 = e && e->getTransform() ? e->getTransform()->getRotation() : 0.0f;
    Animation2D* a = c->addAnimation(name);
    setCurve(transformProperty(a, "Rotation", AnimationProperty::ROTATION, true),
             VRC::Line2D::create(VRC::Vec2(0.0f, r0), degreesPerSecond));
    secondsWindow(a, duration < FLT_MIN ? FLT_MAX : duration);
    return a;
}

Animation2D* AnimationFactory::createRotateToAnimationWithKeys(AnimatorController* c, const Name& name,
                                                               const std::vector<float>& times,
                                                               const std::vector<float>& angles) {
    return keyedLists(c, name, "Rotation", AnimationProperty::ROTATION, times, angles);
}

Animation2D* AnimationFactory::createClampToAnimation(AnimatorController* c, const Name& name, float from, float to,
                                                      float duration) {
    return uniformLine(c, name, rendererOf(c), "clampFrame", lineFromTo(from, to, duration), duration);
}

Animation2D* AnimationFactory::createAlphaToAnimation(AnimatorController* c, const Name& name, float from, float to,
                                                      float duration) {
    return uniformLine(c, name, rendererOf(c), "alpha", lineFromTo(from, to, duration), duration);
}

}  // namespace CurveEngine
