#include "second_engine/Foundation3DModule/Component/DynamicGeometry.h"

#include "render_core/core/Command.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/Material.h"
#include "render_core/framework/spatial/BoundingBox.h"
#include "second_engine/ForwardRenderSystem.h"
#include "second_engine/Pass.h"
#include "second_engine/RenderContext.h"
#include "second_engine/RenderData.h"

namespace QuorEngine {

float sourcePassKey(const Pass* pass) {
    return static_cast<float>(reinterpret_cast<uintptr_t>(pass ? pass->getSourcePass() : nullptr));
}

void queueMaterialPasses(ForwardRenderSystem* forward, unsigned int layer, Renderer* renderer,
                         VRC::Material* material, const VRC::Vec3& eye, const VRC::BoundingBox& box) {
    VRC::Technique* technique = material ? material->getCurrentTechnique() : nullptr;
    if (!forward || !technique) return;
    for (size_t i = 0; i < technique->getRenderStateCount(); ++i) {
        auto* pass = static_cast<Pass*>(technique->getRenderState(i));
        if (!pass) continue;
        if (pass->m_renderQueue == Pass::QUEUE_TRANSPARENT)
            forward->addCommand(layer, renderer, pass, -(box.center() - eye).squaredLength());
        else
            forward->addCommand(layer, renderer, pass, sourcePassKey(pass));
    }
}

void DynamicGeometry::reset() {
    m_source = nullptr;
    m_vertexBuffer = nullptr;
    m_indexBuffer = nullptr;
}

bool DynamicGeometry::upload(const RenderContext& context, VRC::BeginMode mode, unsigned stride,
                             const std::vector<DynamicAttribute>& attributes, const void* vertices,
                             size_t vertexCount, const uint16_t* indices, size_t indexCount) {
    if (!context.renderEngine) return false;
    const bool grown = m_source && (vertexCount > m_vertexBuffer->getElementCount() ||
                                    (indices && (!m_indexBuffer || indexCount > m_indexBuffer->getElementCount())));
    if (grown) reset();
    if (!m_source) {
        VRC::VertexIndexSourceManager* manager = context.renderEngine->getVertexIndexSourceManager();
        if (!manager) return false;
        m_source = manager->createVertexIndexSource();
        if (!m_source) return false;
        m_source->setBeginMode(mode);
        m_vertexBuffer = m_source->createVertexBuffer(stride, static_cast<unsigned>(vertexCount),
                                                      VRC::BU_DYNAMIC, nullptr);
        if (!m_vertexBuffer) {
            reset();
            return false;
        }
        if (indices) {
            m_indexBuffer = m_source->createIndexBuffer(2, static_cast<unsigned>(indexCount), VRC::DT_USHORT,
                                                        VRC::BU_DYNAMIC, nullptr);
            m_source->setIndexBuffer(m_indexBuffer);
        }
        for (const DynamicAttribute& a : attributes)
            m_source->addAttributeBufferPair(
                m_vertexBuffer, VRC::BufferDescription(a.name, a.location, a.components, VRC::DT_FLOAT, false, a.offset));
    }
    if (vertexCount) m_vertexBuffer->updateSubData(vertices, 0, static_cast<unsigned>(vertexCount));
    if (m_indexBuffer && indices && indexCount)
        m_indexBuffer->updateSubData(indices, 0, static_cast<unsigned>(indexCount));
    return true;
}

void DynamicGeometry::draw(const RenderContext& context, Pass* pass) {
    if (!pass || !m_source || !context.renderEngine) return;
    RenderData data;
    data.context = &context;
    pass->apply(data);
    VRC::RenderCommand command(pass, m_source.get(), context.pipeline);
    context.renderEngine->pushCommand(&command, VRC::RenderCommandQueue::RT_OPAQUE);
}

}  // namespace QuorEngine
