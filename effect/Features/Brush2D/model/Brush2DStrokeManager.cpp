#include "effect/Features/Brush2D/model/Brush2DStrokeManager.h"

#include "effect/Features/Brush2D/filter/CanvasRenderer.h"
#include "effect/Features/Brush2D/model/Brush2DLayer.h"
#include "effect/Features/Brush2D/model/Brush2DStroke.h"

namespace VQE {

namespace {
constexpr int32_t kCompositing = 2;
}

Brush2DStrokeManager::Brush2DStrokeManager() : m_layer(std::make_unique<Brush2DLayer>(kCompositing)) {}

Brush2DStrokeManager::~Brush2DStrokeManager() = default;

void Brush2DStrokeManager::attachRenderEngine(VRC::RenderEngine* engine) {
    m_renderEngine = engine;
    m_layer->getCanvas()->attachRenderEngine(engine);
}

void Brush2DStrokeManager::setViewport(const VRC::Viewport& viewport) {
    m_viewport = viewport;
    m_layer->getCanvas()->setViewport(viewport);
}

Brush2DLayer* Brush2DStrokeManager::getLayerWithName(const std::string&) { return m_layer.get(); }

void Brush2DStrokeManager::startDrawingOnLayer(const std::string& name) { m_activeLayer = getLayerWithName(name); }

void Brush2DStrokeManager::endDrawingOnLayer(const std::string&) {
    if (m_activeLayer) m_activeLayer->finish();
    m_activeLayer = nullptr;
}

void Brush2DStrokeManager::createStrokeOnActiveLayer() {
    if (!m_activeLayer) return;
    auto stroke = std::make_unique<Brush2DStroke>(false);
    stroke->setParameters(m_params);
    m_activeLayer->push(std::move(stroke));
}

void Brush2DStrokeManager::appendPointOnLastStroke(const VRC::Vec2& point) {
    if (m_activeLayer && m_activeLayer->getActiveStroke()) m_activeLayer->getActiveStroke()->appendPoint(point);
}

void Brush2DStrokeManager::undoLastStroke() {
    if (m_activeLayer) m_activeLayer->pop();
}

int32_t Brush2DStrokeManager::getActiveLayerStrokeCount() const {
    return m_activeLayer ? m_activeLayer->getStrokesCount() : 0;
}

int32_t Brush2DStrokeManager::getAllStrokeCount() const { return m_layer->getStrokesCount(); }

}  // namespace VQE
