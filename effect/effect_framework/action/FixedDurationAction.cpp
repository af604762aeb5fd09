#include "effect/effect_framework/action/FixedDurationAction.h"

#include <cmath>

namespace VQE {

VRC::SharePtr<FixedDurationAction> FixedDurationAction::create(float durationMs) {
    if (!(durationMs >= 0.0f)) return nullptr;
    return VRC::SharePtr<FixedDurationAction>(new FixedDurationAction(durationMs));
}

void FixedDurationAction::elapse(float /*dt*/) {
    float progress = m_elapsed / m_duration;
    // 0/0 (a zero duration on its first step) counts as finished.
    if (std::isnan(progress)) progress = 1.0f;
    if (progress < 0.0f) progress = 0.0f;
    if (progress > 1.0f) progress = 1.0f;
    update(progress);
    if (m_elapsed >= m_duration) done();
}

}  // namespace VQE
