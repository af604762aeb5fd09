#include "effect/effect_framework/action/Action.h"

namespace VQE {

void Action::reset() {
    m_status = ACTION_STATUS_INITING;
    m_elapsed = 0.0f;
    m_stepCount = 0;
    m_pausedBeforeStart = false;
    onReset();
}

void Action::start() {
    if (m_status == ACTION_STATUS_STOPPED || m_status == ACTION_STATUS_DONE) reset();
}

void Action::step(float dt) {
    if (m_status != ACTION_STATUS_INITING && m_status != ACTION_STATUS_RUNNING) return;
    ++m_stepCount;
    if (m_status == ACTION_STATUS_RUNNING) {
        m_elapsed += dt;
    } else {
        m_elapsed = 0.0f;
        if (m_listener) m_listener->onActionStart(this, dt);
        m_status = ACTION_STATUS_RUNNING;
        onStart();
    }
    elapse(dt);
}

void Action::update(float progress) {
    if (m_listener) m_listener->onActionUpdate(this, progress, m_elapsed);
    if (m_interpolator) progress = m_interpolator->interpolate(progress);
    onUpdate(progress);
}

void Action::done() {
    if (m_listener) m_listener->onActionDone(this);
    m_status = ACTION_STATUS_DONE;
    onDone();
}

void Action::pause() {
    if (m_status != ACTION_STATUS_INITING && m_status != ACTION_STATUS_RUNNING) return;
    m_pausedBeforeStart = m_status == ACTION_STATUS_INITING;
    m_status = ACTION_STATUS_PAUSED;
    onPause();
    if (m_listener) m_listener->onActionPause(this);
}

void Action::resume() {
    if (m_status != ACTION_STATUS_PAUSED) return;
    // An action that never ran goes back to waiting for its first step, so it
    // still starts properly (onStart, and its first step's time not counted).
    m_status = m_pausedBeforeStart ? ACTION_STATUS_INITING : ACTION_STATUS_RUNNING;
    m_pausedBeforeStart = false;
    onResume();
    if (m_listener) m_listener->onActionResume(this);
}

void Action::stop() {
    if (m_status == ACTION_STATUS_STOPPED || m_status == ACTION_STATUS_DONE) return;
    m_status = ACTION_STATUS_STOPPED;
    onStop();
    if (m_listener) m_listener->onActionStop(this);
}

void Action::skipFirstStatus() {
    if (m_status == ACTION_STATUS_INITING) m_status = ACTION_STATUS_DONE;
}

}  // namespace VQE
