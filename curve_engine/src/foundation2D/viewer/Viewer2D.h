#pragma once
// One render output of the curve engine: a render engine, an output size and
// views.  Every frame it drives each view's drawing systems layer by layer;
// it draws nothing itself and does not flush the render engine.

#include <string>
#include <vector>

#include "render_core/core/Name.h"
#include "render_core/core/Resource.h"
#include "render_core/core/SharePtr.h"

namespace VRC {
class RenderEngine;
}

namespace CurveEngine {

class View2D;

class Viewer2D : public VRC::Resource {
public:
    Viewer2D(const VRC::Name& name, VRC::RenderEngine* engine, unsigned width, unsigned height);
    ~Viewer2D() override;

    // Takes ownership; false when the view is already listed.
    bool addView(View2D* view);
    // Null when the index is not below the count.
    View2D* getView(unsigned index) const;
    // Removes and destroys the view at the index; nothing past the end.
    void removeViews(unsigned index);
    size_t getViewCount() const { return m_views.size(); }
    VRC::RenderEngine* getRenderEngine() const { return m_renderEngine; }
    unsigned getWidth() const { return m_width; }
    unsigned getHeight() const { return m_height; }

    void onRender();

    // Hosts handle touches themselves.
    void onClickEvent(float, float) {}
    void onPanEvent(float, float, float) {}
    void onScaleEvent(float, float, float) {}
    void onRotationEvent(float, float) {}

private:
    std::vector<VRC::SharePtr<View2D>> m_views;
    unsigned m_width;
    unsigned m_height;
    VRC::RenderEngine* m_renderEngine;
};

}  // namespace CurveEngine
