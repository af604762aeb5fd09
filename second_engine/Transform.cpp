#include "second_engine/Transform.h"

#include <algorithm>

namespace QuorEngine {

Transform::~Transform() {
    // A parent that outlives this transform must not keep a dangling child.
    if (m_parent) {
        auto& siblings = m_parent->m_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        m_parent = nullptr;
    }
    removeAllTransforms();
}

void Transform::decompose() const {
    if (!(m_dirtyFlags & DIRTY_DECOMPOSITION)) return;
    m_localMatrix.decomposition(&m_position, &m_scale, &m_orientation);
    m_dirtyFlags &= static_cast<uint8_t>(~DIRTY_DECOMPOSITION);
}

void Transform::setPosition(const VRC::Vec3& position) {
    decompose();
    m_position = position;
    m_dirtyFlags |= DIRTY_LOCAL_MATRIX;
    onTransformChanged();
}

void Transform::setOrientation(const VRC::Quat& orientation) {
    decompose();
    m_orientation = orientation;
    m_dirtyFlags |= DIRTY_LOCAL_MATRIX;
    onTransformChanged();
}

void Transform::setScale(const VRC::Vec3& scale) {
    decompose();
    m_scale = scale;
    m_dirtyFlags |= DIRTY_LOCAL_MATRIX;
    onTransformChanged();
}

const VRC::Vec3& Transform::getPosition() const {
    decompose();
    return m_position;
}

const VRC::Quat& Transform::getOrientation() const {
    decompose();
    return m_orientation;
}

const VRC::Vec3& Transform::getScale() const {
    decompose();
    return m_scale;
}

void Transform::setLocalMatrix(const VRC::Mat4& matrix) {
    m_localMatrix = matrix;
    m_dirtyFlags &= static_cast<uint8_t>(~DIRTY_LOCAL_MATRIX);
    m_dirtyFlags |= DIRTY_DECOMPOSITION;
    onTransformChanged();
}

const VRC::Mat4& Transform::getLocalMatrix() const {
    if (m_dirtyFlags & DIRTY_LOCAL_MATRIX) {
        m_localMatrix = VRC::Mat4::transform(m_position, m_scale, m_orientation);
        m_dirtyFlags &= static_cast<uint8_t>(~DIRTY_LOCAL_MATRIX);
    }
    return m_localMatrix;
}

const VRC::Mat4& Transform::getWorldMatrix() const {
    if (m_dirtyFlags & DIRTY_WORLD_MATRIX) {
        m_worldMatrix = m_parent ? m_parent->getWorldMatrix() * getLocalMatrix() : getLocalMatrix();
        m_dirtyFlags &= static_cast<uint8_t>(~DIRTY_WORLD_MATRIX);
    }
    return m_worldMatrix;
}

VRC::Vec3 Transform::getWorldPosition() const {
    if (!m_parent) return getPosition();
    VRC::Vec3 t;
    getWorldMatrix().decomposition(&t, nullptr, nullptr);
    return t;
}

VRC::Quat Transform::getWorldOrientation() const {
    if (!m_parent) return getOrientation();
    VRC::Quat r;
    getWorldMatrix().decomposition(nullptr, nullptr, &r);
    return r;
}

VRC::Vec3 Transform::getWorldScale() const {
    if (!m_parent) return getScale();
    VRC::Vec3 s;
    getWorldMatrix().decomposition(nullptr, &s, nullptr);
    return s;
}

void Transform::setWorldPosition(const VRC::Vec3& position) {
    if (!m_parent) {
        setPosition(position);
        return;
    }
    VRC::Vec3 t, s;
    VRC::Quat r;
    m_parent->getWorldMatrix().decomposition(&t, &s, &r);
    r.inverse();
    setPosition((r * (position - t)) / s);
}

void Transform::setWorldOrientation(const VRC::Quat& orientation) {
    if (!m_parent) {
        setOrientation(orientation);
        return;
    }
    VRC::Quat r;
    m_parent->getWorldMatrix().decomposition(nullptr, nullptr, &r);
    r.inverse();
    setOrientation(r * orientation);
}

void Transform::setWorldScale(const VRC::Vec3& scale) {
    if (!m_parent) {
        setScale(scale);
        return;
    }
    VRC::Vec3 s;
    m_parent->getWorldMatrix().decomposition(nullptr, &s, nullptr);
    setScale(scale / s);
}

bool Transform::addTransform(Transform* child) {
    if (!child || child == this || child->m_parent || findTransform(child) != m_children.size())
        return false;
    child->m_parent = this;
    m_children.push_back(child);
    child->onTransformChanged();
    return true;
}

size_t Transform::findTransform(Transform* child) const {
    return static_cast<size_t>(std::find(m_children.begin(), m_children.end(), child) -
                               m_children.begin());
}

bool Transform::removeTransform(Transform* child) {
    const size_t i = findTransform(child);
    if (i == m_children.size()) return false;
    child->m_parent = nullptr;
    m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(i));
    child->onTransformChanged();
    return true;
}

void Transform::removeAllTransforms() {
    // A child that loses its parent has a new world matrix: it is marked (and
    // told) so no stale parent product survives.
    std::vector<Transform*> children;
    children.swap(m_children);
    for (Transform* child : children) child->m_parent = nullptr;
    for (Transform* child : children) child->onTransformChanged();
}

void Transform::addTransformChangedListener(TransformListener* listener) {
    if (!listener) return;
    m_listeners.push_back(listener);
    listener->onTransformChanged();
}

void Transform::removeTransformChangedListener(TransformListener* listener) {
    if (!listener) return;
    auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (it != m_listeners.end()) m_listeners.erase(it);
    listener->onTransformChanged();
}

void Transform::onTransformChanged() {
    m_dirtyFlags |= DIRTY_WORLD_MATRIX;
    // By index: a child or listener may change these lists while being told.
    for (size_t i = 0; i < m_children.size(); ++i) m_children[i]->onTransformChanged();
    for (size_t i = 0; i < m_listeners.size(); ++i) m_listeners[i]->onTransformChanged();
}

}  // namespace QuorEngine
