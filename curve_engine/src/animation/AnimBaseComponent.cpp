#include "curve_engine/src/animation/AnimBaseComponent.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "curve_engine/src/animation/AnimTransform2D.h"
#include "curve_engine/src/foundation2D/Entity2D.h"
#include "curve_engine/src/foundation2D/Transform2D.h"

namespace CurveEngine {

namespace {

int64_t wallClockMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

void AnimBaseComponent::onNotifyAttachedToEntity() {
    if (m_entity) m_entity->addComponent(AnimTransform2D::classTypeStatic());
}

void AnimBaseComponent::onNotifyDetachedToEntity() {
    if (m_entity) m_entity->removeComponent(AnimTransform2D::classTypeStatic());
}

AnimTransform2D* AnimBaseComponent::overlay() const {
    Transform2D* t = getTransform();
    return t ? t->getAnimTransform() : nullptr;
}

void AnimBaseComponent::sortKeyFrames() { std::stable_sort(m_keyFrames.begin(), m_keyFrames.end()); }

void AnimBaseComponent::start() {
    m_time = 0.0f;
    m_state = ANIM_STARTING;
}

void AnimBaseComponent::setKeyFrameAccType(int index, AnimKeyFrame::ACCELERATE_TYPE type) {
    if (index < 0 || index >= static_cast<int>(m_keyFrames.size())) return;
    m_keyFrames[index].accType = type;
}

void AnimBaseComponent::setKeyFrameUserFunc(int index, const std::function<float(float)>& func) {
    if (index < 0 || index >= static_cast<int>(m_keyFrames.size())) return;
    m_keyFrames[index].userFunc = func;
}

void AnimBaseComponent::reload(const float* values, int count) {
    m_keyFrames.clear();
    load(values, count);
}

void AnimBaseComponent::loadGroups(const float* values, int count, int stride) {
    if (!values) return;
    for (int i = 0; i + stride - 1 < count; i += stride) {
        AnimKeyFrame key;
        key.time = values[i];
        key.values.assign(values + i + 1, values + i + stride);
        m_keyFrames.push_back(std::move(key));
    }
}

void AnimBaseComponent::onUpdate(float t) {
    // Whether a previous update happened is kept apart from its time: a scene
    // clock at 0 is a real time, and taking it for "none" would drop the next
    // frame's step.
    if (!m_hasLastUpdate) m_lastSceneTime = t;
    const int64_t now = wallClockMs();
    if (!m_hasLastUpdate) m_lastWallTimeMs = now;
    m_hasLastUpdate = true;
    float delta = absoluteUpdate ? static_cast<float>(now - m_lastWallTimeMs) / 1000.0f : t - m_lastSceneTime;
    if (speed != 1.0f) delta *= speed;
    if (m_state == ANIM_STARTING) {
        if (delta < 0.0f && t == 0.0f) delta = 0.0f;
        m_state = ANIM_PLAYING;
    }
    m_time += delta;
    evaluate();
    m_lastSceneTime = t;
    m_lastWallTimeMs = now;
}

void AnimBaseComponent::evaluate() {
    if (m_keyFrames.empty()) return;
    const float a = m_keyFrames.front().time, b = m_keyFrames.back().time;
    float u = m_time;
    if (loop) {
        // A range of zero length holds the first key rather than wrapping by zero.
        if (b - a > 0.0f) {
            float m = std::fmod(u - a, b - a);
            if (m < 0.0f) m += b - a;
            u = a + m;
        } else {
            u = a;
        }
    } else if (m_state == ANIM_STOPPED && a <= u && u <= b) {
        m_state = ANIM_PLAYING;
    }
    if (m_state != ANIM_PLAYING) return;
    auto k = std::lower_bound(m_keyFrames.begin(), m_keyFrames.end(), u,
                              [](const AnimKeyFrame& key, float time) { return key.time < time; });
    if (k == m_keyFrames.begin()) {
        m_currentValues = k->values;
    } else if (k == m_keyFrames.end()) {
        m_currentValues = m_keyFrames.back().values;
        if (!loop) m_state = ANIM_STOPPED;
    } else {
        const AnimKeyFrame& p = *(k - 1);
        const float d = (u - p.time) / (k->time - p.time);
        const float e = p.ease(d);
        m_currentValues.resize(p.values.size());
        for (size_t i = 0; i < p.values.size(); ++i) {
            const float next = i < k->values.size() ? k->values[i] : p.values[i];
            m_currentValues[i] = p.values[i] + e * (next - p.values[i]);
        }
    }
    applyTarget(false);
}

}  // namespace CurveEngine
