#include "curve_engine/src/animation/Animator2D.h"

#include "foundation/log/VQELog.h"

namespace CurveEngine {

AnimatorController::~AnimatorController() {
    for (auto& entry : m_animations) entry.second->dettachController(this);
}

Animation2D* AnimatorController::addAnimation(const std::string& name) {
    if (Animation2D* existing = getAnimation(name)) return existing;
    Animation2D* animation = Animation2D::create(name);
    addAnimation(animation);
    return animation;
}

void AnimatorController::addAnimation(Animation2D* animation) {
    if (!animation || m_animations.count(animation->getName())) return;
    const std::string& name = animation->getName();
    m_animations[name] = animation;
    animation->attachController(this);
    m_states[name] = new Animation2DState(this, animation);
}

Animation2D* AnimatorController::getAnimation(const std::string& name) const {
    auto it = m_animations.find(name);
    return it == m_animations.end() ? nullptr : it->second.get();
}

Animation2DState* AnimatorController::getAnimationState(const std::string& name) const {
    auto it = m_states.find(name);
    return it == m_states.end() ? nullptr : it->second.get();
}

Animation2DState* AnimatorController::getAnimationState(Animation2D* animation) const {
    return animation ? getAnimationState(animation->getName()) : nullptr;
}

void AnimatorController::removeAnimation(Animation2D* animation) {
    if (!animation) return;
    // Held while the entries go: they may be its last references.
    VRC::SharePtr<Animation2D> keep(animation);
    const std::string name = animation->getName();
    m_states.erase(name);
    m_animations.erase(name);
    animation->dettachController(this);
}

void AnimatorController::post(Animation2DState* state, Animation2DState::Command command) {
    if (state) state->postCommand(command);
}

void AnimatorController::playAnimation(Animation2D* a) { post(getAnimationState(a), Animation2DState::PLAY); }
void AnimatorController::playAnimation(const std::string& n) { post(getAnimationState(n), Animation2DState::PLAY); }
void AnimatorController::restartAnimation(Animation2D* a) { post(getAnimationState(a), Animation2DState::RESTART); }
void AnimatorController::restartAnimation(const std::string& n) {
    post(getAnimationState(n), Animation2DState::RESTART);
}
void AnimatorController::stopAnimation(Animation2D* a) { post(getAnimationState(a), Animation2DState::STOP); }
void AnimatorController::stopAnimation(const std::string& n) { post(getAnimationState(n), Animation2DState::STOP); }
void AnimatorController::pauseAnimation(Animation2D* a) { post(getAnimationState(a), Animation2DState::PAUSE); }
void AnimatorController::pauseAnimation(const std::string& n) { post(getAnimationState(n), Animation2DState::PAUSE); }

void AnimatorController::playAnimationAtTime(Animation2D* animation, float time) {
    if (Animation2DState* state = getAnimationState(animation)) state->setCommand(Animation2DState::PLAY, time);
}

void AnimatorController::playAnimationAtTime(const std::string& name, float time) {
    if (Animation2DState* state = getAnimationState(name)) state->setCommand(Animation2DState::PLAY, time);
}

void AnimatorController::onUpdate(double time) {
    // A copy: callbacks may add or remove animations.
    const auto animations = m_animations;
    for (const auto& entry : animations) {
        if (Animation2DState* state = getAnimationState(entry.first)) {
            VRC::SharePtr<Animation2DState> keep(state);
            state->onUpdate(time);
        }
    }
}

void AnimatorController::setFps(uint16_t fps) {
    if (fps == 0) {
        VQE_LOGE("AnimatorController::setFps: a frame rate of 0 is refused, keeping %u.", m_frameRate);
        return;
    }
    m_frameRate = fps;
}

void Animation2DSystem::onUpdate(unsigned, double time) {
    // Held: an animation's callback may remove entities.
    std::vector<VRC::SharePtr<Component2D>> animators;
    getActivedComponentList(AnimatorComponent::classTypeStatic(),
                            [&](Component2D* c) { animators.emplace_back(c); });
    for (const auto& c : animators) {
        if (AnimatorController* controller = static_cast<AnimatorComponent*>(c.get())->getController())
            controller->onUpdate(time);
    }
}

}  // namespace CurveEngine
