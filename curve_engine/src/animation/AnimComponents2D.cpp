#include "curve_engine/src/animation/AnimComponents2D.h"

#include "curve_engine/src/animation/AnimTransform2D.h"

namespace CurveEngine {

void Move2DAnimComponent::applyTarget(bool reset) {
    AnimTransform2D* o = overlay();
    if (!o) return;
    if (reset)
        o->setPosition(VRC::Vec2(0.0f, 0.0f));
    else if (m_currentValues.size() == 2)
        o->setPosition(VRC::Vec2(m_currentValues[0], m_currentValues[1]));
}

void Scale2DAnimComponent::applyTarget(bool reset) {
    AnimTransform2D* o = overlay();
    if (!o) return;
    if (reset)
        o->setScale(VRC::Vec2(1.0f, 1.0f));
    else if (m_currentValues.size() == 2)
        o->setScale(VRC::Vec2(m_currentValues[0], m_currentValues[1]));
}

void Rotate2DAnimComponent::applyTarget(bool reset) {
    AnimTransform2D* o = overlay();
    if (!o) return;
    if (reset)
        o->setRotation(0.0f);
    else if (m_currentValues.size() == 1)
        o->setRotation(m_currentValues[0]);
}

void SpriteAlphaAnimComponent::applyTarget(bool reset) {
    AnimTransform2D* o = overlay();
    if (!o) return;
    // Alpha does not enter the matrix: the overlay is not marked dirty.
    if (reset)
        o->m_alpha = 1.0f;
    else if (m_currentValues.size() == 1)
        o->m_alpha = m_currentValues[0];
}

}  // namespace CurveEngine
