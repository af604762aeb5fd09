#pragma once
// The curve engine's top object: a host owns one, gives it viewers and calls
// it once per frame.  It updates every viewed scene once, then lets every
// viewer render.  It has no thread or loop of its own.

#include <vector>

#include "render_core/core/Referenced.h"
#include "render_core/core/SharePtr.h"

namespace CurveEngine {

class Viewer2D;

class CurveInstance : public VRC::Referenced {
public:
    CurveInstance();
    ~CurveInstance() override;
    // Takes ownership; no duplicate check.
    void addViewer(Viewer2D* viewer);
    void removeViewers();
    const std::vector<VRC::SharePtr<Viewer2D>>& getViewers() const { return m_viewers; }
    void onUpdateFrame(double dt);
    void onSeekFrame(double time);

private:
    template <class Step>
    void frame(Step step);

    std::vector<VRC::SharePtr<Viewer2D>> m_viewers;
};

}  // namespace CurveEngine
