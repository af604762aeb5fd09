#pragma once
// Base of the timed actions: a small status machine driven by per-frame steps.
//
// Times are milliseconds as float.  An action starts on its first accepted step,
// whose time does not count; it runs until a subclass calls done(), and can be
// paused, resumed and stopped meanwhile.  Actions live on the frame thread and
// take no locks; only their reference counts are atomic.
//
//   from               event                 to
//   initing            first accepted step   running (onStart)
//   initing, running   pause                 paused
//   paused             resume                running (initing when paused before its first step)
//   initing..paused    stop                  stopped
//   running            done                  done
//   initing            skipFirstStatus       done
//   stopped, done      start                 initing (through reset)
//   any                reset                 initing

#include <cstdint>
#include <string>

#include "effect/effect_framework/action/ActionListener.h"
#include "effect/effect_framework/action/Interpolator.h"
#include "render_core/core/Referenced.h"
#include "render_core/core/SharePtr.h"

namespace VQE {

// What an action works on; opaque to the action system.
class Actor;

enum ActionStatus : int32_t {
    ACTION_STATUS_INITING = 0,
    ACTION_STATUS_PAUSED = 1,
    ACTION_STATUS_RUNNING = 2,
    ACTION_STATUS_STOPPED = 3,
    ACTION_STATUS_DONE = 4,
};

class Action : public VRC::Referenced {
public:
    Action() = default;
    ~Action() override = default;
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;

    // No action type reverses itself: null.
    virtual VRC::SharePtr<Action> reverse() { return nullptr; }
    // Advances the action by dt milliseconds; ignored unless initing or running.
    virtual void step(float dt);
    virtual Actor* getActor() { return m_actor; }
    virtual void setActor(Actor* actor) { m_actor = actor; }

    void start();
    void reset();
    void pause();
    void resume();
    void stop();
    void skipFirstStatus();

    bool isIniting() const { return m_status == ACTION_STATUS_INITING; }
    bool isPaused() const { return m_status == ACTION_STATUS_PAUSED; }
    bool isRuning() const { return m_status == ACTION_STATUS_RUNNING; }
    bool isStopped() const { return m_status == ACTION_STATUS_STOPPED; }
    bool isDone() const { return m_status == ACTION_STATUS_DONE; }
    int32_t getStatus() const { return m_status; }

    float getElapsed() const { return m_elapsed; }
    int32_t getStepCount() const { return m_stepCount; }
    const std::string& getTag() const { return m_tag; }
    void setTag(const std::string& tag) { m_tag = tag; }
    const std::string& getGroupTag() const { return m_groupTag; }
    void setGroupTag(const std::string& tag) { m_groupTag = tag; }
    const std::string& getType() const { return m_typeName; }
    void setType(const std::string& type) { m_typeName = type; }
    uint32_t getFlags() const { return m_flags; }
    void setFlags(uint32_t flags) { m_flags = flags; }
    void setInterpolator(const VRC::SharePtr<Interpolator>& interpolator) { m_interpolator = interpolator; }
    void setListener(const VRC::SharePtr<ActionListener>& listener) { m_listener = listener; }

protected:
    // Hands a progress (0..1) on: to the listener, through the interpolator, to onUpdate.
    void update(float progress);
    void done();

    // Called with every accepted step, after the elapsed time was counted.
    virtual void elapse(float /*dt*/) {}
    virtual void onUpdate(float /*progress*/) {}
    virtual void onReset() {}
    virtual void onStart() {}
    virtual void onStop() {}
    virtual void onPause() {}
    virtual void onResume() {}
    virtual void onDone() {}

    int32_t m_status = ACTION_STATUS_INITING;
    float m_elapsed = 0.0f;
    Actor* m_actor = nullptr;  // not owned
    std::string m_tag;
    std::string m_groupTag;
    std::string m_typeName;
    uint32_t m_flags = 0;
    int32_t m_stepCount = 0;
    VRC::SharePtr<Interpolator> m_interpolator;
    VRC::SharePtr<ActionListener> m_listener;

private:
    bool m_pausedBeforeStart = false;
};

}  // namespace VQE
