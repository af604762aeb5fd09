#include "second_engine/Foundation3DModule/Component/Brush.h"

#include "foundation/log/VQELog.h"
#include "render_core/core/Command.h"
#include "render_core/core/RenderEngine.h"
#include "second_engine/Camera.h"
#include "second_engine/Entity.h"
#include "second_engine/Foundation3DModule/Component/DynamicGeometry.h"
#include "second_engine/ForwardRenderSystem.h"
#include "second_engine/Pass.h"
#include "second_engine/QuorRegistry.h"
#include "second_engine/RenderContext.h"
#include "second_engine/RenderData.h"
#include "second_engine/Scene.h"

namespace QuorEngine {

bool needsUpdateWithCameraPosition(Brush::MeshType type) { return type == Brush::BILLBOARD; }

Brush::Brush(MeshType type, float radius) : m_radius(radius), m_type(type) {
    if (type == BILLBOARD)
        m_chain = std::make_unique<GrowingChain>();
    else if (type == RIBBON)
        m_chain = std::make_unique<GrowingRibbon>();
}

VRC::Vec3 Brush::pushPosition(const VRC::Vec3& position) {
    if (!m_chain) return PositionFilter::rejection();
    const VRC::Vec3 p = m_filter ? m_filter->filtered(position) : position;
    if (PositionFilter::isRejected(p)) return p;
    if (!m_chain->pushElement(GrowingChain::Element{p, m_radius, m_colour})) return PositionFilter::rejection();
    return p;
}

void Brush::popPosition() {
    if (m_chain) m_chain->popElement();
}

void Brush::clear() {
    if (m_chain) m_chain->clear();
}

void Brush::finish() {
    if (m_chain) m_chain->finish();
}

void Brush::generate(const VRC::Vec3& eye, const VRC::Quat& orientation) {
    if (m_chain) m_chain->generate(eye, orientation);
}

void Brush::addDataChangedListener(DataUpdateListener* listener) {
    if (m_chain) m_chain->addDataChangedListener(listener);
}

void Brush::removeDataChangedListener(DataUpdateListener* listener) {
    if (m_chain) m_chain->removeDataChangedListener(listener);
}

void Brush::setStrokeHeadLength(float length) {
    m_headLength = length;
    if (m_chain) m_chain->setHeader(GrowingChain::EndElement{length, m_radius, m_colour});
}

void Brush::setStrokeTailLength(float length) {
    m_tailLength = length;
    if (m_chain) m_chain->setTail(GrowingChain::EndElement{length, m_radius, m_colour});
}

void Brush::setStrokeBodyTexStartRatio(float ratio) {
    m_bodyTexStartRatio = ratio;
    if (m_chain) m_chain->setBodyStartTexCoord(VRC::Vec2(0.0f, ratio));
}

void Brush::setStrokeBodyTexEndRatio(float ratio) {
    m_bodyTexEndRatio = ratio;
    if (m_chain) m_chain->setBodyEndTexCoord(VRC::Vec2(1.0f, ratio));
}

void Brush3DRenderer::render(const RenderContext& context, Pass* pass) {
    if (!pass || !m_owner || !context.renderEngine) return;
    VRC::RenderObject* object = m_owner->getRenderObject();
    if (!object) return;
    RenderData data;
    data.context = &context;
    pass->apply(data);
    VRC::RenderCommand command(pass, object, context.pipeline);
    context.renderEngine->pushCommand(&command, VRC::RenderCommandQueue::RT_OPAQUE);
}

Brush3D::Brush3D() : m_renderer(this) {}

Brush3D::~Brush3D() {
    stopListening();
    if (m_brush) m_brush->removeDataChangedListener(this);
}

bool Brush3D::createBrushWithType(Brush::MeshType type) {
    if (type != Brush::BILLBOARD && type != Brush::RIBBON) {
        VQE_LOGE("Brush3D::createBrushWithType: unknown mesh type %d refused", static_cast<int>(type));
        return false;
    }
    if (m_brush) m_brush->removeDataChangedListener(this);
    m_brush = std::make_unique<Brush>(type, 1.0f);
    auto group = std::make_unique<PositionFilterGroup>();
    group->addFilter(std::make_unique<DistancePositionFilter>(0.000025f));
    group->addFilter(std::make_unique<AveragePositionFilter>(5));
    m_brush->setPositionFilter(std::move(group));
    m_brush->addDataChangedListener(this);
    return true;
}

void Brush3D::begin() {
    Transform* transform = getTransform();
    if (!transform || m_listenedTransform == transform) return;
    stopListening();
    m_listenedTransform = transform;
    transform->addTransformChangedListener(this);
}

void Brush3D::stopListening() {
    Transform* transform = m_listenedTransform;
    if (!transform) return;
    // Cleared first: removing tells the listener, which must not push a point.
    m_listenedTransform = nullptr;
    transform->removeTransformChangedListener(this);
}

void Brush3D::finish() {
    if (!m_brush) return;
    m_brush->finish();
    m_dirty = true;
}

void Brush3D::clear() {
    if (m_brush) m_brush->clear();
}

void Brush3D::onTransformChanged() {
    if (!m_brush || !m_listenedTransform) return;
    const VRC::Vec3 p = m_brush->pushPosition(m_listenedTransform->getWorldPosition());
    if (PositionFilter::isRejected(p)) return;
    m_box.expandBy(p);
    m_dirty = true;
}

void Brush3D::onNotifyDetachedToEntity() { stopListening(); }

void Brush3D::setColor(const VRC::Vec4& colour) {
    if (m_brush) m_brush->setColor(colour);
}

VRC::Vec4 Brush3D::getColor() const { return m_brush ? m_brush->getColor() : VRC::Vec4(0, 0, 0, 0); }

void Brush3D::setBrush3DRadius(float radius) {
    if (m_brush) m_brush->setRadius(radius);
}

float Brush3D::getBrush3DRadius() const { return m_brush ? m_brush->getRadius() : 0.0f; }

void Brush3D::setStrokeBodyTexStartRatio(float ratio) {
    if (m_brush) m_brush->setStrokeBodyTexStartRatio(ratio);
}

void Brush3D::setStrokeBodyTexEndRatio(float ratio) {
    if (m_brush) m_brush->setStrokeBodyTexEndRatio(ratio);
}

void Brush3D::setStrokeHeadLength(float length) {
    if (m_brush) m_brush->setStrokeHeadLength(length);
}

void Brush3D::setStrokeTailLength(float length) {
    if (m_brush) m_brush->setStrokeTailLength(length);
}

VRC::RenderObject* Brush3D::getRenderObject() {
    GrowingChain* chain = m_brush ? m_brush->getChain() : nullptr;
    if (!chain) return nullptr;
    if (!m_renderObject) {
        m_renderObject = new VRC::RenderObject();
        m_renderObject->setBeginMode(VRC::BM_TRIANGLES);
        m_data = new VRC::DataBuffer(VRC::DT_FLOATNV);
        m_layout.addBufferDescription(VRC::BufferDescription("attPosition", 3u, VRC::DT_FLOAT));
        m_layout.addBufferDescription(VRC::BufferDescription("attUV", 2u, VRC::DT_FLOAT));
        m_layout.addBufferDescription(VRC::BufferDescription("attColor", 4u, VRC::DT_FLOAT));
    }
    const auto& vertices = chain->getVertices();
    const auto& indices = chain->getIndices();
    // An emptied stroke keeps no stale indices to draw with.
    if (vertices.empty() || indices.empty()) return nullptr;
    if (m_dirty) {
        m_data->setData(reinterpret_cast<float*>(const_cast<GrowingChain::Vertex*>(vertices.data())), vertices.size(),
                        9, false);
        m_layout.setStreamDataBuffer(m_data.get());
        m_renderObject->setBufferLayoutDescription(m_layout);
        m_renderObject->setIndexArray(indices, VRC::BU_DYNAMIC);
        m_dirty = false;
    }
    return m_renderObject.get();
}

Component* Brush3D::clone() {
    Brush3D* copy = QuorRegistry::create<Brush3D>();
    if (!copy) return nullptr;
    copy->m_material = m_material;
    if (!m_brush) return copy;
    copy->createBrushWithType(m_brush->getMeshType());
    copy->setColor(m_brush->getColor());
    copy->setBrush3DRadius(m_brush->getRadius());
    copy->setStrokeBodyTexStartRatio(m_brush->getStrokeBodyTexStartRatio());
    copy->setStrokeBodyTexEndRatio(m_brush->getStrokeBodyTexEndRatio());
    copy->setStrokeHeadLength(m_brush->getStrokeHeadLength());
    copy->setStrokeTailLength(m_brush->getStrokeTailLength());
    return copy;
}

void Brush3DSystem::onNotifyComponentAdded(Component* component) {
    if (component && component->getClassType() == Brush3D::classTypeStatic()) m_brushes.add(Brush3D::cast(component));
}

void Brush3DSystem::onNotifyComponentRemoved(Component* component) {
    if (component && component->getClassType() == Brush3D::classTypeStatic())
        m_brushes.remove(Brush3D::cast(component));
}

void Brush3DSystem::onRender(unsigned int layer, const RenderContext& context) {
    auto* forward = m_scene ? m_scene->getSystem<ForwardRenderSystem>() : nullptr;
    if (!forward) return;
    VRC::Vec3 eye;
    VRC::Quat orientation;
    if (context.camera && context.camera->getEntity()) {
        const Transform& t = context.camera->getEntity()->getTransform();
        eye = t.getWorldPosition();
        orientation = t.getWorldOrientation();
    }
    m_brushes.forEach([&](Brush3D* brush) {
        if (!brush->isActiveOn(layer) || !brush->getMaterial() || !brush->getBrush()) return;
        const VRC::BoundingBox box = brush->getBoundingBox();
        if (context.camera && context.camera->isOutOfFrustum(box)) return;
        brush->getBrush()->generate(eye, orientation);
        queueMaterialPasses(forward, layer, brush->getRenderer(), brush->getMaterial(), eye, box);
    });
}

}  // namespace QuorEngine
