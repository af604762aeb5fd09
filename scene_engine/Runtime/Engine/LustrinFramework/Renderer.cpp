#include "scene_engine/Runtime/Engine/LustrinFramework/Renderer.h"

#include <algorithm>

#include "foundation/log/LELogSystem.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/Material.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/MaterialPropertyBlock.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/RenderObject.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Mesh/Mesh.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Transform.h"

namespace LustrinEngine {

// The base has no pool of its own: its instances come from the heap.
class RendererRTTI : public RTTIType<Renderer, Component, RendererRTTI> {
public:
    RendererRTTI() : RTTIType(Name("Renderer"), Name("LustrinEngine::Renderer")) { m_kind = RTTI_KIND_CLASS; }
    void bind() override {
        Property::bind("sharedMaterials", &Renderer::getSharedMaterials, &Renderer::setSharedMaterials, 7);
        Property::bind("sharedMaterial", &Renderer::getSharedMaterial, &Renderer::setSharedMaterial, 2);
        Property::bind("props", &Renderer::getPropertyBlock, &Renderer::setPropertyBlock, 2);
        Property::bind("sortingOrder", &Renderer::getSortingOrder, &Renderer::setSortingOrder, 7);
        Property::bind("autoSortingOrder", &Renderer::isAutoSortingOrder, &Renderer::setAutoSortingOrder, 7);
        Property::bind("materials", &Renderer::getInstantiatedMaterials, &Renderer::setInstantiatedMaterials, 2);
        Property::bind("material", &Renderer::getInstantiatedMaterial, &Renderer::setInstantiatedMaterial, 2);
        Property::bind("useFrustumCulling", &Renderer::getUseFrustumCulling, &Renderer::setUseFrustumCulling, 7);
        Property::bind("useCustomProjectMatrix", &Renderer::isUseCustomProjectMatrix,
                       &Renderer::setUseCustomProjectMatrix, 7);
        Property::bind("customProjectMatrix", &Renderer::getCustomProjectMatrix, &Renderer::setCustomProjectMatrix, 7);
    }
    Variant createInstance() override { return createPooledInstance<Renderer>(this); }
};
LTG_IMPLEMENT_RTTI(Renderer, RendererRTTI, "Renderer")

Renderer::Renderer() : m_props(lustrin_create_object<MaterialPropertyBlock>()) {}

void Renderer::setPropertyBlock(MaterialPropertyBlock* block) { m_props = block; }

Renderer::~Renderer() {
    m_currentRenderObjects.clear();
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

void Renderer::setSharedMaterials(const Vector& materials) {
    m_sharedMaterials = materials;
    if (!m_instantiatedMaterials.empty()) m_instantiatedMaterials = Vector();
    m_renderObjectsDirty = true;
}

namespace {

Material* materialAt(const Vector& list, int index) {
    if (index < 0 || index >= list.size()) return nullptr;
    Object* o = list[index].getObject();
    return o && o->getRTTI()->isDerivedFrom(Material::getRTTIStatic()) ? static_cast<Material*>(o) : nullptr;
}

// Puts the material first in the list: appended to an empty one, else over element 0.
void setFirst(Vector& list, Material* material) {
    if (list.empty()) list.pushBack(Variant(static_cast<Object*>(material)));
    else list.set(0, Variant(static_cast<Object*>(material)));
}

}  // namespace

Material* Renderer::getSharedMaterial() const { return materialAt(m_sharedMaterials, 0); }

void Renderer::setSharedMaterial(Material* material) {
    if (!material) {
        m_sharedMaterials = Vector();
        return;
    }
    setFirst(m_sharedMaterials, material);
    if (!m_instantiatedMaterials.empty()) m_instantiatedMaterials = Vector();
    m_renderObjectsDirty = true;
}

const Vector& Renderer::getInstantiatedMaterials() {
    if (m_instantiatedMaterials.empty()) createInstantiatedMaterials();
    return m_instantiatedMaterials;
}

void Renderer::setInstantiatedMaterials(const Vector& materials) {
    m_instantiatedMaterials = materials;
    m_renderObjectsDirty = true;
}

Material* Renderer::getInstantiatedMaterial() {
    if (m_instantiatedMaterials.empty()) createInstantiatedMaterials();
    LE_ASSERT_RETURN(m_instantiatedMaterials.size() > 0, nullptr);
    return materialAt(m_instantiatedMaterials, 0);
}

void Renderer::setInstantiatedMaterial(Material* material) {
    setFirst(m_instantiatedMaterials, material);
    m_renderObjectsDirty = true;
}

void Renderer::createInstantiatedMaterials() {
    for (int i = 0; i < m_sharedMaterials.size(); ++i) {
        Material* shared = materialAt(m_sharedMaterials, i);
        SharePtr<Material> copy(shared ? shared->instantiate() : nullptr);
        m_instantiatedMaterials.pushBack(Variant(static_cast<Object*>(copy.get())));
    }
    m_renderObjectsDirty = true;
}

const Vector& Renderer::getCurrentMaterials() const {
    return m_instantiatedMaterials.empty() ? m_sharedMaterials : m_instantiatedMaterials;
}

const std::vector<SharePtr<RenderObject>>& Renderer::getCurrentRenderObjects() {
    if (m_renderObjectsDirty) {
        refreshCurrentRenderObjects();
        m_renderObjectsDirty = false;
    }
    return m_currentRenderObjects;
}

void Renderer::refreshCurrentRenderObjects() {
    Mesh* mesh = getMesh();
    if (!mesh) return;
    const Vector materials = getCurrentMaterials().copy();
    if (materials.empty()) return;
    m_currentRenderObjects.clear();
    const Vector& subMeshes = mesh->getSubMeshes();
    const int subMeshCount = subMeshes.size();
    const int materialCount = materials.size();
    if (subMeshCount == 0) return;
    for (int i = 0; i < std::max(subMeshCount, materialCount); ++i) {
        const int m = std::min(i, materialCount - 1);
        const int s = std::min(i, subMeshCount - 1);
        Material* material = materialAt(materials, m);
        Object* subMesh = subMeshes[s].getObject();
        if (!material || !subMesh || !subMesh->getRTTI()->isDerivedFrom(SubMesh::getRTTIStatic())) continue;
        const int passCount = material->getPasses().size();
        for (int j = 0; j < passCount; ++j) {
            SharePtr<RenderObject> ro(lustrin_create_object<RenderObject>());
            if (!ro) continue;
            ro->createDeviceEntity(this, static_cast<SubMesh*>(subMesh), material, j, m);
            m_currentRenderObjects.push_back(ro);
        }
    }
}

Matrix4x4f Renderer::getWorldMatrix(Camera*) {
    Transform* t = getTransform();
    return t ? t->getWorldMatrix() : Matrix4x4f::identity;
}

}  // namespace LustrinEngine
