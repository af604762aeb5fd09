#pragma once
// Helpers that build sprite entities.  The process-wide render engine is
// recorded by every Viewer2D; the helpers create their textures with it.

namespace VRC {
class RenderEngine;
}

namespace CurveEngine {

class SpriteManager {
public:
    static void setRenderEngine(VRC::RenderEngine* engine) { m_renderEngine = engine; }
    static VRC::RenderEngine* getRenderEngine() { return m_renderEngine; }

    static inline VRC::RenderEngine* m_renderEngine = nullptr;
};

}  // namespace CurveEngine
