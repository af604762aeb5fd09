#pragma once
// Named animations of curve-engine entities: properties driven by key frames
// (counted in frames) or by a render-core curve of the animation time, played
// over the window of the active clip.  Each animation applies its values to
// the entity of every controller that plays it.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "render_core/core/Resource.h"
#include "render_core/core/SharePtr.h"
#include "render_core/core/Uniform.h"
#include "render_core/core/Vec2.h"
#include "render_core/framework/geometry/Curve2D.h"
#include "render_core/framework/value/Variant.h"

namespace CurveEngine {

class Animation2D;
class AnimationProperty;
class Entity2D;
class AnimatorController;

class Animation2DClip : public VRC::Resource {
public:
    explicit Animation2DClip(const std::string& name) : VRC::Resource(name) {}
    void setTimeStartEnd(double start, double end);
    void setKeyStartEnd(int start, int end);
    // Seconds windows must be longer than the double epsilon; frame windows
    // need start < end.
    bool isValid() const;

    bool useTime = true;
    double timeStart = 0.0;
    double timeEnd = 0.0;
    int keyStart = 0;
    int keyEnd = 0;
};

class AnimationPropertyKey : public VRC::Referenced {
public:
    static AnimationPropertyKey* create(uint16_t key, float value);
    static AnimationPropertyKey* create(uint16_t key, const VRC::Vec2& value);
    static AnimationPropertyKey* create(uint16_t key, const VRC::Variant& value);

    uint16_t key = 0;
    VRC::Variant value;
};

class AnimationCurve : public VRC::Referenced {
public:
    explicit AnimationCurve(AnimationProperty* property) : m_property(property) {}
    ~AnimationCurve() override;
    void setCurve(VRC::Curve2D* curve);
    VRC::Curve2D* getCurve() const { return m_curve.get(); }
    // The value at time t: a float of the curve's formula; for a position a
    // Vec2 of an emission curve (the int 0 for any other curve); the int 0
    // without a curve.
    VRC::Variant interpolate(double t) const;
    // The curve's formula at the frame as a float (the int 0 without a curve).
    VRC::Variant interpolate(uint16_t frame) const;

private:
    AnimationProperty* m_property;
    VRC::SharePtr<VRC::Curve2D> m_curve;
};

class AnimationProperty : public VRC::Resource {
public:
    enum PropertyType {
        POSITION = 0,
        POSITION_X = 1,
        POSITION_Y = 2,
        ROTATION = 3,
        SCALE = 4,
        SCALE_X = 5,
        SCALE_Y = 6,
        VISIBLE = 7,
        UNIFORM = 8,
    };

    static AnimationProperty* create(const std::string& name, PropertyType type);
    // A property of type UNIFORM driving `uniform`.
    static AnimationProperty* create(const std::string& name, VRC::Uniform* uniform);
    ~AnimationProperty() override;

    PropertyType getType() const { return m_type; }
    void setOwner(Animation2D* owner) { m_owner = owner; }
    Animation2D* getOwner() const { return m_owner; }
    VRC::Uniform* getUniform() const { return m_uniform.get(); }

    // Returns the key already at that frame (the given one is then not kept).
    AnimationPropertyKey* addKey(AnimationPropertyKey* key);
    AnimationPropertyKey* getKey(uint16_t frame) const;
    void removeKey(uint16_t frame);
    void removeKey(AnimationPropertyKey* key);
    void clearKeys();
    const std::map<uint16_t, VRC::SharePtr<AnimationPropertyKey>>& getKeys() const { return m_keys; }

    // The curve starting at that frame, made empty when absent.
    AnimationCurve* addAnimationCurveClip(uint16_t frame);
    // The curve with the greatest start frame not after `frame`, or null.
    AnimationCurve* getAnimationCurveClip(uint16_t frame);
    // Drops curves whose start frame has no key; without keys keeps one at 0.
    void updateCurveClips();

    void onUpdate(uint16_t frame, double t);
    void setPropertyValue();
    const VRC::Variant& getValue() const { return m_value; }

private:
    AnimationProperty(const std::string& name, PropertyType type) : VRC::Resource(name), m_type(type) {}
    void applyUniform(Entity2D* entity);

    PropertyType m_type;
    Animation2D* m_owner = nullptr;
    std::map<uint16_t, VRC::SharePtr<AnimationPropertyKey>> m_keys;
    VRC::Variant m_value;
    VRC::SharePtr<VRC::Uniform> m_uniform;
    std::map<uint16_t, VRC::SharePtr<AnimationCurve>> m_curveClips;
    bool m_dirty = true;
};

class Animation2D : public VRC::Resource {
public:
    using Callback = std::function<void(Animation2D*)>;

    Animation2D();
    explicit Animation2D(const std::string& name);
    ~Animation2D() override;
    static Animation2D* create(const std::string& name);

    Animation2DClip* addAnimationClip(const std::string& name);
    void setActiveClip(Animation2DClip* clip) { m_activeClip = clip; }
    Animation2DClip* getActiveClip() const { return m_activeClip; }
    // Null past the clip count.
    Animation2DClip* getAnimationClip(unsigned index) const;
    unsigned getClipCount() const { return static_cast<unsigned>(m_clips.size()); }

    // Keeps the property already entered under that name; returns `property`.
    AnimationProperty* addProperty(AnimationProperty* property);
    AnimationProperty* getProperty(const std::string& name) const;
    const std::map<std::string, VRC::SharePtr<AnimationProperty>>& getProperties() const { return m_properties; }

    void attachController(AnimatorController* controller);
    void dettachController(AnimatorController* controller);
    const std::vector<AnimatorController*>& getControllers() const { return m_controllers; }

    void registerCallBack(Callback callback) { m_callback = std::move(callback); }
    const Callback& getCallBack() const { return m_callback; }

private:
    Callback m_callback;
    std::map<std::string, VRC::SharePtr<AnimationProperty>> m_properties;
    std::vector<VRC::SharePtr<Animation2DClip>> m_clips;
    Animation2DClip* m_activeClip = nullptr;
    std::vector<AnimatorController*> m_controllers;
};

class Animation2DState : public VRC::Referenced {
public:
    enum Command { NONE = 0, PLAY = 1, RESTART = 2, STOP = 3, PAUSE = 4, RESET = 5 };
    enum { WAITING = 0, PLAYING = 1, PAUSED = 2, STOPPED = 3 };

    Animation2DState(AnimatorController* controller, Animation2D* animation);

    void postCommand(Command command) { m_command = command; }
    // Stores the command and applies it at once with `time`.
    void setCommand(Command command, double time);
    void onUpdate(double time);
    // (keyEnd − keyStart) / (speed × frame rate) of the active clip.
    float getDuration();

    void setLoop(bool loop) { m_loop = loop; }
    void setFreeze(bool freeze) { m_freeze = freeze; }
    void setSpeed(float speed) { m_speed = speed; }
    float getSpeed() const { return m_speed; }
    bool isWaiting() const { return m_state == WAITING; }
    bool isPlaying() const { return m_state == PLAYING; }
    bool isPaused() const { return m_state == PAUSED; }
    bool isStoped() const { return m_state == STOPPED; }
    void reset() { postCommand(RESET); }

    Animation2D* getAnimation() const { return m_animation.get(); }
    double getStartTime() const { return m_startTime; }
    uint16_t getLoopCount() const { return m_loopCount; }
    double getLastTime() const { return m_lastTime; }
    Command getCommand() const { return m_command; }

private:
    void updateCommand(double time);
    void applyProperties(int frame, double t);

    AnimatorController* m_controller;
    VRC::SharePtr<Animation2D> m_animation;
    bool m_loop = false;
    bool m_freeze = false;
    double m_startTime = 0.0;
    float m_duration = 0.0f;
    float m_speed = 1.0f;
    int m_state = WAITING;
    Command m_command = NONE;
    uint16_t m_loopCount = 0;
    double m_lastTime = 0.0;
};

}  // namespace CurveEngine
