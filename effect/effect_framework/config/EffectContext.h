#pragma once
// Non-owning links from an effect instance to its render engine and action
// manager; a getter answers null until its pointer is attached.

namespace VRC {
class RenderEngine;
}

namespace VQE {

class ActionManager;

class EffectContext {
public:
    void attachRenderEngine(VRC::RenderEngine* engine) { m_renderEngine = engine; }
    void attachActionManager(ActionManager* manager) { m_actionManager = manager; }
    VRC::RenderEngine* getRenderEngine() const { return m_renderEngine; }
    ActionManager* getActionManager() const { return m_actionManager; }

private:
    VRC::RenderEngine* m_renderEngine = nullptr;
    ActionManager* m_actionManager = nullptr;
};

}  // namespace VQE
