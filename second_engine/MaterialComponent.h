#pragma once
// An entity's material: render-core material whose render states are passes.
// The scene's material system attaches shared uniforms to its passes.

#include "render_core/core/Material.h"
#include "render_core/core/SharePtr.h"
#include "second_engine/Component.h"

namespace QuorEngine {

class MaterialComponent : public Component {
    QUOR_CLASS_NAMES("MaterialComponent", "Component")

public:
    // Stores it and asks for the shared uniforms to be attached again.
    void setMaterial(VRC::Material* material);
    VRC::Material* getMaterial() const { return m_material.get(); }
    Component* clone() override;
    MaterialComponent* constClone() const;

    VRC::SharePtr<VRC::Material> m_material;
    bool m_uniformsApplied = false;
};

}  // namespace QuorEngine
