#include "second_engine/Foundation3DModule/Component/ProceduralMesh.h"

#include "second_engine/Camera.h"
#include "second_engine/Entity.h"
#include "second_engine/ForwardRenderSystem.h"
#include "second_engine/MaterialComponent.h"
#include "second_engine/QuorRegistry.h"
#include "second_engine/RenderContext.h"
#include "second_engine/Scene.h"
#include "second_engine/Transform.h"

namespace QuorEngine {

void ProceduralMeshRenderer::updateMeshData(const VRC::Vec3& axis) {
    if (!m_owner) return;
    PerlinNoiseSpline& spline = m_owner->getSpline();
    const size_t c = spline.getControlPointCount();
    if (c < 2) return;
    const size_t p = spline.getOutputPointCount();
    // A control point added after the last due update leaves fewer output
    // points than control points; with fewer than two there is no segment.
    if (p < 2) return;
    if (m_vertices.size() < 2 * c) m_vertices.resize(2 * c);
    const float w = m_owner->getWidth();
    for (size_t i = 0; i < p; ++i) {
        const VRC::Vec3 at = spline.getOutputPoint(i).getWorldPosition();
        const VRC::Vec3 towards = i + 1 < p ? spline.getOutputPoint(i + 1).getWorldPosition()
                                            : at + (at - spline.getOutputPoint(p - 2).getWorldPosition());
        writeBandPair(m_vertices.data(), i, at, towards, axis, w, c - 1);
    }
    finishBandFrames(m_vertices.data(), 2 * c);
}

void ProceduralMeshRenderer::render(const RenderContext& context, Pass* pass) {
    if (!pass || !m_owner) return;
    updateMeshData(cameraAxis(context));
    if (m_vertices.empty()) return;
    if (!m_geometry.upload(context, VRC::BM_TRIANGLE_STRIP, sizeof(ProducalMeshVertex), bandAttributes(),
                           m_vertices.data(), m_vertices.size(), nullptr, 0))
        return;
    m_geometry.draw(context, pass);
}

void ProceduralMesh::onUpdate(const FrameContext& context) {
    m_box.dirty();
    m_spline.update(static_cast<float>(context.deltaTime));
    // The band's centre line: transparent passes get a real sort key.
    for (size_t i = 0; i < m_spline.getOutputPointCount(); ++i) m_box.expandBy(m_spline.getOutputPoint(i).getWorldPosition());
}

Component* ProceduralMesh::clone() { return QuorRegistry::create<ProceduralMesh>(); }

void ProceduralMeshSystem::onNotifyComponentAdded(Component* component) {
    if (component && component->getClassType() == ProceduralMesh::classTypeStatic())
        m_meshes.add(ProceduralMesh::cast(component));
}

void ProceduralMeshSystem::onNotifyComponentRemoved(Component* component) {
    if (component && component->getClassType() == ProceduralMesh::classTypeStatic())
        m_meshes.remove(ProceduralMesh::cast(component));
}

void ProceduralMeshSystem::onUpdate(unsigned int layer, double deltaTime) {
    const FrameContext context{deltaTime, m_scene};
    m_meshes.forEach([&](ProceduralMesh* mesh) {
        if (!mesh->isActiveOn(layer)) return;
        if (!mesh->isStarted()) {
            mesh->onStarted(context);
            mesh->markStarted();
        }
        mesh->onUpdate(context);
    });
}

void ProceduralMeshSystem::onRender(unsigned int layer, const RenderContext& context) {
    auto* forward = m_scene ? m_scene->getSystem<ForwardRenderSystem>() : nullptr;
    if (!forward) return;
    VRC::Vec3 eye;
    if (context.camera && context.camera->getEntity())
        eye = context.camera->getEntity()->getTransform().getWorldPosition();
    m_meshes.forEach([&](ProceduralMesh* mesh) {
        if (!mesh->isActiveOn(layer)) return;
        auto* material = mesh->getEntity()->getComponent<MaterialComponent>();
        if (!material || !material->getMaterial()) return;
        queueMaterialPasses(forward, layer, mesh->getRenderer(), material->getMaterial(), eye,
                            mesh->getBoundingBox());
    });
}

}  // namespace QuorEngine
