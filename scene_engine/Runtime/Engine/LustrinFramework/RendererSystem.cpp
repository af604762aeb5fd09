#include "scene_engine/Runtime/Engine/LustrinFramework/RendererSystem.h"

#include <algorithm>

#include "graphics_device/RenderLib/GraphicDevice/GraphicDevice.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Renderer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/RenderTexture.h"

namespace LustrinEngine {

// The base of the renderer systems has no pool of its own: its instances come from the heap.
class RendererSystemRTTI : public RTTIType<RendererSystem, System, RendererSystemRTTI> {
public:
    RendererSystemRTTI() : RTTIType(Name("RendererSystem"), Name("LustrinEngine::RendererSystem")) {
        m_kind = RTTI_KIND_CLASS;
    }
    Variant createInstance() override { return createPooledInstance<RendererSystem>(this); }
};
LTG_IMPLEMENT_RTTI(RendererSystem, RendererSystemRTTI, "RendererSystem")
LTG_CLASS_RTTI(RenderSystem, System, "RenderSystem", "LustrinEngine::RenderSystem")

bool RendererSystem::hasRenderer(const Renderer* renderer) const {
    return std::find(m_renderers.begin(), m_renderers.end(), renderer) != m_renderers.end();
}

void RendererSystem::onNotifyComponentAdded(Component* component) {
    RTTI* wanted = getRendererRtti();
    if (!component || !wanted || !component->getRTTI() || !component->getRTTI()->isDerivedFrom(wanted)) return;
    Renderer* r = static_cast<Renderer*>(component);
    if (hasRenderer(r)) return;
    m_renderers.push_back(r);
    m_held.emplace_back(r);
}

void RendererSystem::onNotifyComponentRemoved(Component* component) {
    auto it = std::find(m_renderers.begin(), m_renderers.end(), static_cast<Renderer*>(component));
    if (it == m_renderers.end()) return;
    m_held.erase(m_held.begin() + (it - m_renderers.begin()));
    m_renderers.erase(it);
}

void RenderSystem::_makeCurrentRT(RenderTexture* texture) {
    if (texture == m_currentRT) return;
    Quorer* q = Quorer::current();
    RendererDevice* device = q ? q->getRendererDevice() : nullptr;
    if (device && m_currentRT) device->endRender(nullptr);
    m_currentRT = texture;
    if (device && texture) device->beginRender(texture->getFboHandle(), nullptr, nullptr);
}

void RenderSystem::CommitCommandBuffer(Object* buffer) {
    if (buffer) m_commandBuffers.emplace_back(buffer);
}

std::vector<SharePtr<Object>> RenderSystem::takeCommandBuffers() {
    std::vector<SharePtr<Object>> out;
    out.swap(m_commandBuffers);
    return out;
}

}  // namespace LustrinEngine
