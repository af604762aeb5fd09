#include "curve_engine/src/foundation2D/RectTransform.h"

#include <algorithm>

#include "curve_engine/src/foundation2D/CurveListener.h"
#include "curve_engine/src/foundation2D/Transform2D.h"

namespace CurveEngine {

namespace {
constexpr double kPi = 3.141592653589793;
}

void RectTransform::changed() {
    m_dirty |= 1;
    onTransformChanged();
}

void RectTransform::setAnchorMin(const VRC::Vec2& v) {
    if (v == m_anchorMin) return;
    m_anchorMin = v;
    changed();
}

void RectTransform::setAnchorMax(const VRC::Vec2& v) {
    if (v == m_anchorMax) return;
    m_anchorMax = v;
    changed();
}

void RectTransform::setPivot(const VRC::Vec2& v) {
    if (v == m_pivot) return;
    m_pivot = v;
    changed();
}

void RectTransform::setWidth(float w) {
    if (w == m_width) return;
    m_width = w;
    changed();
}

void RectTransform::setHeight(float h) {
    if (h == m_height) return;
    m_height = h;
    changed();
}

float RectTransform::getWidth() {
    if (isAnchorPolymeric()) return m_width;
    m_width = m_rect.getRight() - m_rect.getLeft();
    return m_width;
}

float RectTransform::getHeight() {
    if (isAnchorPolymeric()) return m_height;
    m_height = m_rect.getTop() - m_rect.getBottom();
    return m_height;
}

void RectTransform::setRect(float left, float right, float top, float bottom) {
    if (left == m_rect.getLeft() && right == m_rect.getRight() && top == m_rect.getTop() &&
        bottom == m_rect.getBottom())
        return;
    m_rect.setLeft(left);
    m_rect.setRight(right);
    m_rect.setTop(top);
    m_rect.setBottom(bottom);
    changed();
}

void RectTransform::setPosition(const VRC::Vec3& v) {
    if (v == m_position) return;
    m_position = v;
    changed();
}

void RectTransform::setScale(const VRC::Vec3& v) {
    if (v == m_scale) return;
    m_scale = v;
    changed();
}

void RectTransform::setRotation(const VRC::Vec3& v) {
    if (v == m_rotation) return;
    m_rotation = v;
    changed();
}

bool RectTransform::addTransform(RectTransform* child) {
    if (!child) return false;
    // Under its own descendant a rectangle's size and matrices would recurse for ever.
    for (const RectTransform* t = this; t; t = t->m_parent)
        if (t == child) return false;
    if (child->m_parent) child->m_parent->removeTransform(child);
    if (findTransform(child) >= 0) return false;
    child->m_parent = this;
    m_children.push_back(child);
    child->onTransformChanged();
    return true;
}

bool RectTransform::removeTransform(RectTransform* child) {
    const int index = findTransform(child);
    if (index < 0) return false;
    m_children.erase(m_children.begin() + index);
    child->m_parent = nullptr;
    child->onTransformChanged();
    return true;
}

int RectTransform::findTransform(RectTransform* child) const {
    for (size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i] == child) return static_cast<int>(i);
    return -1;
}

void RectTransform::addTransformChangedListener(CurveListener* listener) {
    if (!listener) return;
    m_listeners.push_back(listener);
    listener->onNotify();
}

void RectTransform::removeTransformChangedListener(CurveListener* listener) {
    if (!listener) return;
    auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (it != m_listeners.end()) m_listeners.erase(it);
    listener->onNotify();
}

VRC::Vec2 RectTransform::parentSize() {
    if (m_parent) return VRC::Vec2(m_parent->getWidth(), m_parent->getHeight());
    return VRC::Vec2(m_width, m_height);
}

VRC::Vec4 RectTransform::updateAutoRect() {
    float w = m_width, h = m_height;
    if (!isAnchorPolymeric()) {
        const VRC::Vec2 p = parentSize();
        w = (m_anchorMax.x - m_anchorMin.x) * p.x - m_rect.getLeft() - m_rect.getRight();
        h = (m_anchorMax.y - m_anchorMin.y) * p.y - m_rect.getBottom() - m_rect.getTop();
    }
    return VRC::Vec4(-m_pivot.x * w, -m_pivot.y * h, (1.0f - m_pivot.x) * w, (1.0f - m_pivot.y) * h);
}

VRC::Mat4 RectTransform::getLocalMatrix() {
    if (!(m_dirty & 1)) return m_localMatrix;
    const VRC::Vec2 p = parentSize();
    const float radians = static_cast<float>(m_rotation.z / 180.0 * kPi);
    const VRC::Vec2 half(0.5f, 0.5f);
    if (isAnchorPolymeric()) {
        m_anchoredPosition = VRC::Vec2(m_position.x, m_position.y) + (m_anchorMin - half) * p;
    } else {
        const VRC::Vec2 upper = (m_anchorMax - half) * p - VRC::Vec2(m_rect.getRight(), m_rect.getTop());
        const VRC::Vec2 lower = (m_anchorMin - half) * p + VRC::Vec2(m_rect.getLeft(), m_rect.getBottom());
        m_anchoredPosition = (upper + lower) * 0.5f;
    }
    m_localMatrix = curveTranslation(m_anchoredPosition.x, m_anchoredPosition.y) * curveRotationZ(radians) *
                    curveScale(m_scale.x, m_scale.y);
    m_dirty &= static_cast<uint8_t>(~1u);
    return m_localMatrix;
}

VRC::Mat4 RectTransform::getWorldMatrix() {
    if (!(m_dirty & 2)) return m_worldMatrix;
    m_worldMatrix = m_parent ? m_parent->getWorldMatrix() * getLocalMatrix() : getLocalMatrix();
    m_dirty &= static_cast<uint8_t>(~2u);
    return m_worldMatrix;
}

void RectTransform::onTransformChanged() {
    m_dirty |= 2;
    // A child's local matrix depends on this rectangle's size.
    for (RectTransform* child : m_children) {
        child->m_dirty |= 1;
        child->onTransformChanged();
    }
}

}  // namespace CurveEngine
