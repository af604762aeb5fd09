#include "second_engine/Foundation3DModule/Component/RibbonTrail.h"

#include "second_engine/Camera.h"
#include "second_engine/Entity.h"
#include "second_engine/ForwardRenderSystem.h"
#include "second_engine/QuorRegistry.h"
#include "second_engine/RenderContext.h"
#include "second_engine/Scene.h"
#include "second_engine/Transform.h"

namespace QuorEngine {

namespace {

const std::vector<DynamicAttribute>& chainAttributes() {
    static const std::vector<DynamicAttribute> attributes = {
        {"attPosition", 0, 3, 0}, {"attUV", 1, 2, 12}, {"attColor", 2, 4, 20}};
    return attributes;
}

}  // namespace

void RibbonTrailRenderer::render(const RenderContext& context, Pass* pass) {
    if (!pass || !m_owner) return;
    const Trail& trail = m_owner->getTrail();
    const auto& vertices = trail.getVertices();
    const auto& indices = trail.getIndices();
    if (vertices.empty() || indices.empty()) return;
    if (!m_geometry.upload(context, VRC::BM_TRIANGLES, sizeof(Chain::Vertex), chainAttributes(), vertices.data(),
                           vertices.size(), indices.data(), indices.size()))
        return;
    m_geometry.draw(context, pass);
}

RibbonTrail::RibbonTrail() : m_trail(20, 1), m_renderer(this) { m_trail.setEndTexCoord(0, VRC::Vec2(1, 1)); }

Component* RibbonTrail::clone() {
    RibbonTrail* copy = QuorRegistry::create<RibbonTrail>();
    if (!copy) return nullptr;
    copy->setRibbonTrailWidth(getRibbonTrailWidth());
    copy->setRibbonTrailColor(getRibbonTrailColor());
    copy->setRibbonTrailLength(getRibbonTrailLength());
    copy->setRibbonTrailSegments(getRibbonTrailSegments());
    copy->setRibbonTrailChangeWidth(getRibbonTrailChangeWidth());
    copy->setRibbonTrailChangeColor(getRibbonTrailChangeColor());
    copy->m_material = m_material;
    return copy;
}

void RibbonTrail::onNotifyAttachedToEntity() { m_trail.trackTrail(0); }

void RibbonTrail::onNotifyDetachedToEntity() { m_trail.unTrackTrail(0); }

void RibbonTrailSystem::onNotifyComponentAdded(Component* component) {
    if (component && component->getClassType() == RibbonTrail::classTypeStatic())
        m_trails.add(RibbonTrail::cast(component));
}

void RibbonTrailSystem::onNotifyComponentRemoved(Component* component) {
    if (component && component->getClassType() == RibbonTrail::classTypeStatic())
        m_trails.remove(RibbonTrail::cast(component));
}

void RibbonTrailSystem::onUpdate(unsigned int layer, double deltaTime) {
    m_trails.forEach([&](RibbonTrail* ribbon) {
        if (!ribbon->isActiveOn(layer)) return;
        Trail& trail = ribbon->getTrail();
        trail.setTrailPosition(0, ribbon->getTransform()->getWorldPosition());
        trail.update(static_cast<float>(deltaTime));
        VRC::BoundingBox& box = ribbon->getBoundingBox();
        box.dirty();
        for (size_t c = 0; c < trail.getNumberOfChains(); ++c)
            for (size_t i = 0, n = trail.getNumChainElements(c); i < n; ++i)
                box.expandBy(trail.getChainElement(c, i).position);
    });
}

void RibbonTrailSystem::onRender(unsigned int layer, const RenderContext& context) {
    auto* forward = m_scene ? m_scene->getSystem<ForwardRenderSystem>() : nullptr;
    if (!forward) return;
    VRC::Vec3 eye;
    if (context.camera && context.camera->getEntity())
        eye = context.camera->getEntity()->getTransform().getWorldPosition();
    m_trails.forEach([&](RibbonTrail* ribbon) {
        if (!ribbon->isActiveOn(layer) || !ribbon->getMaterial()) return;
        if (context.camera && context.camera->isOutOfFrustum(ribbon->getBoundingBox())) return;
        ribbon->getTrail().generate(eye);
        queueMaterialPasses(forward, layer, ribbon->getRenderer(), ribbon->getMaterial(), eye,
                            ribbon->getBoundingBox());
    });
}

}  // namespace QuorEngine
