#include "effect/Features/Brush2D/filter/CanvasRenderer.h"

#include "effect/Features/Brush2D/filter/StrokeRenderer.h"
#include "effect/Features/Brush2D/model/Brush2DLayer.h"
#include "effect/Features/Brush2D/model/Brush2DStroke.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderPipeline.h"
#include "render_core/core/RenderTarget.h"

namespace VQE {

namespace {
constexpr int32_t kCompositing = 2;
}

CanvasRenderer::CanvasRenderer(int32_t renderType) : m_renderType(renderType) {
    addTargetName(STROKE);
    if (renderType == kCompositing) {
        addTargetName(HISTORY);
        addTargetName(OUTPUT);
    }
}

CanvasRenderer::~CanvasRenderer() {
    releaseTextures();
    if (m_renderEngine && m_outputTarget) m_renderEngine->removeRenderTarget(m_outputTarget->getName());
}

void CanvasRenderer::setLayer(Brush2DLayer* layer) {
    m_layer = layer;
    m_historyRedraw = REDRAW_ALL;
    m_activeDirty = true;
}

void CanvasRenderer::onStrokePushed(Brush2DStroke* stroke) {
    if (stroke) stroke->addStrokeListener(this);
}

void CanvasRenderer::onActiveStrokePoped() {
    m_activeDirty = true;
    m_historyRedraw = REDRAW_ALL;
}

void CanvasRenderer::onAccumulatedStrokePushed(bool redo) {
    // A pending full rebuild covers the pushed or redone stroke too.
    if (m_historyRedraw == REDRAW_ALL) return;
    m_historyRedraw = redo ? REDRAW_REDONE : REDRAW_PUSHED;
}

void CanvasRenderer::reaccumulateAllStrokes() {
    m_historyRedraw = REDRAW_ALL;
    m_activeDirty = true;
}

void CanvasRenderer::accumulateStroke(Brush2DStroke* stroke) {
    if (stroke) stroke->removeStrokeListener(this);
}

void CanvasRenderer::setViewport(const VRC::Viewport& viewport) {
    if (viewport == m_viewport) return;
    Brush2DRenderer::setViewport(viewport);
    m_historyRedraw = REDRAW_ALL;
    m_activeDirty = true;
}

bool CanvasRenderer::render() {
    if (!m_activeDirty && m_historyRedraw == REDRAW_NONE) return true;
    if (m_renderType < kCompositing) {
        if (m_selfIntersection && m_targetNames.size() == 1) {
            addTargetName(HISTORY);
            addTargetName(OUTPUT);
            m_pipeline.reset();
            m_historyRedraw = REDRAW_ALL;
        } else if (!m_selfIntersection && m_targetNames.size() > 1) {
            removeTargetName(OUTPUT);
            removeTargetName(HISTORY);
            m_pipeline.reset();
        }
    }
    // Without an engine or viewport nothing is drawn; what is pending stays.
    if (!checkRenderEnv()) return true;
    BrushRenderContext context{m_renderEngine, m_pipeline.get()};
    if (m_renderType == kCompositing || m_selfIntersection) {
        m_renderEngine->render();
        if (m_historyRedraw != REDRAW_NONE) {
            if (m_renderType < kCompositing) {
                clearTextureBuffer(HISTORY);
                clearTextureBuffer(OUTPUT);
            } else {
                drawHistory(context);
            }
        }
        if (m_activeDirty) drawActiveStroke(context);
        setColorTarget(OUTPUT);
        if (Brush2DStroke* active = m_layer ? m_layer->getActiveStroke() : nullptr) {
            int32_t type = active->getParameters().brushType;
            if (m_renderType < kCompositing && type >= 8 && m_selfIntersection) type = 0;
            m_brushType = type;
        }
        Brush2DRenderer::render();
    } else if (m_historyRedraw == REDRAW_REDONE) {
        drawTopStroke(context);
    } else {
        drawActiveStroke(context);
    }
    m_activeDirty = false;
    m_historyRedraw = REDRAW_NONE;
    return true;
}

void CanvasRenderer::drawHistory(const BrushRenderContext& context) {
    if (!m_layer) return;
    const auto& history = m_layer->getAccumulatedStrokes();
    if (m_historyRedraw == REDRAW_REDONE || m_historyRedraw == REDRAW_PUSHED) {
        clearTextureBuffer(STROKE);
        if (m_historyRedraw == REDRAW_REDONE && !history.empty()) {
            drawIncStrokes(history.back().get(), context);
            clearTextureBuffer(STROKE);
        }
        exchangeTexture(HISTORY, OUTPUT);
        return;
    }
    clearTextureBuffer(HISTORY);
    clearTextureBuffer(STROKE);
    // With no history left, "output" still holds the last frame: clear it too
    // so that nothing shows through before the next composite.
    if (history.empty()) clearTextureBuffer(OUTPUT);
    for (const auto& stroke : history) {
        drawIncStrokes(stroke.get(), context);
        clearTextureBuffer(STROKE);
        exchangeTexture(HISTORY, OUTPUT);
    }
    // The active stroke's drawn samples were in the cleared "stroke" texture
    // and are never uploaded again: replay them too, so that the active-stroke
    // step adds only new samples to a complete picture.
    Brush2DStroke* active = m_layer->getActiveStroke();
    if (active && !active->incStarts().empty()) drawIncStrokes(active, context);
}

void CanvasRenderer::drawIncStrokes(Brush2DStroke* stroke, const BrushRenderContext& context) {
    if (!stroke) return;
    Brush2DStroke replay(false);
    replay.setLive(false);
    const int32_t increments = static_cast<int32_t>(stroke->incStarts().size());
    for (int32_t i = 0; i < increments; ++i) {
        if (!Brush2DLayer::getSubStroke(stroke, i, &replay)) continue;
        replay.setUndoredoIncIdx(i);
        replay.setParameters(stroke->getParameters());
        setColorTarget(STROKE);
        const bool swap = stroke->getSwapFlag(i);
        if (swap) clearTextureBuffer(STROKE);
        StrokeRenderer* renderer = replay.getRenderer();
        renderer->setSelfIntersection(false);
        renderer->render(context);
        if (swap) exchangeTexture(HISTORY, OUTPUT);
        setColorTarget(OUTPUT);
        m_brushType = stroke->getParameters().brushType;
        Brush2DRenderer::render();
    }
}

void CanvasRenderer::drawActiveStroke(const BrushRenderContext& context) {
    Brush2DStroke* active = m_layer ? m_layer->getActiveStroke() : nullptr;
    if (!active) {
        clearTextureBuffer(STROKE);
        return;
    }
    setColorTarget(STROKE);
    StrokeRenderer* renderer = active->getRenderer();
    renderer->setSelfIntersection(m_selfIntersection);
    const bool newRun = renderer->render(context);
    if (m_selfIntersection && newRun) exchangeTexture(HISTORY, OUTPUT);
}

void CanvasRenderer::drawTopStroke(const BrushRenderContext& context) {
    Brush2DStroke* top = m_layer ? m_layer->getTopStroke() : nullptr;
    if (!top) {
        if (m_renderType != kCompositing) clearTextureBuffer(STROKE);
        return;
    }
    setColorTarget(STROKE);
    StrokeRenderer* renderer = top->getRenderer();
    renderer->setSelfIntersection(false);
    renderer->render(context);
}

}  // namespace VQE
