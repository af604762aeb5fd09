#pragma once
// Renders one viewer per frame: for each view with an enabled camera, sets the
// pipeline's viewport from the camera's area and runs every render system's
// three render phases per layer, clearing depth before each layer.

namespace VRC {
class RenderEngine;
}

namespace QuorEngine {

class Viewer;

class RenderLib {
public:
    void onFlush(double deltaTime, Viewer* viewer);
    void setRenderEngine(VRC::RenderEngine* engine) { m_renderEngine = engine; }
    VRC::RenderEngine* getRenderEngine() const { return m_renderEngine; }
    double getTotalTime() const { return m_totalTime; }

    double m_totalTime = 0.0;
    VRC::RenderEngine* m_renderEngine = nullptr;  // not owned

private:
    bool m_warnedNoEngine = false;
};

}  // namespace QuorEngine
