#include "render_core/core/Command.h"

#include "foundation/log/VQELog.h"

namespace VRC {

RenderCommand::RenderCommand(RenderState* state, RenderObject* object, RenderPipeline* pipeline)
    : m_renderState(state), m_renderObject(object), m_pipeline(pipeline) {
    m_type = CMD_RENDER;
}

RenderCommand::RenderCommand(RenderState* state, VertexIndexSource* source,
                             RenderPipeline* pipeline)
    : m_renderState(state), m_vertexIndexSource(source), m_pipeline(pipeline) {
    m_type = CMD_RENDER;
}

bool RenderCommand::checkValid() {
    if (!m_renderState || !m_renderState->m_program) {
        VQE_LOG(3, "RenderCommand::checkValidity: renderstate is invalid!");
        return false;
    }
    if (!m_vertexIndexSource && !m_renderObject) {
        VQE_LOG(3, "RenderCommand::checkValidity: renderobject is invalid!");
        return false;
    }
    cacheDynamicUniform();
    return true;
}

void RenderCommand::cacheDynamicUniform() {
    for (const auto& entry : m_renderState->shaderUniforms()) {
        if (entry.second->m_dynamic) m_dynamicUniforms[entry.first] = entry.second->clone();
    }
    for (const auto& binding : m_renderState->textureStates()) {
        if (binding->m_dynamic) m_dynamicUniforms[binding->getName()] = binding->clone();
    }
}

void RenderCommand::releaseReferences() {
    m_renderState.reset();
    m_renderObject.reset();
    m_vertexIndexSource.reset();
    m_pipeline.reset();
    m_dynamicUniforms.clear();
}

BufferClearCommand::BufferClearCommand(unsigned mask, RenderPipeline* pipeline)
    : m_clearMask(mask), m_pipeline(pipeline) {
    m_blitType = BLIT_BUFFER_CLEAR;
}

BlitCommand* BufferClearCommand::clone() {
    return new BufferClearCommand(m_clearMask, m_pipeline.get());
}

bool BufferClearCommand::setClearColor(const Color& color) {
    if (!m_pipeline || m_pipeline->getType() != PIPELINE_SINGLE_ATTACHMENT) return false;
    auto* single = static_cast<RenderPipelineSingleAtt*>(m_pipeline.get());
    if (!single->m_colorTarget) return false;
    single->m_colorTarget->m_clearColor = color;
    return true;
}

}  // namespace VRC
