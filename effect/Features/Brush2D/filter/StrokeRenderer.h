#pragma once
// Draws one stroke's newly uploaded samples as point sprites into the
// current colour target, without clearing it, with maximum blending so that
// overlapping soft dots keep the strongest coverage.  In self-intersection
// mode a live stroke that turns sharply starts a new run: the target is
// cleared before that increment and the caller moves what was drawn so far
// into the history.  Frame thread, GL context current.

#include <cstdint>

#include "render_core/core/SharePtr.h"

namespace VRC {
class RenderEngine;
class RenderState;
class Program;
}  // namespace VRC

namespace VQE {

class Brush2DStroke;
struct BrushRenderContext;

class StrokeRenderer {
public:
    // Below this angle (radians) between the stroke's last 200 samples a new run starts.
    static constexpr float RUN_ANGLE = 0.85f * 3.14159265358979f;
    static constexpr int32_t RUN_MIN_SAMPLES = 201;

    StrokeRenderer();
    virtual ~StrokeRenderer();

    void setStroke(Brush2DStroke* stroke) { m_stroke = stroke; }
    Brush2DStroke* getStroke() const { return m_stroke; }
    void setSelfIntersection(bool on) { m_selfIntersection = on; }
    // Returns whether the drawn increment started a new run.
    virtual bool render(const BrushRenderContext& context);
    virtual void initRenderState(VRC::RenderEngine* engine);

private:
    void updateUniforms(float width, float height);

    Brush2DStroke* m_stroke = nullptr;
    VRC::SharePtr<VRC::RenderState> m_renderState;
    VRC::SharePtr<VRC::Program> m_program;
    int32_t m_brushType = 0;
    bool m_selfIntersection = false;
};

}  // namespace VQE
