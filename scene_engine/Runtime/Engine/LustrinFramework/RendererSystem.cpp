#include "scene_engine/Runtime/Engine/LustrinFramework/RendererSystem.h"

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

}  // namespace LustrinEngine
