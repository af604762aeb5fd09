#include "scene_engine/Runtime/Engine/LustrinFramework/Renderer.h"

#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Mesh/Mesh.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Transform.h"

namespace LustrinEngine {

// The base has no pool of its own: its instances come from the heap.
class RendererRTTI : public RTTIType<Renderer, Component, RendererRTTI> {
public:
    RendererRTTI() : RTTIType(Name("Renderer"), Name("LustrinEngine::Renderer")) { m_kind = RTTI_KIND_CLASS; }
    void bind() override {
        Property::bind("sortingOrder", &Renderer::getSortingOrder, &Renderer::setSortingOrder, 7);
        Property::bind("useFrustumCulling", &Renderer::getUseFrustumCulling, &Renderer::setUseFrustumCulling, 7);
        Property::bind("useCustomProjectMatrix", &Renderer::isUseCustomProjectMatrix,
                       &Renderer::setUseCustomProjectMatrix, 7);
        Property::bind("customProjectMatrix", &Renderer::getCustomProjectMatrix, &Renderer::setCustomProjectMatrix, 7);
    }
    Variant createInstance() override { return createPooledInstance<Renderer>(this); }
};
LTG_IMPLEMENT_RTTI(Renderer, RendererRTTI, "Renderer")

Renderer::~Renderer() {
    if (m_mesh) m_mesh->removeListener(LTG_OBJECT_CREATED, &Renderer::onMeshEvent, this);
}

void Renderer::onMeshEvent(void* self, void*, int) { static_cast<Renderer*>(self)->m_renderObjectsDirty = true; }

void Renderer::setMesh(Mesh* mesh) {
    if (mesh == m_mesh.get()) return;
    if (m_mesh) m_mesh->removeListener(LTG_OBJECT_CREATED, &Renderer::onMeshEvent, this);
    m_mesh = mesh;
    if (m_mesh) m_mesh->addListener(LTG_OBJECT_CREATED, &Renderer::onMeshEvent, this);
    m_renderObjectsDirty = true;
}

void Renderer::setMaterials(const Vector& materials) {
    m_materials = materials;
    m_renderObjectsDirty = true;
}

Matrix4x4f Renderer::getWorldMatrix(Camera*) {
    Transform* t = getTransform();
    return t ? t->getWorldMatrix() : Matrix4x4f::identity;
}

}  // namespace LustrinEngine
