#pragma once
// An action that turns its elapsed time into a progress from 0 to 1 over a
// duration and is done once the duration has elapsed.

#include "effect/effect_framework/action/Action.h"

namespace VQE {

class FixedDurationAction : public Action {
public:
    // Null for a negative (or not-a-number) duration.
    static VRC::SharePtr<FixedDurationAction> create(float durationMs);

    FixedDurationAction() = default;
    explicit FixedDurationAction(float durationMs) : m_duration(durationMs) {}

    void setDuration(float durationMs) { m_duration = durationMs; }
    float getDuration() const { return m_duration; }

protected:
    void elapse(float dt) override;

    float m_duration = 0.0f;
};

}  // namespace VQE
