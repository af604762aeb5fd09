#include "scene_engine/Runtime/Engine/LustrinFramework/EffectNode.h"

#include <algorithm>

#include "foundation/log/LELogSystem.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/DeviceTextureManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/RendererSystem.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Scene.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/RenderTexture.h"

namespace LustrinEngine {

LTG_CLASS_RTTI(EffectNode, Component, "EffectNode", "LustrinEngine::EffectNode",
               Property::bind("defaultInput", &EffectNode::getDefaultInput, &EffectNode::setDefaultInput, 7);
               Property::bind("inputTextures", &EffectNode::getInputTextures, &EffectNode::setInputTextures, 7);
               Property::bind("outputTextures", &EffectNode::getOutputTextures, &EffectNode::setOutputTextures, 7);
               Property::bind("renderOrder", &EffectNode::getRenderOrder, &EffectNode::setRenderOrder, 7);
               Property::bind("minorOrder", &EffectNode::getMinorOrder, &EffectNode::setMinorOrder, 7);
               Property::bind("rendererType", &EffectNode::getRendererTypeValue, &EffectNode::setRendererTypeValue,
                              7);)
LTG_CLASS_RTTI(EffectNodeSystem, System, "EffectNodeSystem", "LustrinEngine::EffectNodeSystem", )

// ---- EffectNode

EffectNode::~EffectNode() = default;

RendererType EffectNode::getRendererType() {
    if (m_rendererType == RendererType::Null) {
        Quorer* q = Quorer::instance();
        if (q) m_rendererType = q->getRendererType();
    }
    return m_rendererType;
}

void EffectNode::setDefaultInput(RenderTexture* texture) {
    m_defaultInput = texture;
    if (texture) m_loggedNoInput = false;
}

// ---- EffectNodeSystem

namespace {

EffectNode* asNode(Component* c) {
    return c && c->isInstanceOfRTTI(EffectNode::getRTTIStatic()) ? static_cast<EffectNode*>(c) : nullptr;
}

RenderTexture* asRenderTexture(const Variant& v) {
    Object* o = v.getObject();
    return o && o->isInstanceOfRTTI(RenderTexture::getRTTIStatic()) ? static_cast<RenderTexture*>(o) : nullptr;
}

void flagRenderTextures(const Vector& list) {
    for (int i = 0; i < list.size(); ++i)
        if (RenderTexture* rt = asRenderTexture(list[i])) rt->setYFlipTag(true);
}

}  // namespace

void EffectNodeSystem::onNotifyComponentAdded(Component* component) {
    EffectNode* node = asNode(component);
    if (!node) return;
    m_dirty = true;
    m_nodes.push_back(node);
}

void EffectNodeSystem::onNotifyComponentRemoved(Component* component) {
    EffectNode* node = asNode(component);
    if (!node) return;
    m_dirty = true;
    m_nodes.erase(std::remove(m_nodes.begin(), m_nodes.end(), node), m_nodes.end());
    // The render system's copy must not outlive the node until the next rebuild.
    if (RenderSystem* render = _getRenderSystem()) {
        EffectNodeList chain = render->getEffectNodeList();
        chain.erase(std::remove(chain.begin(), chain.end(), node), chain.end());
        render->setEffectNodeList(chain);
    }
}

void EffectNodeSystem::onUpdate(double) { rebuildChain(); }

RenderSystem* EffectNodeSystem::_getRenderSystem() {
    if (!m_renderSystem && getScene()) m_renderSystem = getScene()->getSystem<RenderSystem>();
    return m_renderSystem;
}

void EffectNodeSystem::rebuildChain() {
    EffectNodeList chain;
    for (EffectNode* node : m_nodes)
        if (node->isInheritedEnabled()) chain.push_back(node);
    // Stable: equal stages keep their add order, so they never swap between frames.
    std::stable_sort(chain.begin(), chain.end(), [](const EffectNode* a, const EffectNode* b) {
        if (a->m_renderOrder != b->m_renderOrder) return a->m_renderOrder < b->m_renderOrder;
        return a->m_minorOrder < b->m_minorOrder;
    });

    Quorer* q = chain.empty() ? nullptr : Quorer::instance();
    DeviceTextureManager* named = q ? q->getDeviceTextureManager() : nullptr;
    const int n = int(chain.size());
    for (int i = 0; i < n; ++i) {
        EffectNode* node = chain[size_t(i)];
        RenderTexture* input = node->m_defaultInput.get();
        if (input) input->setBuiltInTextureType(LTGBuiltInTextureType::EXTERNAL);
        flagRenderTextures(node->m_inputTextures);
        flagRenderTextures(node->m_outputTextures);
        node->onRebuildChain(chain, i);
        // The node may have changed its lists in the hook.
        input = node->m_defaultInput.get();
        const DeviceTexture hostIn = named ? named->getTexture("#WY_IN") : DeviceTexture();
        const DeviceTexture hostOut = named ? named->getTexture("#WY_OUT") : DeviceTexture();
        RenderTexture* out = node->m_outputTextures.size() > 0 ? asRenderTexture(node->m_outputTextures[0]) : nullptr;
        if (!out) {
            node->setValid(false);
            continue;
        }
        // A stage that reads nothing cannot be bound; it stays out of the host's textures.
        if (!input) {
            if (!node->m_loggedNoInput) {
                LE_LOGT(LE_LOG_ERROR, "LE_EFFECT_TAG", "effect node %lld has no default input",
                        static_cast<long long>(node->getInstanceId()));
                node->m_loggedNoInput = true;
            }
            node->setValid(false);
            continue;
        }
        if (i == 0) input->setHandle(hostIn);
        if (i == n - 1) {
            out->setBuiltInTextureType(LTGBuiltInTextureType::EXTERNAL);
            out->setHandle(hostOut);
        } else if (!node->keepsExternalOutput() && out->getBuiltInTextureType() == LTGBuiltInTextureType::EXTERNAL) {
            // The former last stage goes back to a target of its own now that another follows it.
            out->markColorRecreate();
            out->setBuiltInTextureType(LTGBuiltInTextureType::NORAML);
        }
    }
    if (RenderSystem* render = _getRenderSystem()) render->setEffectNodeList(chain);
}

}  // namespace LustrinEngine
