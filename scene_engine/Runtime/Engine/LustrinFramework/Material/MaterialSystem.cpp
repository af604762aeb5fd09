#include "scene_engine/Runtime/Engine/LustrinFramework/Material/MaterialSystem.h"

#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTI.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Component.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/Material.h"

namespace LustrinEngine {

LTG_CLASS_RTTI(MaterialSystem, System, "MaterialSystem", "LustrinEngine::MaterialSystem", )

namespace {

bool isMaterial(Component* c) { return c && c->getRTTI()->isDerivedFrom(Material::getRTTIStatic()); }

}  // namespace

void MaterialSystem::onNotifyComponentAdded(Component* component) {
    if (isMaterial(component)) m_materials.pushBack(Variant(static_cast<Object*>(component)));
}

void MaterialSystem::onNotifyComponentRemoved(Component* component) {
    if (isMaterial(component)) m_materials.erase(Variant(static_cast<Object*>(component)));
}

}  // namespace LustrinEngine
