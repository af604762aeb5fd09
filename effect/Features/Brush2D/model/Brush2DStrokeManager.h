#pragma once
// The strokes of the info-sticker editor's brush: one compositing layer that
// every layer name selects, new strokes with the manager's parameters.
// Frame thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "effect/Features/Brush2D/model/Brush2DParameters.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Viewport.h"

namespace VRC {
class RenderEngine;
}

namespace VQE {

class Brush2DLayer;

class Brush2DStrokeManager {
public:
    Brush2DStrokeManager();
    ~Brush2DStrokeManager();

    void attachRenderEngine(VRC::RenderEngine* engine);
    void setViewport(const VRC::Viewport& viewport);
    const VRC::Viewport& getViewport() const { return m_viewport; }
    void setParameters(const Brush2DParametersSt& params) { m_params = params; }
    Brush2DLayer* getLayerWithName(const std::string& name);
    void startDrawingOnLayer(const std::string& name);
    void endDrawingOnLayer(const std::string& name);
    void createStrokeOnActiveLayer();
    void appendPointOnLastStroke(const VRC::Vec2& point);
    void undoLastStroke();
    int32_t getActiveLayerStrokeCount() const;
    int32_t getAllStrokeCount() const;

private:
    Brush2DParametersSt m_params;
    std::unique_ptr<Brush2DLayer> m_layer;
    Brush2DLayer* m_activeLayer = nullptr;
    VRC::RenderEngine* m_renderEngine = nullptr;
    VRC::Viewport m_viewport;
};

}  // namespace VQE
