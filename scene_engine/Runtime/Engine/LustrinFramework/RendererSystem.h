#pragma once
// The least of the render framework's systems that the scene needs: renderer
// systems prepare resources and draw; the render system runs last and
// carries the compatibility-scene flag, the effect-node chain of the frame
// and the queue of command buffers committed for the next render.

#include <vector>

#include "foundation/Thread/SharePtr.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/System.h"

namespace LustrinEngine {

class Camera;
class Renderer;
class RenderTexture;
class EffectNode;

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
    bool hasRenderer(const Renderer* renderer) const;

protected:
    std::vector<Renderer*> m_renderers;
    // The same renderers held, so that a removal a disabled system missed
    // leaves no dangling entry.
    std::vector<SharePtr<Object>> m_held;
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

    // Replaces the chain with a copy of the list, walked in this order when
    // the scene renders.
    void setEffectNodeList(const std::vector<EffectNode*>& chain) { m_effectNodes = chain; }
    const std::vector<EffectNode*>& getEffectNodeList() const { return m_effectNodes; }
    // Queues a command buffer for the next render (held by reference until
    // the render takes it).
    void CommitCommandBuffer(Object* buffer);
    const std::vector<SharePtr<Object>>& getCommandBuffers() const { return m_commandBuffers; }
    // Hands the queue to the render and empties it.
    std::vector<SharePtr<Object>> takeCommandBuffers();

private:
    std::vector<EffectNode*> m_effectNodes;
    std::vector<SharePtr<Object>> m_commandBuffers;
    bool m_compatScene = false;
    RenderTexture* m_currentRT = nullptr;
};

}  // namespace LustrinEngine
