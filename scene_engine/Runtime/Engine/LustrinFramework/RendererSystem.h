#pragma once
// The least of the render framework's systems that the scene needs: renderer
// systems prepare resources and draw; the render system runs last and
// carries the compatibility-scene flag.  Render targets, effect-node lists
// and command buffers are added by the render framework.

#include "scene_engine/Runtime/Engine/LustrinFramework/System.h"

namespace LustrinEngine {

class RendererSystem : public System {
    LTG_DECLARE_RTTI(RendererSystem)
public:
    virtual void updateResource() {}
    virtual void onRender() {}
    void onNotifyComponentAdded(Component*) override {}
    void onNotifyComponentRemoved(Component*) override {}
    void onUpdate(double) override {}
};

class RenderSystem : public System {
    LTG_DECLARE_RTTI(RenderSystem)
public:
    virtual void onRender() {}
    void onNotifyComponentAdded(Component*) override {}
    void onNotifyComponentRemoved(Component*) override {}
    void onUpdate(double) override {}
    bool isCompatScene() const { return m_compatScene; }
    void setCompatScene(bool on) { m_compatScene = on; }

private:
    bool m_compatScene = false;
};

}  // namespace LustrinEngine
