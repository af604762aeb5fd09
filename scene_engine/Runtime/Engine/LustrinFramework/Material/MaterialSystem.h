#pragma once
// A scene system that lists the components of its scene whose class derives
// from Material; it takes no part in rendering.

#include "scene_engine/Runtime/Engine/Foundation/Vector.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/System.h"

namespace LustrinEngine {

class MaterialSystem : public System {
    LTG_DECLARE_RTTI(MaterialSystem)
public:
    MaterialSystem() = default;
    void onNotifyComponentAdded(Component* component) override;
    void onNotifyComponentRemoved(Component* component) override;
    void onUpdate(double) override {}
    const Vector& getMaterials() const { return m_materials; }

protected:
    ~MaterialSystem() override = default;

private:
    Vector m_materials;
};

}  // namespace LustrinEngine
