#pragma once
// One brush canvas driven by touches: each gesture paints a stroke into the
// filter's layer, and the app clears, undoes, redoes, exports and imports
// strokes, changes their colour and asks whether they overlap a rectangle.
// Touch and manipulation notifications of the event bus reach it once
// InitEventSystem subscribed it.  The owner renders it every frame and uses
// its output texture.  Frame thread (checkTouchState from any thread; see
// mutex() for owners on other threads).

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "effect/Features/Brush2D/model/Brush2DParameters.h"
#include "effect/effect_framework/event/IEventProducer.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Viewport.h"

struct brush2d_stroke_st;
struct vqe_brush2d_redo_undo_st;
struct vqe_touchs_t;
struct vqe_manipulate_data_st;

namespace VRC {
class RenderEngine;
class Texture;
}  // namespace VRC

namespace VQE {

class Brush2DLayer;
class Brush2DStroke;

class Brush2DFilter : public VQS::IEventProducer {
public:
    // Touch kind and manipulation kinds the filter reacts to.
    static constexpr int32_t TOUCH_ENDED = 2;
    static constexpr int32_t MANIPULATE_DOWN = 0;
    static constexpr int32_t MANIPULATE_UP = 2;
    static constexpr int32_t MANIPULATE_PAN = 4;
    static constexpr int32_t MANIPULATE_LONG_PRESS = 7;

    Brush2DFilter(int32_t outputMode, bool fitMultiScale, bool recordStrokes, bool selfIntersection);
    ~Brush2DFilter() override;

    void InitEventSystem(VQS::VqeEventSystem* eventSystem) override;
    virtual bool handleManipulateEvent(const VQS::NtfEvent<vqe_manipulate_data_st>* event);
    virtual bool handleTouchEvent(const VQS::NtfEvent<vqe_touchs_t>* event);
    virtual bool render();
    // The canvas output; an empty layer (or a canvas that has not drawn yet)
    // gives one cached 1x1 transparent texture.
    virtual VRC::Texture* getOutputTexture();
    // The "stroke" texture, null for an empty layer.
    virtual VRC::Texture* getLastStrokeTexture();

    void attachRenderEngine(VRC::RenderEngine* engine);
    void setViewport(const VRC::Viewport& viewport);
    const VRC::Viewport& getViewport() const { return m_viewport; }
    void setParameters(const Brush2DParametersSt& params) { m_params = params; }
    const Brush2DParametersSt& getParameters() const { return m_params; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool getEnabled() const { return m_enabled; }

    void createStrokeOnLayer();
    // A touch position (0..1) appended to the active stroke, if any.
    void appendPointOnLastStroke(const VRC::Vec2& touch);
    bool clearAllStrokes();
    bool undoLastStroke();
    bool redoNextStroke();
    // The last touch kind; a touch end (2) is reported once.
    int32_t checkTouchState();
    bool getRedoUndoParas(vqe_brush2d_redo_undo_st* record);
    bool setRedoUndoParas(const vqe_brush2d_redo_undo_st* record, bool append);
    // Recolours every stroke (r, g, b, a).
    bool setParamsAlpha(const float* rgba);
    // Whether a stroke has a sample inside (x0, y0, x1, y1), all in 0..1.
    bool getOverlapped(const float* rect, bool& overlapped) const;
    int32_t getAllStrokeCount() const;

    // Writes a stroke into a public record: parameters, sample count and a
    // malloc'ed sample text (the text already in the record is freed).
    static void Brush2DStroke_Convert2_brush2d_stroke(const Brush2DStroke* stroke, brush2d_stroke_st* record);

    Brush2DLayer* getLayer() const { return m_layer.get(); }
    // Held by the event handlers; an owner that calls the filter from
    // another thread than the frame thread holds it around its calls and
    // around render().
    std::recursive_mutex& mutex() { return m_mutex; }
    // The touch point as the stroke receives it (normalised device coordinates).
    VRC::Vec2 touchToStroke(const VRC::Vec2& touch);

private:
    bool disabled(const char* operation) const;
    void finishAfterGesture() { m_finishPending = (m_outputMode == 0); }

    // x' = a x + b, y' = c y + d: the touch-to-canvas map.
    float m_touchToNdc[4] = {2.0f, -1.0f, 2.0f, -1.0f};
    bool m_enabled = false;
    bool m_fitMultiScale;
    bool m_selfIntersection;
    int32_t m_outputMode;
    bool m_finishPending = false;
    Brush2DParametersSt m_params;
    VRC::RenderEngine* m_renderEngine = nullptr;
    VRC::Viewport m_viewport;
    std::unique_ptr<Brush2DLayer> m_layer;
    std::atomic<int32_t> m_lastTouchKind{-1};
    bool m_recordStrokes;
    VRC::SharePtr<VRC::Texture> m_emptyTexture;
    std::recursive_mutex m_mutex;
};

}  // namespace VQE
