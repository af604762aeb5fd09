#include "scene_engine/Runtime/Engine/LustrinFramework/LookAt.h"

#include "foundation/Math/Rotation.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Entity.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Transform.h"

namespace LustrinEngine {

LTG_ENUM_RTTI(LookAtMode, LTGLookAtMode, "LookAtMode", "LTGLookAtMode",
              addEnum("LOOK_AT_DIRECTION", 0); addEnum("LOOK_AT_POINT", 1);)
LTG_ENUM_RTTI(LookAtDirection, LTGLookAtDirection, "LookAtDirection", "LTGLookAtDirection",
              addEnum("X", 0); addEnum("Y", 1); addEnum("Z", 2); addEnum("MINUS_X", 3); addEnum("MINUS_Y", 4);
              addEnum("MINUS_Z", 5);)
LTG_ENUM_RTTI(LookAtWorldUp, LTGLookAtWorldUp, "LookAtWorldUp", "LTGLookAtWorldUp",
              addEnum("SCENE_Y", 0); addEnum("TARGET_Y", 1);)

LTG_CLASS_RTTI(LookAt, Component, "LookAt", "LustrinEngine::LookAt",
               Property::bind("target", &LookAt::getTarget, &LookAt::setTarget, 7);
               Property::bind("mode", &LookAt::getMode, &LookAt::setMode, 7);
               Property::bind("worldUp", &LookAt::getWorldUp, &LookAt::setWorldUp, 7);
               Property::bind("aim", &LookAt::getAimDirection, &LookAt::setAimDirection, 7);
               Property::bind("up", &LookAt::getUpDirection, &LookAt::setUpDirection, 7);
               Property::bind("offsetRotation", &LookAt::getOffsetRotation, &LookAt::setOffsetRotation, 7);)
LTG_CLASS_RTTI(LookAtSystem, System, "LookAtSystem", "LustrinEngine::LookAtSystem")

namespace {

Vector3f axisOf(LTGLookAtDirection d, const Vector3f& fallback) {
    switch (d) {
        case LTGLookAtDirection::X: return {1, 0, 0};
        case LTGLookAtDirection::Y: return {0, 1, 0};
        case LTGLookAtDirection::Z: return {0, 0, 1};
        case LTGLookAtDirection::MINUS_X: return {-1, 0, 0};
        case LTGLookAtDirection::MINUS_Y: return {0, -1, 0};
        case LTGLookAtDirection::MINUS_Z: return {0, 0, -1};
    }
    return fallback;
}

}  // namespace

bool LookAt::apply() {
    Entity* e = getEntity();
    Transform* self = e ? e->getTransform() : nullptr;
    if (!self || !m_target) return false;
    Vector3f f;
    if (m_mode == LTGLookAtMode::LOOK_AT_POINT) {
        f = m_target->getWorldPosition() - self->getWorldPosition();
    } else if (m_mode == LTGLookAtMode::LOOK_AT_DIRECTION) {
        f = m_target->getWorldOrientation() * Vector3f{0, 0, 1};
    }
    Vector3f u;
    if (m_worldUp == LTGLookAtWorldUp::SCENE_Y) {
        u = {0, 1, 0};
    } else if (m_worldUp == LTGLookAtWorldUp::TARGET_Y) {
        u = m_target->getWorldOrientation() * Vector3f{0, 1, 0};
    }
    // A failed look rotation leaves the identity in its place.
    Quaternionf q1;
    if (!LookRotationToQuaternion(f, u, &q1)) q1 = Quaternionf::identity();
    Quaternionf q2;
    const int aim = int(m_aim);
    const int up = int(m_up);
    if (aim != up && std::abs(aim - up) != 3) {
        if (!LookRotationToQuaternion(axisOf(m_aim, {0, 0, 1}), axisOf(m_up, {0, 1, 0}), &q2)) {
            q2 = Quaternionf::identity();
        }
    }
    const Quaternionf q3 = EulerToQuaternion(m_offsetRotation * 0.017453294f);
    self->setWorldOrientation(q1 * q2 * q3);
    return true;
}

void LookAtSystem::onNotifyComponentAdded(Component* component) {
    if (component && component->isInstanceOfRTTI(LookAt::getRTTIStatic())) m_lookAts.pushBack(Variant(component));
}

void LookAtSystem::onNotifyComponentRemoved(Component* component) {
    if (!component) return;
    if (component->isInstanceOfRTTI(Transform::getRTTIStatic())) {
        for (int i = 0; i < m_lookAts.size(); ++i) {
            LookAt* l = static_cast<LookAt*>(m_lookAts[i].getObject());
            if (l && l->getTarget() == component) l->setTarget(nullptr);
        }
    }
    if (component->isInstanceOfRTTI(LookAt::getRTTIStatic())) m_lookAts.erase(Variant(component));
}

void LookAtSystem::onUpdate(double) {
    Vector copy = m_lookAts.copy();
    for (int i = 0; i < copy.size(); ++i) {
        if (LookAt* l = static_cast<LookAt*>(copy[i].getObject())) l->apply();
    }
}

}  // namespace LustrinEngine
