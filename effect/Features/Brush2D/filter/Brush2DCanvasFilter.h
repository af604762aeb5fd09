#pragma once
// The chain filter of a "Brush2D" feature: runs one brush canvas
// (Brush2DFilter, compositing, strokes recorded for undo and redo, enabled)
// and lays its output over the frame by the brush's coverage.  Touches and
// manipulations of the feature's event bus paint into it.

#include <memory>

#include "effect/Features/Base/VQEImageProcessFilter.h"

namespace VQE {

class Brush2DFilter;

class Brush2DCanvasFilter : public VQEImageProcessFilter {
public:
    static constexpr const char* TYPE_NAME = "Brush2D";

    Brush2DCanvasFilter();
    ~Brush2DCanvasFilter() override;

    void InitEventSystem(VQS::VqeEventSystem* eventSystem) override;
    bool prepareDraw(VRC::CBundle& bundle) override;
    Brush2DFilter* getBrush() const { return m_brush.get(); }

private:
    std::unique_ptr<Brush2DFilter> m_brush;
};

}  // namespace VQE
