#include "effect/Features/Brush2D/filter/Brush2DFilter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "effect/Features/Brush2D/filter/CanvasRenderer.h"
#include "effect/Features/Brush2D/model/Brush2DLayer.h"
#include "effect/Features/Brush2D/model/Brush2DRecord.h"
#include "effect/Features/Brush2D/model/Brush2DStroke.h"
#include "effect/api/vqe_effect_composer_api.h"
#include "effect/api/vqe_effect_touch.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"

namespace VQE {

namespace {
// The aspect ratio (height / width) that touch coordinates are fitted to.
constexpr float kMultiScaleRatio = 16.0f / 9.0f;

char* copyText(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}
}  // namespace

Brush2DFilter::Brush2DFilter(int32_t outputMode, bool fitMultiScale, bool recordStrokes, bool selfIntersection)
    : m_fitMultiScale(fitMultiScale),
      m_selfIntersection(selfIntersection),
      m_outputMode(outputMode),
      m_layer(std::make_unique<Brush2DLayer>(outputMode)),
      m_recordStrokes(recordStrokes) {}

Brush2DFilter::~Brush2DFilter() { InitEventSystem(nullptr); }

void Brush2DFilter::InitEventSystem(VQS::VqeEventSystem* eventSystem) {
    IEventProducer::InitEventSystem(eventSystem);
    if (!eventSystem) return;
    addConsumerFunc(&Brush2DFilter::handleTouchEvent);
    addConsumerFunc(&Brush2DFilter::handleManipulateEvent);
}

bool Brush2DFilter::disabled(const char* operation) const {
    if (m_enabled) return false;
    VQE_LOGW("%s: %p disabled interaction", operation, static_cast<const void*>(this));
    return true;
}

void Brush2DFilter::attachRenderEngine(VRC::RenderEngine* engine) {
    m_renderEngine = engine;
    m_layer->getCanvas()->attachRenderEngine(engine);
}

void Brush2DFilter::setViewport(const VRC::Viewport& viewport) {
    float s = m_params.viewportScale;
    if (s == 1.0f) {
        m_viewport = viewport;
        m_layer->getCanvas()->setViewport(viewport);
        return;
    }
    const float m = static_cast<float>(std::min(viewport.m_width, viewport.m_height));
    if (m > 0 && s * m < static_cast<float>(m_params.viewportMinSize)) {
        s = std::min(static_cast<float>(m_params.viewportMinSize) / m, 1.0f);
        m_params.viewportScale = s;
    }
    m_viewport = VRC::Viewport(viewport.m_left, viewport.m_bottom,
                               static_cast<unsigned>(s * static_cast<float>(viewport.m_width)),
                               static_cast<unsigned>(s * static_cast<float>(viewport.m_height)));
    m_layer->getCanvas()->setViewport(m_viewport);
}

void Brush2DFilter::createStrokeOnLayer() {
    auto stroke = std::make_unique<Brush2DStroke>(m_recordStrokes);
    stroke->setParameters(m_params);
    m_layer->push(std::move(stroke));
}

VRC::Vec2 Brush2DFilter::touchToStroke(const VRC::Vec2& touch) {
    if (m_fitMultiScale && m_viewport.m_width > 0) {
        // Touches are fitted to a 16:9 frame: the longer side keeps -1..1 of
        // that frame, so strokes keep their shape on other aspect ratios.
        const float r = static_cast<float>(m_viewport.m_height) / static_cast<float>(m_viewport.m_width);
        const float k = kMultiScaleRatio;
        if (r > k) {
            m_touchToNdc[0] = 2 * r / k;
            m_touchToNdc[1] = -r / k;
            m_touchToNdc[2] = 2.0f;
            m_touchToNdc[3] = -1.0f;
        } else {
            m_touchToNdc[0] = 2.0f;
            m_touchToNdc[1] = -1.0f;
            m_touchToNdc[2] = 2 * k / r;
            m_touchToNdc[3] = -k / r;
        }
    }
    return VRC::Vec2(m_touchToNdc[0] * touch.x + m_touchToNdc[1], m_touchToNdc[2] * touch.y + m_touchToNdc[3]);
}

void Brush2DFilter::appendPointOnLastStroke(const VRC::Vec2& touch) {
    const VRC::Vec2 p = touchToStroke(touch);
    VQE_LOGI("%s: gl point x = %f, y = %f", "appendPointOnLastStroke", p.x, p.y);
    if (Brush2DStroke* active = m_layer->getActiveStroke()) active->appendPoint(p);
}

bool Brush2DFilter::handleTouchEvent(const VQS::NtfEvent<vqe_touchs_t>* event) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (disabled("handleTouchEvent") || !event) return false;
    const vqe_touchs_t& touches = event->data();
    m_lastTouchKind = touches.type;
    if (touches.type != TOUCH_ENDED) return false;
    createStrokeOnLayer();
    appendPointOnLastStroke(VRC::Vec2(touches.touches[0].x, touches.touches[0].y));
    finishAfterGesture();
    return true;
}

bool Brush2DFilter::handleManipulateEvent(const VQS::NtfEvent<vqe_manipulate_data_st>* event) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (disabled("handleManipulateEvent") || !event) return false;
    const vqe_manipulate_data_st& m = event->data();
    m_lastTouchKind = m.type;
    switch (m.type) {
        case MANIPULATE_DOWN:
            createStrokeOnLayer();
            appendPointOnLastStroke(VRC::Vec2(m.x, m.y));
            break;
        case MANIPULATE_UP:
            if (m.value == 0 || m.value == 2 || m.value == 5) finishAfterGesture();
            break;
        case MANIPULATE_PAN:
        case MANIPULATE_LONG_PRESS:
            appendPointOnLastStroke(VRC::Vec2(m.x, m.y));
            break;
        default: break;
    }
    return true;
}

bool Brush2DFilter::clearAllStrokes() {
    if (disabled("clearAllStrokes")) return false;
    m_layer->clear();
    return true;
}

bool Brush2DFilter::undoLastStroke() {
    if (disabled("undoLastStroke")) return false;
    m_layer->pop();
    return true;
}

bool Brush2DFilter::redoNextStroke() {
    if (disabled("redoNextStroke")) return false;
    m_layer->push(nullptr);
    return true;
}

int32_t Brush2DFilter::checkTouchState() {
    int32_t kind = m_lastTouchKind.load();
    if (kind == TOUCH_ENDED && m_lastTouchKind.compare_exchange_strong(kind, -1)) return TOUCH_ENDED;
    return kind;
}

bool Brush2DFilter::render() {
    CanvasRenderer* canvas = m_layer->getCanvas();
    canvas->setSelfIntersection(m_selfIntersection);
    canvas->render();
    if (m_finishPending) {
        m_layer->finish();
        m_finishPending = false;
    }
    return true;
}

VRC::Texture* Brush2DFilter::getOutputTexture() {
    // A canvas that has not drawn yet (no engine or viewport) has no output:
    // its users get the transparent pixel too, never an unbound sampler.
    if (!m_layer->isEmpty())
        if (VRC::Texture* output = m_layer->getCanvas()->getOutputTexture()) return output;
    if (!m_emptyTexture && m_renderEngine) {
        const unsigned char clear[4] = {0, 0, 0, 0};
        m_emptyTexture =
            m_renderEngine->getTextureManager()->createTexture("", VRC::TT_2D, 1, 1, 0, VRC::PF_RGBA8, clear, false);
    }
    return m_emptyTexture.get();
}

VRC::Texture* Brush2DFilter::getLastStrokeTexture() {
    return m_layer->isEmpty() ? nullptr : m_layer->getCanvas()->getLastStrokeTexture();
}

bool Brush2DFilter::getRedoUndoParas(vqe_brush2d_redo_undo_st* record) {
    if (!record) {
        VQE_LOGE("%s: record is nullptr", "getRedoUndoParas");
        return false;
    }
    std::free(record->state);
    record->state = copyText(m_layer->getName());
    Brush2DStroke_Convert2_brush2d_stroke(m_layer->getActiveStroke(), &record->active);
    return true;
}

bool Brush2DFilter::setRedoUndoParas(const vqe_brush2d_redo_undo_st* record, bool append) {
    if (!record) {
        VQE_LOGE("%s: record is nullptr", "setRedoUndoParas");
        return false;
    }
    // Checked before the layer is emptied, so a refused import changes nothing.
    if (record->count > Brush2DLayer::MAX_IMPORTED_RECORDS || (record->count > 0 && !record->strokes)) {
        VQE_LOGE("%s: %d stroke records refused", "setRedoUndoParas", record->count);
        return false;
    }
    CanvasRenderer* canvas = m_layer->getCanvas();
    canvas->reaccumulateAllStrokes();
    m_layer->setName(record->state ? record->state : "");
    if (!append) m_layer->initSetStrokes();
    const bool imported = m_layer->setStrokeIncrementally(record->strokes, record->count);
    canvas->reaccumulateAllStrokes();
    return imported;
}

bool Brush2DFilter::setParamsAlpha(const float* rgba) {
    if (!rgba) return false;
    m_layer->setHistoryStrokesRGBA(rgba[0], rgba[1], rgba[2], rgba[3]);
    m_layer->setActiveRGBA(rgba[0], rgba[1], rgba[2], rgba[3]);
    m_layer->getCanvas()->reaccumulateAllStrokes();
    return true;
}

bool Brush2DFilter::getOverlapped(const float* rect, bool& overlapped) const {
    if (!rect) return false;
    overlapped = m_layer->doBrushesOverlap(rect);
    return true;
}

int32_t Brush2DFilter::getAllStrokeCount() const { return m_layer->getStrokesCount(); }

void Brush2DFilter::Brush2DStroke_Convert2_brush2d_stroke(const Brush2DStroke* stroke, brush2d_stroke_st* record) {
    if (!stroke || !record) return;
    const Brush2DParametersSt& p = stroke->getParameters();
    record->strokeSize = p.strokeSize;
    record->strokeStep = p.strokeStep;
    record->featherSize = p.featherSize;
    record->extraFlag = p.extraFlag;
    record->speedInfluence = p.speedInfluence;
    record->useOrientation = p.useOrientation;
    record->brushType = p.brushType;
    record->colour[0] = p.colour.x;
    record->colour[1] = p.colour.y;
    record->colour[2] = p.colour.z;
    record->colour[3] = p.colour.w;
    record->alpha = p.alpha;
    // Every get hands out a new text; the one from the previous get goes.
    std::free(record->points);
    record->points = nullptr;
    const int32_t count = stroke->sampleCount();
    record->count = count;
    if (count <= 0) return;
    std::string text = brush2dRecordHeader(stroke->swapStarts());
    const size_t cells = static_cast<size_t>(count) * BRUSH2D_CELL_WIDTH;
    const std::string& samples = stroke->record();
    text.append(samples, 0, std::min(cells, samples.size()));
    // A stroke that did not record its samples (or not all of them) exports
    // what it has: the cells are made from the samples themselves.
    for (int32_t k = static_cast<int32_t>(std::min(cells, samples.size()) / BRUSH2D_CELL_WIDTH); k < count; ++k)
        text += brush2dRecordCell(stroke->positions()[k].x, stroke->positions()[k].y, stroke->sizes()[k],
                                  stroke->directions()[k].x, stroke->directions()[k].y);
    record->points = copyText(text);
}

}  // namespace VQE
