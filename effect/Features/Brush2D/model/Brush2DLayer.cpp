#include "effect/Features/Brush2D/model/Brush2DLayer.h"

#include "effect/Features/Brush2D/filter/CanvasRenderer.h"
#include "effect/Features/Brush2D/model/Brush2DRecord.h"
#include "effect/Features/Brush2D/model/Brush2DStroke.h"
#include "effect/api/vqe_effect_composer_api.h"
#include "foundation/log/VQELog.h"

namespace VQE {

Brush2DLayer::Brush2DLayer(int32_t renderType) : m_canvas(std::make_unique<CanvasRenderer>(renderType)) {
    m_canvas->setLayer(this);
}

// Strokes go before the canvas that listens to them.
Brush2DLayer::~Brush2DLayer() {
    m_activeStroke.reset();
    m_history.clear();
    m_redo.clear();
}

void Brush2DLayer::finishActiveStroke() {
    if (!m_activeStroke) return;
    m_canvas->accumulateStroke(m_activeStroke.get());
    m_history.push_back(std::move(m_activeStroke));
    m_historyChange = 1;
}

void Brush2DLayer::push(std::unique_ptr<Brush2DStroke> stroke) {
    VQE_LOG(8, "Brush2DLayer::push stroke %p", static_cast<void*>(stroke.get()));
    if (stroke) {
        m_redo.clear();
        finishActiveStroke();
        m_canvas->onAccumulatedStrokePushed(false);
        m_activeStroke = std::move(stroke);
        m_canvas->onStrokePushed(m_activeStroke.get());
        m_historyChange = 1;
        m_activeChange = 3;
        return;
    }
    // Entries that an import reserved hold no stroke: they redo nothing.
    while (!m_redo.empty() && !m_redo.back()) m_redo.pop_back();
    if (m_redo.empty()) return;
    // A redo after an undo of the active stroke: nothing is active any more,
    // so the redone stroke goes straight onto the history.
    finishActiveStroke();
    m_history.push_back(std::move(m_redo.back()));
    m_redo.pop_back();
    m_canvas->onAccumulatedStrokePushed(true);
    m_historyChange = 1;
    m_activeChange = 2;
}

void Brush2DLayer::pop() {
    if (m_activeStroke) {
        m_activeChange = 1;
        m_canvas->onActiveStrokePoped();
    } else if (m_history.empty()) {
        return;
    } else {
        m_historyChange = 2;
        m_activeChange = 1;
        m_canvas->onAccumulatedStrokePoped();
    }
    finishActiveStroke();
    m_redo.push_back(std::move(m_history.back()));
    m_history.pop_back();
}

void Brush2DLayer::clear() {
    if (m_activeStroke) m_canvas->onActiveStrokePoped();
    if (!m_history.empty()) {
        m_historyChange = 2;
        m_canvas->onAccumulatedStrokePoped();
    }
    if (!m_redo.empty()) m_activeChange = 2;
    finishActiveStroke();
    m_history.clear();
    m_redo.clear();
}

void Brush2DLayer::finish() {
    finishActiveStroke();
    m_canvas->onAccumulatedStrokePushed(false);
}

void Brush2DLayer::setStrokes(std::vector<std::unique_ptr<Brush2DStroke>> strokes) {
    m_history = std::move(strokes);
    m_canvas->reaccumulateAllStrokes();
}

Brush2DStroke* Brush2DLayer::getTopStroke() const {
    if (m_activeStroke) return m_activeStroke.get();
    return m_history.empty() ? nullptr : m_history.back().get();
}

Brush2DStroke* Brush2DLayer::getStrokeByID(int32_t index) const {
    if (index < 0 || index >= getHistorysCount()) return m_activeStroke.get();
    return m_history[index].get();
}

Brush2DStroke* Brush2DLayer::getUndoByID(int32_t index) const {
    if (index < 0 || index >= getUndosCount()) return m_activeStroke.get();
    return m_redo[index].get();
}

void Brush2DLayer::setActiveRGBA(float r, float g, float b, float a) {
    if (m_activeStroke) m_activeStroke->setRGBA(r, g, b, a);
}

void Brush2DLayer::setHistoryStrokesRGBA(float r, float g, float b, float a) {
    for (auto& s : m_history) s->setRGBA(r, g, b, a);
    m_historyChange = 1;
    m_activeChange = 3;
    m_canvas->reaccumulateAllStrokes();
}

int32_t Brush2DLayer::getStrokesCount() const { return getHistorysCount() + (m_activeStroke ? 1 : 0); }

bool Brush2DLayer::doBrushesOverlap(const float* rect) const {
    for (const auto& s : m_history)
        if (s->doBrushOverlap(rect)) return true;
    return m_activeStroke && m_activeStroke->doBrushOverlap(rect);
}

bool Brush2DLayer::getSubStroke(Brush2DStroke* stroke, int32_t increment, Brush2DStroke* target) {
    if (!stroke || !target) return false;
    target->setParams(stroke->getParameters());
    const auto& starts = stroke->incStarts();
    const int32_t count = static_cast<int32_t>(starts.size());
    if (increment < 0 || increment >= count) return false;
    const int32_t first = starts[increment];
    const int32_t end = increment + 1 < count ? starts[increment + 1] : stroke->sampleCount();
    if (first >= end) return false;
    target->generateSubStroke(stroke->positions(), stroke->sizes(), stroke->directions(), starts, first, end,
                              increment);
    return true;
}

void Brush2DLayer::brush2d_stroke_Convert2_Brush2DStroke(const brush2d_stroke_st* record, Brush2DStroke* stroke,
                                                         int32_t first, int32_t end) {
    if (!record || !stroke) return;
    stroke->setParams(record->strokeSize, record->strokeStep, record->featherSize, record->extraFlag,
                      record->speedInfluence, record->colour[0], record->colour[1], record->colour[2],
                      record->colour[3], record->samplerPath, record->maskPath, 0.0f, record->brushType,
                      record->useOrientation);
    stroke->setStrokePointsInfo(record->points, first, end);
    stroke->setFirstSizeFixed(true);
}

bool Brush2DLayer::setStrokeIncrementally(const brush2d_stroke_st* records, int32_t count) {
    if (count > MAX_IMPORTED_RECORDS) {
        VQE_LOGE("Brush2DLayer: %d stroke records refused, at most %d are imported", count, MAX_IMPORTED_RECORDS);
        return false;
    }
    bool accepted = true;
    bool stop = false;
    for (int32_t i = 0; records && i < count && !stop; ++i) {
        const brush2d_stroke_st& record = records[i];
        Brush2DRecordHeader header;
        std::string why;
        if (!brush2dReadRecordHeader(record.points, record.count, header, why)) {
            VQE_LOGE("Brush2DLayer: stroke record %d refused: %s", i, why.c_str());
            accepted = false;
            break;
        }
        const int32_t runs = static_cast<int32_t>(header.starts.size());
        for (int32_t r = 0; r < runs; ++r) {
            const int32_t first = header.starts[r];
            const int32_t end = r + 1 < runs ? header.starts[r + 1] : record.count;
            if (first == end) {
                stop = true;
                break;
            }
            auto stroke = std::make_unique<Brush2DStroke>(true);
            stroke->setRecordHeaderLength(static_cast<int32_t>(header.length));
            brush2d_stroke_Convert2_Brush2DStroke(&record, stroke.get(), first, end);
            m_history.push_back(std::move(stroke));
        }
    }
    m_historyChange = 1;
    m_activeChange = 3;
    m_canvas->reaccumulateAllStrokes();
    return accepted;
}

void Brush2DLayer::initSetStrokes() {
    finishActiveStroke();
    m_history.clear();
    m_redo.clear();
}

void Brush2DLayer::clearUndos(int32_t count) {
    m_redo.clear();
    m_redo.resize(static_cast<size_t>(count > 0 ? count : 0));
}

}  // namespace VQE
