#include "effect/Features/FaceDistortionV2/HandDistanceAnimator.h"

#include <algorithm>
#include <cmath>

#include "effect/Features/FaceDistortionV2/FaceDistortionV2Types.h"

namespace VQE {

float HandDistanceAnimator::distanceToValue(float ratio, int orientation) const {
    if (!m_item || ratio < 0.f) return 0.f;
    if (m_item->maxRatio - m_item->minRatio < 1e-6f) return 0.f;
    float span = m_item->maxRatio - m_item->minRatio;
    // Turned sideways the hands reach less far across the frame.
    if (orientation % 2 != 0) span = m_item->maxRatio * m_item->orientationRatio - m_item->minRatio;
    if (std::fabs(span) < 1e-6f) return 0.f;
    return std::clamp((ratio - m_item->minRatio) / span * 2.f - 1.f, -1.f, 1.f);
}

float HandDistanceAnimator::calculateAnimationValue(float ratio, int orientation) {
    if (!m_item) return 0.f;
    const float target = distanceToValue(ratio, orientation);
    const int frames = std::max(1, m_item->frameCount);
    const float g = (target - m_current) / static_cast<float>(frames);
    if ((m_step >= 0.f && g >= m_step) || (m_step <= 0.f && g <= m_step) || (m_step * g < 0.f)) m_step = g;
    m_current += m_step;
    if ((m_step >= 0.f && m_current >= target) || (m_step <= 0.f && m_current <= target)) {
        m_current = target;
        m_step = 0.f;
    }
    if (m_current * static_cast<float>(m_item->direct) < 0.f) return 0.f;
    return std::fabs(m_current);
}

}  // namespace VQE
