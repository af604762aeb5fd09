#pragma once
// Turns the distance between two hands (relative to the face size) into a
// strength that approaches its target over a number of frames, speeding up
// towards it but never slowing down before it arrives.

namespace VQE {

struct hand_distance_animator_st;

class HandDistanceAnimator {
public:
    void setAnimatorItem(const hand_distance_animator_st* item) { m_item = item; }
    void resetStatus() {
        m_step = 0.f;
        m_current = 0.f;
    }
    // Target in [-1, 1] for a ratio; 0 for a negative ratio or an empty range.
    float distanceToValue(float ratio, int orientation) const;
    // One frame's step towards the target; the strength of the configured half.
    float calculateAnimationValue(float ratio, int orientation);
    float current() const { return m_current; }

private:
    const hand_distance_animator_st* m_item = nullptr;
    float m_step = 0.f;
    float m_current = 0.f;
};

}  // namespace VQE
