#include "render_core/core/RenderEngine.h"

#include "foundation/log/VQELog.h"
#include "render_core/core/GraphicsConfiguration.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderDevice.h"
#include "render_core/core/TextureRelease.h"
#include "render_core/core/VertexIndexSource.h"

namespace VRC {

RenderEngine::RenderEngine() { m_renderTargets.max_load_factor(1.0f); }

RenderEngine::~RenderEngine() {
    // References other threads dropped on this thread's textures go now,
    // while the context is still current.
    drainTextureReleases();
    m_renderTargets.clear();
    m_backgroundQueue.reset();
    m_overlayQueue.reset();
    m_transparentQueue.reset();
    m_opaqueQueue.reset();
    m_depthStencilPool.clear();
    m_renderPipelineManager.reset();
    m_configuration.reset();
    m_vertexIndexSourceManager.reset();
    m_programManager.reset();
    m_textureManager.reset();
    m_renderDevice.reset();
}

void RenderEngine::pushCommand(Command* command, RenderCommandQueue::RenderType type) {
    RenderCommandQueue* queue = nullptr;
    switch (type) {
        case RenderCommandQueue::RT_BACKGROUND: queue = m_backgroundQueue.get(); break;
        case RenderCommandQueue::RT_OPAQUE: queue = m_opaqueQueue.get(); break;
        case RenderCommandQueue::RT_TRANSPARENT: queue = m_transparentQueue.get(); break;
        case RenderCommandQueue::RT_OVERLAY: queue = m_overlayQueue.get(); break;
        default: return;
    }
    if (!queue) return;
    queue->pushCommand(command);
    m_rendered = false;
}

void RenderEngine::render() {
    drainTextureReleases();
    if (m_rendered) return;
    for (RenderCommandQueue* queue : {m_backgroundQueue.get(), m_opaqueQueue.get(),
                                      m_transparentQueue.get(), m_overlayQueue.get()}) {
        if (queue) queue->render();
    }
    m_rendered = true;
}

size_t RenderEngine::queuedCommandCount() const {
    size_t n = 0;
    for (RenderCommandQueue* queue : {m_backgroundQueue.get(), m_opaqueQueue.get(),
                                      m_transparentQueue.get(), m_overlayQueue.get()}) {
        if (queue) n += queue->size();
    }
    return n;
}

bool RenderEngine::applyRenderPipeline(RenderPipeline* pipeline) {
    return m_renderDevice ? m_renderDevice->applyRenderPipeline(pipeline) : false;
}

void RenderEngine::addRenderTarget(RenderTarget* target) {
    SharePtr<RenderTarget> keep(target);
    if (!target) return;
    m_renderTargets[target->getName()] = keep;
}

RenderTarget* RenderEngine::getRenderTarget(const std::string& name) const {
    auto it = m_renderTargets.find(name);
    return it == m_renderTargets.end() ? nullptr : it->second.get();
}

void RenderEngine::removeRenderTarget(const std::string& name) { m_renderTargets.erase(name); }

RenderTarget* RenderEngine::fetchDepthStencilTargetFromPool(const TargetSetting& setting) {
    SharePtr<RenderTarget> found;
    for (const auto& t : m_depthStencilPool) {
        if (t->getWidth() == setting.width && t->getHeight() == setting.height &&
            static_cast<unsigned>(t->getDepthFormat()) == setting.depthFormat)
            found = t;
    }
    if (!found) {
        found = createDepthStencilTarget("", setting);
        if (!found) return nullptr;
        m_depthStencilPool.push_back(found);
    }
    SharePtr<RenderPipelineSingleAtt> pipeline(new RenderPipelineSingleAtt());
    pipeline->m_depthStencilTarget = found;
    BufferClearCommand clear(2, pipeline.get());
    pushCommand(&clear, RenderCommandQueue::RT_OPAQUE);
    return found.get();
}

void RenderEngine::reset(bool deleteFramebuffer) {
    render();
    if (m_renderDevice) m_renderDevice->clearCurrentFbo(deleteFramebuffer);
}

void RenderEngine::setColorSpace(ColorSpace colorSpace) {
    if (colorSpace == m_colorSpace) return;
    m_colorSpace = colorSpace;
    VQE_LOG(8, "RenderEngine setColorSpace %d", static_cast<int>(colorSpace));
}

std::unique_ptr<RenderCommandQueue> RenderEngine::createRenderCommandQueue(
    RenderCommandQueue::RenderType type) {
    if (!m_renderDevice) return nullptr;
    return std::make_unique<RenderCommandQueue>(m_renderDevice.get(), type);
}

void RenderEngine::clearTextureAtNextRender(Texture* texture) {
    SharePtr<RenderTarget> target(createTextureTarget("", texture, true, Color(0.0f, 0.0f, 0.0f, 0.0f)));
}

}  // namespace VRC
