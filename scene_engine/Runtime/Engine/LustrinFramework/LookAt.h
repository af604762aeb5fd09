#pragma once
// A constraint component that turns its entity toward a target transform,
// and the system that applies every one of them each frame, late in the
// system order.

#include "foundation/Math/Vector3f.h"
#include "scene_engine/Runtime/Engine/Foundation/Vector.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Component.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/System.h"

namespace LustrinEngine {

class Transform;

enum class LTGLookAtMode : int { LOOK_AT_DIRECTION = 0, LOOK_AT_POINT = 1 };
enum class LTGLookAtDirection : int { X = 0, Y = 1, Z = 2, MINUS_X = 3, MINUS_Y = 4, MINUS_Z = 5 };
enum class LTGLookAtWorldUp : int { SCENE_Y = 0, TARGET_Y = 1 };
RTTI* _RTTIOf(const LTGLookAtMode*);
RTTI* _RTTIOf(const LTGLookAtDirection*);
RTTI* _RTTIOf(const LTGLookAtWorldUp*);

class LookAt : public Component {
    LTG_DECLARE_RTTI(LookAt)
public:
    // No reference is held: the look-at system nulls it when that transform leaves the scene.
    Transform* getTarget() const { return m_target; }
    void setTarget(Transform* t) { m_target = t; }
    LTGLookAtMode getMode() const { return m_mode; }
    void setMode(LTGLookAtMode m) { m_mode = m; }
    LTGLookAtDirection getAimDirection() const { return m_aim; }
    void setAimDirection(LTGLookAtDirection d) { m_aim = d; }
    LTGLookAtDirection getUpDirection() const { return m_up; }
    void setUpDirection(LTGLookAtDirection d) { m_up = d; }
    LTGLookAtWorldUp getWorldUp() const { return m_worldUp; }
    void setWorldUp(LTGLookAtWorldUp w) { m_worldUp = w; }
    const Vector3f& getOffsetRotation() const { return m_offsetRotation; }
    void setOffsetRotation(const Vector3f& degrees) { m_offsetRotation = degrees; }

    // Turns the entity; false (nothing changed) without entity, transform or target.
    bool apply();

private:
    Transform* m_target = nullptr;
    LTGLookAtMode m_mode = LTGLookAtMode::LOOK_AT_DIRECTION;
    LTGLookAtDirection m_aim = LTGLookAtDirection::Z;
    LTGLookAtDirection m_up = LTGLookAtDirection::Y;
    LTGLookAtWorldUp m_worldUp = LTGLookAtWorldUp::SCENE_Y;
    Vector3f m_offsetRotation;
};

class LookAtSystem : public System {
    LTG_DECLARE_RTTI(LookAtSystem)
public:
    void onNotifyComponentAdded(Component* component) override;
    void onNotifyComponentRemoved(Component* component) override;
    void onUpdate(double dt) override;

private:
    Vector m_lookAts;
};

}  // namespace LustrinEngine
