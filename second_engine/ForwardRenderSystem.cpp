#include "second_engine/ForwardRenderSystem.h"

#include <algorithm>
#include <cstdint>

#include "foundation/log/VQELog.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderPipeline.h"
#include "render_core/core/RenderTarget.h"
#include "render_core/core/Texture.h"
#include "render_core/core/ToString.h"
#include "second_engine/Pass.h"
#include "second_engine/Renderer.h"

namespace QuorEngine {

namespace {

using QueueMap = ForwardRenderSystem::QueueMap;
using CommandQueue = ForwardRenderSystem::CommandQueue;

CommandQueue& queueIn(QueueMap& map, uint16_t renderQueue) {
    std::unique_ptr<CommandQueue>& queue = map[renderQueue];
    if (!queue) queue = std::make_unique<CommandQueue>();
    return *queue;
}

bool allEmpty(const QueueMap& map) {
    for (const auto& entry : map) {
        if (!entry.second->empty()) return false;
    }
    return true;
}

size_t countOf(const QueueMap& map) {
    size_t n = 0;
    for (const auto& entry : map) n += entry.second->size();
    return n;
}

// Re-sizes what a texture pipeline draws into.
void resizeTargets(VRC::RenderPipeline* pipeline, VRC::Texture* texture, unsigned width,
                   unsigned height) {
    if (pipeline->getType() != VRC::PIPELINE_SINGLE_ATTACHMENT) return;
    auto* single = static_cast<VRC::RenderPipelineSingleAtt*>(pipeline);
    if (single->m_colorTarget && single->m_colorTarget->getType() == VRC::TARGET_TEXTURE)
        static_cast<VRC::TextureTarget*>(single->m_colorTarget.get())->setTexture(texture);
    if (single->m_depthStencilTarget &&
        single->m_depthStencilTarget->getType() == VRC::TARGET_RENDER_BUFFER)
        static_cast<VRC::RenderBufferTarget*>(single->m_depthStencilTarget.get())
            ->setRange(width, height);
}

}  // namespace

ForwardRenderSystem::ForwardRenderSystem() {
    m_queues.max_load_factor(1.0f);
    m_targetQueues.max_load_factor(1.0f);
}

void ForwardRenderSystem::addCommand(unsigned int layer, Renderer* renderer, Pass* pass) {
    addCommand(layer, renderer, pass, VRC::Math::FLOAT_MAX);
}

void ForwardRenderSystem::addCommand(unsigned int layer, Renderer* renderer, Pass* pass,
                                     float sortKey) {
    if (!renderer || !pass) {
        VQE_LOG(3, "ForwardRenderSystem::addCommand: a draw without renderer or pass is dropped");
        return;
    }
    const auto renderQueue = static_cast<uint16_t>(pass->m_renderQueue);
    QueueMap* map;
    if (VRC::Texture* target = pass->m_renderTarget.get()) {
        auto& byTexture = m_targetQueues[layer];
        if (byTexture.empty()) byTexture.max_load_factor(1.0f);
        map = &byTexture[target];
    } else {
        map = &m_queues[layer];
    }
    queueIn(*map, renderQueue).push(Command{renderer, pass, sortKey});
}

void ForwardRenderSystem::onUpdate(unsigned int layer, double deltaTime) {
    (void)layer;
    (void)deltaTime;
}

size_t ForwardRenderSystem::pendingCommands(unsigned int layer) const {
    size_t n = 0;
    auto q = m_queues.find(layer);
    if (q != m_queues.end()) n += countOf(q->second);
    auto t = m_targetQueues.find(layer);
    if (t != m_targetQueues.end()) {
        for (const auto& entry : t->second) n += countOf(entry.second);
    }
    return n;
}

template <class Draw>
void ForwardRenderSystem::drain(CommandQueue& queue, Draw draw) {
    if (queue.empty()) return;
    const bool keyed = queue.front().sortKey != VRC::Math::FLOAT_MAX;
    if (!queue.spilled()) {
        if (keyed)
            queue.ring().quickSort([](const Command& a, const Command& b) {
                return a.sortKey <= b.sortKey;
            });
        while (!queue.empty()) {
            const Command command = queue.front();
            queue.pop();
            draw(command);
        }
        return;
    }
    // More than a ring's worth this frame: sorted (or not) as one sequence.
    m_spillScratch.clear();
    while (!queue.empty()) {
        m_spillScratch.push_back(queue.front());
        queue.pop();
    }
    if (keyed)
        std::stable_sort(m_spillScratch.begin(), m_spillScratch.end(),
                         [](const Command& a, const Command& b) { return a.sortKey < b.sortKey; });
    for (const Command& command : m_spillScratch) draw(command);
}

VRC::RenderPipeline* ForwardRenderSystem::targetPipeline(VRC::Texture* texture,
                                                         const RenderContext& context) {
    VRC::RenderPipelineManager* manager = context.renderEngine->getRenderPipelineManager();
    if (!manager) return nullptr;
    std::string& name = m_targetNames[texture];
    // Unique per texture (texture names may be empty or shared).
    if (name.empty()) name = "QuorTarget_" + VRC::ToString(reinterpret_cast<uintptr_t>(texture));
    VRC::RenderPipeline* pipeline = manager->getRenderPipeline(name);
    if (!pipeline) {
        pipeline = manager->createColorTexturePipeline(name, texture, VRC::DEPTH_16);
        if (!pipeline) return nullptr;
        manager->addRenderPipeline(pipeline);
    }
    return pipeline;
}

void ForwardRenderSystem::onRender(unsigned int layer, const RenderContext& context) {
    if (!context.renderEngine || !context.pipeline) return;
    const VRC::Viewport& viewport = context.pipeline->m_viewport;

    auto targets = m_targetQueues.find(layer);
    if (targets != m_targetQueues.end()) {
        for (auto& entry : targets->second) {
            VRC::Texture* texture = entry.first;
            QueueMap& map = entry.second;
            if (allEmpty(map)) continue;
            if (texture->getWidth() != viewport.m_width ||
                texture->getHeight() != viewport.m_height)
                texture->initWithData(nullptr, VRC::PF_RGBA8, viewport.m_width, viewport.m_height,
                                      false, 0);
            VRC::RenderPipeline* pipeline = targetPipeline(texture, context);
            if (!pipeline) {
                VQE_LOG(6, "ForwardRenderSystem: no pipeline for a render target; its draws are dropped");
                for (auto& queue : map) drain(*queue.second, [](const Command&) {});
                continue;
            }
            if (pipeline->m_viewport != viewport) {
                pipeline->m_viewport = viewport;
                resizeTargets(pipeline, texture, viewport.m_width, viewport.m_height);
            }
            RenderContext targetContext = context;
            targetContext.pipeline = pipeline;
            for (auto& queue : map) {
                drain(*queue.second, [&](const Command& c) {
                    if (c.pass->m_renderPassEnabled) c.renderer->render(targetContext, c.pass);
                });
            }
        }
    }

    for (auto& queue : m_queues[layer])
        drain(*queue.second, [&](const Command& c) { c.renderer->render(context, c.pass); });
}

}  // namespace QuorEngine
