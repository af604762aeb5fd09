#include "scene_engine/Runtime/Engine/3DModule/MeshRenderer.h"

#include "scene_engine/Runtime/Engine/3DModule/SeqMesh.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Camera.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Mesh/Mesh.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Transform.h"

namespace LustrinEngine {

LTG_CLASS_RTTI(MeshRenderer, Renderer, "MeshRenderer", "LustrinEngine::MeshRenderer",
               Property::bind("mesh", &MeshRenderer::getMeshObject, &MeshRenderer::setMeshObject, 7);
               Property::bind("castShadow", &MeshRenderer::isCastShadow, &MeshRenderer::setCastShadow, 7);)
LTG_CLASS_RTTI(MeshRendererSystem, RendererSystem, "MeshRendererSystem", "LustrinEngine::MeshRendererSystem")
LTG_CLASS_RTTI(SeqMeshRenderer, Renderer, "SeqMeshRenderer", "LustrinEngine::SeqMeshRenderer",
               Property::bind("castShadow", &SeqMeshRenderer::isCastShadow, &SeqMeshRenderer::setCastShadow, 7);
               Property::bind("mesh", &SeqMeshRenderer::getMeshObject, &SeqMeshRenderer::setMeshObject, 7);)
LTG_CLASS_RTTI(SeqMeshRendererSystem, RendererSystem, "SeqMeshRendererSystem",
               "LustrinEngine::SeqMeshRendererSystem")

// ---------------------------------------------------------------- mesh renderer

const AABB& MeshRenderer::getBoundingBox() {
    Mesh* mesh = getMesh();
    if (!mesh) return m_worldBox;
    Transform* t = getTransform();
    if (t && mesh->getSubMeshes().size() > 0) m_worldBox = mesh->getBoundingBox() * t->getWorldMatrix();
    return m_worldBox;
}

std::vector<AABB> MeshRenderer::getBoundingBoxes() const {
    std::vector<AABB> out;
    Mesh* mesh = getMesh();
    Transform* t = getTransform();
    if (!mesh || !t) return out;
    const Matrix4x4f& world = t->getWorldMatrix();
    for (int i = 0; i < mesh->getSubMeshes().size(); ++i) {
        if (SubMesh* s = mesh->getSubMesh(i)) out.push_back(s->getBoundingBox() * world);
    }
    return out;
}

RTTI* MeshRendererSystem::getRendererRtti() const { return MeshRenderer::getRTTIStatic(); }

bool MeshRendererSystem::onPreCommit(Camera* camera, Renderer* renderer) {
    const bool base = RendererSystem::onPreCommit(camera, renderer);
    if (!renderer || !renderer->getUseFrustumCulling()) return base;
    if (!base || !camera) return false;
    Mesh* mesh = renderer->getMesh();
    // Bounds never computed: unknown, so drawn rather than culled.
    if (mesh && mesh->getSubMeshes().size() > 0 && mesh->getBoundingBox().isNull()) return true;
    return !camera->isOutOfFrustum(renderer->getBoundingBox());
}

// ---------------------------------------------------------------- sequence renderer

const AABB& SeqMeshRenderer::getBoundingBox() {
    Mesh* mesh = getMesh();
    Transform* t = getTransform();
    if (!mesh || !t) return m_worldBox;
    const SeqMesh* seq = mesh->getSeqMesh();
    if (!seq) {
        m_worldBox = mesh->getBoundingBox() * t->getWorldMatrix();
        return m_worldBox;
    }
    AABB frames;
    seq->expandBounds(frames);
    m_worldBox = frames * t->getWorldMatrix();
    return m_worldBox;
}

void SeqMeshRenderer::updateMesh() {
    Mesh* mesh = getMesh();
    if (mesh && mesh->getSeqMesh()) mesh->getSeqMesh()->updateMesh(mesh);
}

RTTI* SeqMeshRendererSystem::getRendererRtti() const { return SeqMeshRenderer::getRTTIStatic(); }

void SeqMeshRendererSystem::onUpdate(double) {
    // Over a held copy: an update may remove renderers from the scene.
    for (const SharePtr<Object>& r : std::vector<SharePtr<Object>>(m_held))
        static_cast<SeqMeshRenderer*>(r.get())->updateMesh();
}

}  // namespace LustrinEngine
