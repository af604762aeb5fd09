#pragma once
// The animator of an entity: a component owning one controller that keeps
// the entity's animations and one playback state for each, and the system
// that drives every controller of a scene with the scene clock.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "curve_engine/src/animation/Animation2D.h"
#include "curve_engine/src/foundation2D/Component2D.h"
#include "curve_engine/src/foundation2D/System2D.h"

namespace CurveEngine {

class AnimatorComponent;

class AnimatorController {
public:
    explicit AnimatorController(AnimatorComponent* owner) : m_owner(owner) {}
    // Detaches from every animation it played: they may outlive it.
    virtual ~AnimatorController();
    AnimatorController(const AnimatorController&) = delete;
    AnimatorController& operator=(const AnimatorController&) = delete;

    AnimatorComponent* getOwner() const { return m_owner; }

    // The animation of that name, or a new one with its state.
    Animation2D* addAnimation(const std::string& name);
    // Enters an animation made elsewhere; nothing when the name is taken.
    void addAnimation(Animation2D* animation);
    Animation2D* getAnimation(const std::string& name) const;
    Animation2DState* getAnimationState(const std::string& name) const;
    Animation2DState* getAnimationState(Animation2D* animation) const;
    void removeAnimation(Animation2D* animation);
    const std::map<std::string, VRC::SharePtr<Animation2D>>& getAnimations() const { return m_animations; }

    // Posted commands: they take effect at the next update.
    void playAnimation(Animation2D* animation);
    void playAnimation(const std::string& name);
    void restartAnimation(Animation2D* animation);
    void restartAnimation(const std::string& name);
    void stopAnimation(Animation2D* animation);
    void stopAnimation(const std::string& name);
    void pauseAnimation(Animation2D* animation);
    void pauseAnimation(const std::string& name);
    // Plays at once with `time` as the start time.
    void playAnimationAtTime(Animation2D* animation, float time);
    void playAnimationAtTime(const std::string& name, float time);

    void onUpdate(double time);

    // A rate of 0 is refused (level-6 line): frame windows divide by it.
    void setFps(uint16_t fps);
    uint16_t getFps() const { return m_frameRate; }

private:
    void post(Animation2DState* state, Animation2DState::Command command);

    AnimatorComponent* m_owner;
    std::map<std::string, VRC::SharePtr<Animation2DState>> m_states;
    std::map<std::string, VRC::SharePtr<Animation2D>> m_animations;
    uint16_t m_frameRate = 24;
};

class AnimatorComponent : public Component2D {
    CURVE_CLASS_NAMES("AnimatorComponent", "Component2D")

public:
    AnimatorComponent() : m_controller(new AnimatorController(this)) {}
    AnimatorController* getController() const { return m_controller.get(); }

private:
    std::unique_ptr<AnimatorController> m_controller;
};

class Animation2DSystem : public System2D {
    CURVE_CLASS_NAMES("Animation2DSystem", "System2D")

public:
    void onUpdate(unsigned layer, double time) override;
    // Holds GIF sprites on their frame; animations of the controllers play on.
    void setPaused(bool paused) { m_paused.store(paused, std::memory_order_relaxed); }
    bool isPaused() const { return m_paused.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> m_paused{false};
};

}  // namespace CurveEngine
