#pragma once
// The strokes of one brush canvas: the stroke being drawn, the finished
// history (oldest first) and the redo stack (top is the next to redo), with
// the canvas that draws them.  Undo moves the newest stroke onto the redo
// stack, a new stroke empties it.  Strokes are also imported from the
// public records.  Frame thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct brush2d_stroke_st;

namespace VQE {

class Brush2DStroke;
class CanvasRenderer;

class Brush2DLayer {
public:
    static constexpr int32_t MAX_IMPORTED_RECORDS = 500;

    explicit Brush2DLayer(int32_t renderType);
    ~Brush2DLayer();
    Brush2DLayer(const Brush2DLayer&) = delete;
    Brush2DLayer& operator=(const Brush2DLayer&) = delete;

    // A stroke becomes the active one (the previous is finished); null redoes.
    void push(std::unique_ptr<Brush2DStroke> stroke);
    void pop();
    void clear();
    void finish();
    void setStrokes(std::vector<std::unique_ptr<Brush2DStroke>> strokes);
    void setName(const std::string& name) { m_name = name; }
    const std::string& getName() const { return m_name; }

    Brush2DStroke* getTopStroke() const;
    Brush2DStroke* getActiveStroke() const { return m_activeStroke.get(); }
    const std::vector<std::unique_ptr<Brush2DStroke>>& getAccumulatedStrokes() const { return m_history; }
    Brush2DStroke* getStrokeByID(int32_t index) const;
    int32_t getHistorysCount() const { return static_cast<int32_t>(m_history.size()); }
    Brush2DStroke* getUndoByID(int32_t index) const;
    int32_t getUndosCount() const { return static_cast<int32_t>(m_redo.size()); }
    bool isEmpty() const { return m_history.empty() && !m_activeStroke; }
    void setActiveRGBA(float r, float g, float b, float a);
    void setHistoryStrokesRGBA(float r, float g, float b, float a);
    int32_t getStrokesCount() const;
    bool doBrushesOverlap(const float* rect) const;

    // The samples of increment `increment` of `stroke` added to `target`.
    static bool getSubStroke(Brush2DStroke* stroke, int32_t increment, Brush2DStroke* target);
    static void brush2d_stroke_Convert2_Brush2DStroke(const brush2d_stroke_st* record, Brush2DStroke* stroke,
                                                      int32_t first, int32_t end);
    // Imports records as history strokes, one per run.  More than 500 records
    // change nothing; a malformed record is refused whole and ends the
    // import (what came before stays); both answer false.
    bool setStrokeIncrementally(const brush2d_stroke_st* records, int32_t count);
    void initSetStrokes();
    void clearUndos(int32_t count);

    CanvasRenderer* getCanvas() const { return m_canvas.get(); }
    int32_t getHistoryChange() const { return m_historyChange; }
    int32_t getActiveChange() const { return m_activeChange; }

private:
    void finishActiveStroke();

    std::string m_name;
    std::unique_ptr<Brush2DStroke> m_activeStroke;
    std::vector<std::unique_ptr<Brush2DStroke>> m_history;
    std::vector<std::unique_ptr<Brush2DStroke>> m_redo;
    std::unique_ptr<CanvasRenderer> m_canvas;
    int32_t m_historyChange = 0;
    int32_t m_activeChange = 0;
};

}  // namespace VQE
