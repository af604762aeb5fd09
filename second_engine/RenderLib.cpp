#include "second_engine/RenderLib.h"

#include <vector>

#include "foundation/log/VQELog.h"
#include "render_core/core/Command.h"
#include "render_core/core/RenderEngine.h"
#include "second_engine/RenderContext.h"
#include "second_engine/View.h"
#include "second_engine/Viewer.h"

namespace QuorEngine {

void RenderLib::onFlush(double deltaTime, Viewer* viewer) {
    if (!viewer) return;
    if (!m_renderEngine) {
        // The host sets the engine before the first frame; without one there
        // is nowhere to draw.
        if (!m_warnedNoEngine)
            VQE_LOG(6, "RenderLib::onFlush: viewer %s has no render engine; nothing is rendered",
                    viewer->getName().c_str());
        m_warnedNoEngine = true;
        m_totalTime += deltaTime;
        return;
    }
    RenderContext context;
    context.elapsedTime = m_totalTime;
    context.renderEngine = m_renderEngine;
    std::vector<RenderSystem*> renderSystems;
    for (size_t v = 0; v < viewer->getViewCount(); ++v) {
        View* view = viewer->getView(v);
        Camera* camera = view->getCamera();
        if (!camera || !camera->isInheritedEnabled()) continue;
        VRC::RenderPipeline* pipeline = view->getRenderPipeline();
        Scene* scene = view->getScene();
        if (!pipeline || !scene) continue;
        context.camera = camera;
        context.pipeline = pipeline;

        const auto W = static_cast<unsigned>(viewer->m_scaleFactor *
                                             static_cast<float>(static_cast<int>(viewer->m_width)));
        const auto H = static_cast<unsigned>(viewer->m_scaleFactor *
                                             static_cast<float>(static_cast<int>(viewer->m_height)));
        const VisualArea& a = camera->getViewport();
        const int x = static_cast<int>(a.left * static_cast<float>(W));
        const int y = static_cast<int>(a.bottom * static_cast<float>(H));
        const auto w = static_cast<unsigned>(a.right * static_cast<float>(W) - static_cast<float>(x));
        const auto h = static_cast<unsigned>(a.top * static_cast<float>(H) - static_cast<float>(y));
        pipeline->m_viewport = VRC::Viewport(x, y, w, h);

        renderSystems.clear();
        for (const auto& system : scene->getSystems()) {
            if (system->getBaseClassType() == RenderSystem::classTypeStatic())
                renderSystems.push_back(static_cast<RenderSystem*>(system.get()));
        }
        // By index: a render phase may add a layer.
        for (size_t l = 0; l < scene->getLayers().size(); ++l) {
            const uint32_t layer = scene->getLayers()[l];
            // A depth-only clear acts on whatever frame buffer is bound when
            // it runs (none at the start of a frame, or a render target the
            // previous layer drew into), so an empty-mask clear binds the
            // view's pipeline first.
            VRC::BufferClearCommand bind(0, pipeline);
            VRC::BufferClearCommand clearDepth(2, pipeline);
            m_renderEngine->pushCommand(&bind, VRC::RenderCommandQueue::RT_OPAQUE);
            m_renderEngine->pushCommand(&clearDepth, VRC::RenderCommandQueue::RT_OPAQUE);
            for (RenderSystem* s : renderSystems) s->onBeforeRender(layer, context);
            for (RenderSystem* s : renderSystems) s->onRender(layer, context);
            for (RenderSystem* s : renderSystems) s->onAfterRender(layer, context);
        }
    }
    m_totalTime += deltaTime;
}

}  // namespace QuorEngine
