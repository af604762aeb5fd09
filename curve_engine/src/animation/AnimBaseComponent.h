#pragma once
// A key-framed animation of one entity: its own clock (scene or wall time),
// interpolation with easing, and a target written through the entity's
// AnimTransform2D overlay, which attaching creates.

#include <cstdint>
#include <functional>
#include <vector>

#include "curve_engine/src/animation/AnimKeyFrame.h"
#include "curve_engine/src/foundation2D/Component2D.h"

namespace CurveEngine {

class AnimTransform2D;

class AnimBaseComponent : public Component2D {
    CURVE_CLASS_NAMES("AnimBaseComponent", "Component2D")

public:
    enum State : int { ANIM_IDLE = 0, ANIM_STARTING = 1, ANIM_PLAYING = 2, ANIM_PAUSED = 3, ANIM_STOPPED = 4 };

    void onNotifyAttachedToEntity() override;
    void onNotifyDetachedToEntity() override;

    virtual void load(const float* values, int count) = 0;
    virtual void applyTarget(bool reset) = 0;

    void addKeyFrame(const AnimKeyFrame& key) { m_keyFrames.push_back(key); }
    void sortKeyFrames();
    void start();
    void pause() { m_state = ANIM_PAUSED; }
    void resume() { m_state = ANIM_PLAYING; }
    void stop() { m_state = ANIM_STOPPED; }
    void setKeyFrameAccType(int index, AnimKeyFrame::ACCELERATE_TYPE type);
    void setKeyFrameUserFunc(int index, const std::function<float(float)>& func);
    void reload(const float* values, int count);
    void onUpdate(float sceneTime);

    int getState() const { return m_state; }
    float getTime() const { return m_time; }
    const std::vector<float>& getCurrentValues() const { return m_currentValues; }
    const std::vector<AnimKeyFrame>& getKeyFrames() const { return m_keyFrames; }

    bool loop = false;
    float speed = 1.0f;
    bool absoluteUpdate = false;

protected:
    // The overlay of the entity's transform, or null.
    AnimTransform2D* overlay() const;
    // Appends one linear key per group of `stride` floats: time then values.
    void loadGroups(const float* values, int count, int stride);
    void evaluate();

    std::vector<AnimKeyFrame> m_keyFrames;
    float m_time = 0.0f;
    std::vector<float> m_currentValues;
    int m_state = ANIM_IDLE;
    float m_lastSceneTime = 0.0f;
    int64_t m_lastWallTimeMs = 0;
    bool m_hasLastUpdate = false;
};

}  // namespace CurveEngine
