#include "second_engine/Foundation3DModule/Component/Mesh.h"

#include "render_core/core/Command.h"
#include "render_core/core/Material.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderObject.h"
#include "second_engine/Camera.h"
#include "second_engine/Entity.h"
#include "second_engine/Foundation3DModule/Component/Skin.h"
#include "second_engine/ForwardRenderSystem.h"
#include "second_engine/MaterialComponent.h"
#include "second_engine/Pass.h"
#include "second_engine/QuorRegistry.h"
#include "second_engine/RenderContext.h"
#include "second_engine/RenderData.h"
#include "second_engine/Scene.h"

namespace QuorEngine {

namespace {
// An empty box stays empty under any matrix (its corners are +-FLT_MAX).
VRC::BoundingBox transformed(const VRC::BoundingBox& box, const VRC::Mat4& m) {
    return box.isNull() ? VRC::BoundingBox() : box * m;
}
}  // namespace

void MeshRenderer::render(const RenderContext& context, Pass* pass) {
    if (!pass || !m_mesh || !m_mesh->getRenderObject() || !context.renderEngine) return;
    RenderData data;
    data.context = &context;
    data.modelMatrix = m_mesh->getWorldMatrix();
    data.skinData = m_mesh->getSkinMatrixPalette();
    pass->apply(data);
    VRC::RenderCommand command(pass, m_mesh->getRenderObject(), context.pipeline);
    context.renderEngine->pushCommand(&command, VRC::RenderCommandQueue::RT_OPAQUE);
}

Mesh::Mesh() : m_renderer(this) { m_castShadow = true; }

Mesh::~Mesh() = default;

void Mesh::setRenderObject(VRC::RenderObject* object) {
    if (m_renderObject.get() == object) return;
    m_renderObject = object;
    m_dirtyFlags |= DIRTY_BOUNDING_BOX;
}

void Mesh::setOriginBoundingBox(const VRC::BoundingBox& box) {
    m_originBox = box;
    m_dirtyFlags |= DIRTY_BOUNDING_BOX;
}

const VRC::Mat4& Mesh::getWorldMatrix() const {
    return m_entity ? m_entity->getTransform().getWorldMatrix() : VRC::Mat4::IDENTITY;
}

const VRC::BoundingBox& Mesh::getWorldBoundingBox() const {
    updateBoundingBox();
    return m_worldBox;
}

void Mesh::updateBoundingBox() const {
    const VRC::Mat4& world = getWorldMatrix();
    if (m_skin) {
        VRC::Mat4 inverseWorld = world;
        inverseWorld.inverse();
        const VRC::MatrixPtr* palette = m_skin->getJointMatrixPalette(world);
        VRC::BoundingBox box;
        for (size_t i = 0; i < m_skin->getJointCount(); ++i)
            box.expandBy(transformed(m_skin->getJoint(i)->m_boundingBox, inverseWorld * (*palette)[i]));
        m_worldBox = transformed(box, world);
        ++m_boxUpdates;
        return;
    }
    if (!(m_dirtyFlags & DIRTY_BOUNDING_BOX)) return;
    m_worldBox = transformed(m_originBox, world);
    m_dirtyFlags &= static_cast<uint8_t>(~DIRTY_BOUNDING_BOX);
    ++m_boxUpdates;
}

void Mesh::setSkin(Skin* skin) {
    if (m_skin.get() == skin) return;
    m_skin.reset(skin);
    m_dirtyFlags |= DIRTY_BOUNDING_BOX;
}

const VRC::MatrixPtr* Mesh::getSkinMatrixPalette() const {
    return m_skin ? m_skin->getJointMatrixPalette(getWorldMatrix()) : nullptr;
}

Component* Mesh::clone() {
    auto* copy = QuorRegistry::create<Mesh>();
    if (!copy) return nullptr;
    copy->setRenderObject(m_renderObject.get());
    copy->setOriginBoundingBox(m_originBox);
    if (m_skin) copy->setSkin(m_skin->clone());
    copy->m_castShadow = m_castShadow;
    return copy;
}

void Mesh::onNotifyAttachedToEntity() {
    if (m_entity) m_entity->getTransform().addTransformChangedListener(this);
}

void Mesh::onNotifyDetachedToEntity() {
    if (m_entity) m_entity->getTransform().removeTransformChangedListener(this);
}

void MeshSystem::onNotifyComponentAdded(Component* component) {
    if (component && component->getClassType() == Mesh::classTypeStatic())
        m_meshes.add(Mesh::cast(component));
}

void MeshSystem::onNotifyComponentRemoved(Component* component) {
    if (component && component->getClassType() == Mesh::classTypeStatic())
        m_meshes.remove(Mesh::cast(component));
}

void MeshSystem::onUpdate(unsigned int layer, double deltaTime) {
    const FrameContext context{deltaTime, m_scene};
    m_meshes.forEach([&](Mesh* mesh) {
        if (mesh->isActiveOn(layer)) mesh->onUpdate(context);
    });
}

void MeshSystem::onRender(unsigned int layer, const RenderContext& context) {
    auto* forward = m_scene ? m_scene->getSystem<ForwardRenderSystem>() : nullptr;
    if (!forward) return;
    VRC::Vec3 cameraPosition;
    if (context.camera && context.camera->getEntity()) {
        const VRC::Mat4& m = context.camera->getEntity()->getTransform().getWorldMatrix();
        cameraPosition = VRC::Vec3(m.m[12], m.m[13], m.m[14]);
    }
    m_meshes.forEach([&](Mesh* mesh) {
        if (!mesh->isActiveOn(layer)) return;
        auto* material = mesh->getEntity()->getComponent<MaterialComponent>();
        if (!material || !material->getMaterial()) return;
        const VRC::BoundingBox& box = mesh->getWorldBoundingBox();
        if (context.camera && context.camera->isOutOfFrustum(box)) return;
        VRC::Technique* technique = material->getMaterial()->getCurrentTechnique();
        if (!technique) return;
        for (size_t i = 0; i < technique->getRenderStateCount(); ++i) {
            auto* pass = static_cast<Pass*>(technique->getRenderState(i));
            if (!pass) continue;
            if (pass->m_renderQueue == Pass::QUEUE_TRANSPARENT) {
                const VRC::Vec3 d = box.center() - cameraPosition;
                forward->addCommand(layer, mesh->getRenderer(), pass, -d.squaredLength());
            } else {
                forward->addCommand(layer, mesh->getRenderer(), pass);
            }
        }
    });
}

}  // namespace QuorEngine
