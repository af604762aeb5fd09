#pragma once
// Effect nodes turn one entity tree of a scene into one stage of the effect
// chain.  A node sits on the tree's root entity, reads one default input and
// writes one or more outputs; EffectNodeSystem puts the enabled nodes in
// render order every frame, binds the first node's input to the host's input
// texture and the last node's main output to the host's output texture, and
// hands the chain to the render system, which links the stages in between.
//
// Design rules:
// - The chain is sorted stably: nodes equal in both order keys keep the
//   order in which they were added, so equal stages never swap between frames.
// - Chain building only clears a node's valid mark; subclasses set it again.
// - A chain node without a default input is marked invalid and bound to
//   nothing (one log line per node and run of misses).
// Frame thread only.

#include <vector>

#include "foundation/Thread/SharePtr.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceEnums.h"
#include "scene_engine/Runtime/Engine/Foundation/Vector.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Component.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/System.h"

namespace LustrinEngine {

class RenderSystem;
class RenderTexture;
class EffectNode;

using EffectNodeList = std::vector<EffectNode*>;

class EffectNode : public Component {
    LTG_DECLARE_RTTI(EffectNode)
public:
    EffectNode() = default;

    // Called by the render system just before it renders the node's cameras.
    virtual void update() {}
    // Called by chain building for every node of the new chain, with the
    // node's own index in it.
    virtual void onRebuildChain(EffectNodeList& chain, int index) {
        (void)chain;
        (void)index;
    }
    // Whether the node may keep an EXTERNAL output while another node follows it.
    virtual bool keepsExternalOutput() const { return false; }

    void setValid(bool valid) { m_valid = valid; }
    // The valid mark, and enabled in the hierarchy.
    bool getValid() const { return m_valid && isInheritedEnabled(); }

    int getRenderOrder() const { return m_renderOrder; }
    void setRenderOrder(int order) { m_renderOrder = order; }
    int getMinorOrder() const { return m_minorOrder; }
    void setMinorOrder(int order) { m_minorOrder = order; }
    // Unset (0) reads take the current instance's renderer type and keep it.
    RendererType getRendererType();
    void setRendererType(RendererType type) { m_rendererType = type; }
    // The same as integers, the form scripts and files use.
    int getRendererTypeValue() { return int(getRendererType()); }
    void setRendererTypeValue(int type) { m_rendererType = RendererType(type); }
    RenderTexture* getDefaultInput() const { return m_defaultInput.get(); }
    void setDefaultInput(RenderTexture* texture);
    Vector getInputTextures() const { return m_inputTextures; }
    void setInputTextures(const Vector& list) { m_inputTextures = list; }
    Vector getOutputTextures() const { return m_outputTextures; }
    void setOutputTextures(const Vector& list) { m_outputTextures = list; }

protected:
    ~EffectNode() override;

private:
    friend class EffectNodeRTTI;
    friend class EffectNodeSystem;
    int m_renderOrder = 0;
    int m_minorOrder = 0;
    bool m_valid = true;
    RendererType m_rendererType = RendererType::Null;
    SharePtr<RenderTexture> m_defaultInput;
    Vector m_inputTextures;
    Vector m_outputTextures;
    // Set once the missing default input was logged, cleared when one is given.
    bool m_loggedNoInput = false;
};

class EffectNodeSystem : public System {
    LTG_DECLARE_RTTI(EffectNodeSystem)
public:
    EffectNodeSystem() = default;

    void onNotifyComponentAdded(Component* component) override;
    void onNotifyComponentRemoved(Component* component) override;
    void onStart() override {}
    void onUpdate(double dt) override;

    // Builds this frame's chain and hands it to the render system.
    void rebuildChain();
    RenderSystem* _getRenderSystem();

    // Every node of the scene, enabled or not, in the order they were added.
    const EffectNodeList& getNodes() const { return m_nodes; }
    bool isDirty() const { return m_dirty; }

private:
    bool m_dirty = true;
    EffectNodeList m_nodes;
    RenderSystem* m_renderSystem = nullptr;
};

}  // namespace LustrinEngine
