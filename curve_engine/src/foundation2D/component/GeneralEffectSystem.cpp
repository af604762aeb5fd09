#include "curve_engine/src/foundation2D/component/GeneralEffectSystem.h"

#include <vector>

#include "curve_engine/src/foundation2D/Entity2D.h"
#include "curve_engine/src/foundation2D/Scene2D.h"
#include "curve_engine/src/foundation2D/component/GeneralEffectRenderer.h"
#include "curve_engine/src/foundation2D/component/RenderSystem2D.h"

namespace CurveEngine {

void GeneralEffectSystem::onUpdate(unsigned, double time) {
    if (!m_scene) return;
    const FrameContext2D context{time, m_scene};
    const std::vector<VRC::SharePtr<Entity2D>> entities = m_scene->getEntities();
    for (const auto& e : entities)
        if (auto* r = e->getComponent<GeneralEffectRenderer>()) r->onUpdate(context);
}

void GeneralEffectSystem::onRender(unsigned layer, const RenderContext2D&) {
    RenderSystem2D* render = m_scene ? m_scene->getSystem<RenderSystem2D>() : nullptr;
    if (!render) return;
    const std::vector<VRC::SharePtr<Entity2D>> entities = m_scene->getEntities();
    for (const auto& entity : entities) {
        GeneralEffectRenderer* r = entity->getComponent<GeneralEffectRenderer>();
        if (!r || !r->isEnabled() || entity->getInheriteLayer() != layer || !entity->isInheriteVisible()) continue;
        render->addCommand(layer, r, r->getZOrder());
    }
}

}  // namespace CurveEngine
