#include "curve_engine/src/foundation2D/component/RenderSystem2D.h"

#include "curve_engine/src/foundation2D/component/Renderer2D.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/Command.h"
#include "render_core/core/RenderEngine.h"

namespace CurveEngine {

RenderSystem2D::Queue& RenderSystem2D::queue(unsigned layer) {
    auto& slot = m_queues[layer];
    if (!slot) slot = std::make_unique<LayerQueue>();
    return slot->ring;
}

bool RenderSystem2D::addCommand(unsigned layer, Renderer2D* renderer, int zOrder) {
    Queue& ring = queue(layer);
    if (!renderer) return true;
    if (ring.push_back(CommandInfo{zOrder, renderer})) return true;
    LayerQueue& q = *m_queues[layer];
    if (!q.warned) {
        VQE_LOGE("RenderSystem2D::addCommand: layer %u holds %zu commands, further ones are dropped this frame.",
                 layer, Queue::CAPACITY);
        q.warned = true;
    }
    return false;
}

void RenderSystem2D::onRender(unsigned layer, const RenderContext2D& context) {
    Queue& ring = queue(layer);
    m_queues[layer]->warned = false;
    if (ring.empty()) {
        if (layer == 0 && context.renderEngine) {
            VRC::BufferClearCommand clear(1, context.pipeline);
            context.renderEngine->pushCommand(&clear, VRC::RenderCommandQueue::RT_OPAQUE);
        }
        return;
    }
    ring.quickSort([](const CommandInfo& a, const CommandInfo& b) { return a.zOrder <= b.zOrder; });
    while (!ring.empty()) {
        Renderer2D* renderer = ring.front().renderer;
        ring.pop_front();
        if (renderer) renderer->onRender(context);
    }
}

}  // namespace CurveEngine
