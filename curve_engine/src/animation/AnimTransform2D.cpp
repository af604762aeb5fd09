#include "curve_engine/src/animation/AnimTransform2D.h"

#include <cmath>

#include "curve_engine/src/foundation2D/Entity2D.h"
#include "curve_engine/src/foundation2D/Transform2D.h"
#include "curve_engine/src/foundation2D/component/BoundingBox2D.h"

namespace CurveEngine {

void AnimTransform2D::onNotifyAttachedToEntity() {
    if (Transform2D* t = getTransform()) {
        t->setAnimTransform(this);
        t->addListener(this);
        t->setDirtyForAnimTransform2D();
    }
}

void AnimTransform2D::onNotifyDetachedToEntity() {
    if (Transform2D* t = getTransform()) {
        if (t->getAnimTransform() == this) t->setAnimTransform(nullptr);
        t->removeListener(this);
        t->setDirtyForAnimTransform2D();
    }
}

void AnimTransform2D::setPosition(const VRC::Vec2& v) {
    m_position = v;
    setDirty();
}

void AnimTransform2D::setScale(const VRC::Vec2& v) {
    m_scale = v;
    setDirty();
}

void AnimTransform2D::setRotationCenter(const VRC::Vec2& v) {
    m_rotationCenter = v;
    setDirty();
}

void AnimTransform2D::setRotation(float degrees) {
    m_rotation = degrees / 180.0f * 3.1415927f;
    setDirty();
}

void AnimTransform2D::setDirty() {
    m_dirty = true;
    if (Transform2D* t = getTransform()) t->setDirtyForAnimTransform2D();
}

const VRC::Mat4& AnimTransform2D::getLocalMatrix(Transform2D* transform) {
    if (!m_dirty) return m_localMatrix;
    static const VRC::Mat4 kIdentity = VRC::Mat4::IDENTITY;
    if (!transform) return kIdentity;
    const VRC::Vec2 p = transform->getPosition(), s = transform->getScale(), n = transform->getAnchor();
    if (s.x == 0.0f || s.y == 0.0f) return kIdentity;
    const float r = transform->getRotation();
    float w = 0.0f, h = 0.0f;
    VRC::Box2D original(VRC::Vec2(0.0f, 0.0f), VRC::Vec2(0.0f, 0.0f));
    Entity2D* entity = transform->getAttachedEntity();
    if (BoundingBox2D* box = entity ? entity->getComponent<BoundingBox2D>() : nullptr) {
        w = box->width();
        h = box->height();
        original = box->getOriginalBox2D();
    }
    const VRC::Vec2 anchor((original.m_max.x - original.m_min.x) * (n.x - 0.5f),
                           (original.m_max.y - original.m_min.y) * (n.y - 0.5f));
    const VRC::Mat4 base = curveTranslation(p.x, p.y) * curveRotationZ(r / 180.0f * 3.1415927f) *
                           curveScale(transform->getFlipX() ? -s.x : s.x, transform->getFlipY() ? -s.y : s.y) *
                           curveTranslation(-anchor.x, -anchor.y);
    VRC::Mat4 linear = base;
    linear.m[12] = linear.m[13] = linear.m[14] = 0.0f;
    const VRC::Vec2 c(w * (m_rotationCenter.x - 0.5f), h * (m_rotationCenter.y - 0.5f));
    linear.m[12] = -c.x;
    linear.m[13] = -c.y;
    VRC::Mat4 result = curveRotationZ(m_rotation) * curveScale(m_scale.x, m_scale.y);
    result = result * linear;
    result.m[12] += c.x + base.m[12] + m_position.x * std::fabs(s.x);
    result.m[13] += c.y + base.m[13] + m_position.y * std::fabs(s.y);
    result.m[14] += base.m[14];
    m_localMatrix = result;
    m_dirty = false;
    return m_localMatrix;
}

}  // namespace CurveEngine
