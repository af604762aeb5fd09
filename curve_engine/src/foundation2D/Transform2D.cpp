#include "curve_engine/src/foundation2D/Transform2D.h"

#include <algorithm>
#include <cmath>

#include "curve_engine/src/animation/AnimTransform2D.h"
#include "curve_engine/src/foundation2D/CurveListener.h"
#include "curve_engine/src/foundation2D/Entity2D.h"
#include "curve_engine/src/foundation2D/component/BoundingBox2D.h"
#include "render_core/core/Vec3.h"

namespace CurveEngine {

namespace {
constexpr double kPi = 3.141592653589793;
}

VRC::Mat4 curveRotationZ(float radians) {
    const float c = std::cos(radians), s = std::sin(radians);
    return VRC::Mat4(c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

VRC::Mat4 curveTranslation(float x, float y) { return VRC::Mat4(1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, 0, 0, 0, 0, 1); }

VRC::Mat4 curveScale(float x, float y) { return VRC::Mat4(x, 0, 0, 0, 0, y, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1); }

Transform2D::~Transform2D() { clearChilds(); }

void Transform2D::changed(uint8_t bits) {
    m_dirty |= bits;
    onTransformChanged();
}

void Transform2D::setPosition(const VRC::Vec2& position) {
    m_position = position;
    changed(DIRTY_LOCAL | DIRTY_LOCAL_S);
}

void Transform2D::translate(const VRC::Vec2& delta) { setPosition(m_position + delta); }

void Transform2D::setScale(const VRC::Vec2& scale) {
    m_scale = scale;
    changed(DIRTY_LOCAL | DIRTY_LOCAL_S);
}

void Transform2D::scale(const VRC::Vec2& factor) { setScale(m_scale * factor); }

void Transform2D::setRotation(float degrees) {
    m_rotation = static_cast<float>(degrees / 180.0 * kPi);
    changed(DIRTY_LOCAL);
}

float Transform2D::getRotation() const { return static_cast<float>(m_rotation * 180.0 / kPi); }

void Transform2D::rotate(float degrees) { setRotation(getRotation() + degrees); }

void Transform2D::setAnchor(const VRC::Vec2& anchor) {
    m_anchor = VRC::Vec2(std::clamp(anchor.x, 0.0f, 1.0f), std::clamp(anchor.y, 0.0f, 1.0f));
    changed(DIRTY_LOCAL | DIRTY_LOCAL_S);
}

void Transform2D::setFlipX(bool flip) {
    if (flip == m_flipX) return;
    m_flipX = flip;
    changed(DIRTY_LOCAL | DIRTY_LOCAL_S);
}

void Transform2D::setFlipY(bool flip) {
    if (flip == m_flipY) return;
    m_flipY = flip;
    changed(DIRTY_LOCAL | DIRTY_LOCAL_S);
}

bool Transform2D::addChild(Transform2D* child) {
    if (!child || child->m_parent || findTransform(child) != m_children.size()) return false;
    // A transform under its own descendant would make every change walk the
    // loop for ever.
    for (const Transform2D* t = this; t; t = t->m_parent)
        if (t == child) return false;
    child->m_parent = this;
    m_children.emplace_back(child);
    child->onTransformChanged();
    return true;
}

bool Transform2D::removeChild(Transform2D* child) {
    const size_t index = findTransform(child);
    if (index == m_children.size()) return false;
    VRC::SharePtr<Transform2D> keep = m_children[index];
    keep->m_parent = nullptr;
    m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(index));
    keep->onTransformChanged();
    return true;
}

void Transform2D::clearChilds() {
    for (auto& child : m_children) child->m_parent = nullptr;
    m_children.clear();
}

size_t Transform2D::findTransform(Transform2D* child) const {
    for (size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i].get() == child) return i;
    return m_children.size();
}

Transform2D* Transform2D::getChild(size_t index) const {
    return index < m_children.size() ? m_children[index].get() : nullptr;
}

void Transform2D::addListener(CurveListener* listener) {
    if (!listener) return;
    m_listeners.push_back(listener);
    listener->onNotify();
}

void Transform2D::removeListener(CurveListener* listener) {
    if (!listener) return;
    auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (it != m_listeners.end()) m_listeners.erase(it);
    listener->onNotify();
}

VRC::Vec2 Transform2D::anchorOffset() const {
    if (m_anchor.x == 0.5f && m_anchor.y == 0.5f) return VRC::Vec2();
    BoundingBox2D* box = m_entity ? m_entity->getComponent<BoundingBox2D>() : nullptr;
    if (!box) return VRC::Vec2();
    const VRC::Box2D& content = box->getOriginalBox2D();
    return VRC::Vec2((content.m_max.x - content.m_min.x) * (m_anchor.x - 0.5f),
                     (content.m_max.y - content.m_min.y) * (m_anchor.y - 0.5f));
}

const VRC::Mat4& Transform2D::getLocalMatrix() {
    if (!(m_dirty & DIRTY_LOCAL)) return m_localMatrix;
    const VRC::Mat4 s = curveScale(m_flipX ? -m_scale.x : m_scale.x, m_flipY ? -m_scale.y : m_scale.y);
    m_localMatrix = curveTranslation(m_position.x, m_position.y) * curveRotationZ(m_rotation) * s;
    const VRC::Vec2 offset = anchorOffset();
    if (offset.x != 0.0f || offset.y != 0.0f) m_localMatrix = m_localMatrix * curveTranslation(-offset.x, -offset.y);
    m_dirty &= static_cast<uint8_t>(~DIRTY_LOCAL);
    return m_localMatrix;
}

const VRC::Mat4& Transform2D::getLocalMatrixS() {
    if (!(m_dirty & DIRTY_LOCAL_S)) return m_localMatrixS;
    m_localMatrixS = curveScale(m_flipX ? -m_scale.x : m_scale.x, m_flipY ? -m_scale.y : m_scale.y);
    const VRC::Vec2 offset = anchorOffset();
    if (offset.x != 0.0f || offset.y != 0.0f) m_localMatrixS = m_localMatrixS * curveTranslation(-offset.x, -offset.y);
    m_dirty &= static_cast<uint8_t>(~DIRTY_LOCAL_S);
    return m_localMatrixS;
}

const VRC::Mat4& Transform2D::getWorldMatrix() {
    if (!(m_dirty & DIRTY_WORLD)) return m_worldMatrix;
    const VRC::Mat4 local = m_animTransform ? m_animTransform->getLocalMatrix(this) : getLocalMatrix();
    m_worldMatrix = m_parent ? m_parent->getWorldMatrix() * local : local;
    m_dirty &= static_cast<uint8_t>(~DIRTY_WORLD);
    return m_worldMatrix;
}

void Transform2D::onTransformChanged() {
    for (size_t i = 0; i < m_children.size(); ++i) m_children[i]->onTransformChanged();
    m_dirty |= DIRTY_WORLD;
    // Copy: a listener may stop listening while it is told.
    const std::vector<CurveListener*> listeners = m_listeners;
    for (CurveListener* l : listeners) l->onNotify();
}

void Transform2D::setDirtyForAnimTransform2D() {
    m_dirty |= DIRTY_WORLD;
    for (auto& child : m_children) child->setDirtyForAnimTransform2D();
}

}  // namespace CurveEngine
