#pragma once
// The canvas of one brush layer.  Render type 2 composites: finished strokes
// live in "history", the active stroke is drawn into "stroke" and the two
// are composited into "output" every frame.  Lower render types draw only
// into "stroke" (or composite like type 2 while self-intersection is on).
// History is rebuilt when needed by replaying each finished stroke
// increment by increment, exactly as it was drawn live.  Frame thread, GL
// context current.

#include <cstdint>

#include "effect/Features/Brush2D/filter/Brush2DRenderer.h"
#include "effect/Features/Brush2D/model/StrokeListener.h"

namespace VQE {

class Brush2DLayer;

class CanvasRenderer : public Brush2DRenderer, public StrokeListener {
public:
    // What the history needs at the next frame.
    enum HistoryRedraw : int32_t { REDRAW_NONE = 0, REDRAW_ALL = 1, REDRAW_REDONE = 2, REDRAW_PUSHED = 3 };

    explicit CanvasRenderer(int32_t renderType);
    ~CanvasRenderer() override;

    void setLayer(Brush2DLayer* layer);
    void onDataUpdated(Brush2DStroke*) override { m_activeDirty = true; }
    void onParameterChanged(Brush2DStroke*) override { m_activeDirty = true; }
    void onStrokePushed(Brush2DStroke* stroke);
    void onActiveStrokePoped();
    void onAccumulatedStrokePoped() { m_historyRedraw = REDRAW_ALL; }
    void onAccumulatedStrokePushed(bool redo);
    void reaccumulateAllStrokes();
    void accumulateStroke(Brush2DStroke* stroke);

    void setViewport(const VRC::Viewport& viewport) override;
    VRC::Texture* getOutputTexture() const override { return Brush2DRenderer::getOutputTexture(); }
    VRC::Texture* getLastStrokeTexture() const { return getTexture(STROKE); }
    void setSelfIntersection(bool on) { m_selfIntersection = on; }
    int32_t getRenderType() const { return m_renderType; }
    int32_t getHistoryRedraw() const { return m_historyRedraw; }
    bool isActiveDirty() const { return m_activeDirty; }

    // Always true; draws only when something changed.
    bool render() override;

private:
    void drawHistory(const BrushRenderContext& context);
    void drawIncStrokes(Brush2DStroke* stroke, const BrushRenderContext& context);
    void drawActiveStroke(const BrushRenderContext& context);
    void drawTopStroke(const BrushRenderContext& context);

    int32_t m_historyRedraw = REDRAW_ALL;
    bool m_activeDirty = true;
    int32_t m_renderType;
    bool m_selfIntersection = false;
    Brush2DLayer* m_layer = nullptr;
};

}  // namespace VQE
