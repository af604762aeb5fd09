#include "second_engine/MaterialComponent.h"

#include "second_engine/QuorRegistry.h"

namespace QuorEngine {

void MaterialComponent::setMaterial(VRC::Material* material) {
    m_material = material;
    m_uniformsApplied = false;
}

Component* MaterialComponent::clone() { return constClone(); }

MaterialComponent* MaterialComponent::constClone() const {
    auto* copy = QuorRegistry::create<MaterialComponent>();
    if (copy) copy->setMaterial(m_material.get());
    return copy;
}

}  // namespace QuorEngine
