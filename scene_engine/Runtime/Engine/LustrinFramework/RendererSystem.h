#pragma once
// The least of the render framework's systems that the scene needs: renderer
// systems prepare resources and draw; the render system runs last and
// carries the compatibility-scene flag.  Render targets, effect-node lists
// and command buffers are added by the render framework.

#include <vector>

#include "scene_engine/Runtime/Engine/LustrinFramework/System.h"

namespace LustrinEngine {

class Camera;
class Renderer;
class RenderTexture;

class RendererSystem : public System {
    LTG_DECLARE_RTTI(RendererSystem)
public:
    virtual void updateResource() {}
    virtual void onRender() {}
    // Collects the added components whose class derives from getRendererRtti.
    void onNotifyComponentAdded(Component* component) override;
    void onNotifyComponentRemoved(Component* component) override;
    void onUpdate(double) override {}
    // The renderer class this system collects; none for the base.
    virtual RTTI* getRendererRtti() const { return nullptr; }
    // Whether the renderer is drawn for the camera.
    virtual bool onPreCommit(Camera*, Renderer*) { return true; }
    const std::vector<Renderer*>& getRenderers() const { return m_renderers; }

protected:
    // Not owned: a renderer leaves the list when it is removed from the scene.
    std::vector<Renderer*> m_renderers;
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
