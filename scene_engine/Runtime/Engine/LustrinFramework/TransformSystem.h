#pragma once
// Keeps the scene's transforms and, when that set changed, refreshes each
// entity's cached transform and inherited visibility.

#include "scene_engine/Runtime/Engine/Foundation/Vector.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/System.h"

namespace LustrinEngine {

class TransformSystem : public System {
    LTG_DECLARE_RTTI(TransformSystem)
public:
    void onNotifyComponentAdded(Component* component) override;
    void onNotifyComponentRemoved(Component* component) override;
    void onUpdate(double dt) override;
    const Vector& getTransformList() const { return m_transforms; }

private:
    Vector m_transforms;
    bool m_changed = false;
};

}  // namespace LustrinEngine
