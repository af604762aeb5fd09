#pragma once
// The least of the render framework's systems that the scene needs: renderer
// systems prepare resources and draw; the render system runs last and
// carries the compatibility-scene flag.  Render targets, effect-node lists
// and command buffers are added by the render framework.

#include "scene_engine/Runtime/Engine/LustrinFramework/System.h"

namespace LustrinEngine {

class RenderTexture;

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

    // The render texture drawn into now.  Making another one current ends
    // the open render pass on the device and begins one on its framebuffer.
    RenderTexture* _getCurrentRT() const { return m_currentRT; }
    void _makeCurrentRT(RenderTexture* texture);

private:
    bool m_compatScene = false;
    RenderTexture* m_currentRT = nullptr;
};

}  // namespace LustrinEngine
