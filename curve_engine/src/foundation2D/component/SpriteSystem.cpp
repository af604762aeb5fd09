#include "curve_engine/src/foundation2D/component/SpriteSystem.h"

#include "curve_engine/src/foundation2D/Entity2D.h"
#include "curve_engine/src/foundation2D/Scene2D.h"
#include "curve_engine/src/foundation2D/component/BoundingBox2D.h"
#include "curve_engine/src/foundation2D/component/Magnifier2D.h"
#include "curve_engine/src/foundation2D/component/Point2DSprite.h"
#include "curve_engine/src/foundation2D/component/RenderSystem2D.h"
#include "curve_engine/src/foundation2D/component/SpriteMeshRenderer.h"
#include "curve_engine/src/foundation2D/component/SpritePrograms.h"
#include "render_core/core/Material.h"

namespace CurveEngine {

void SpriteSystem::onUpdate(unsigned, double time) {
    if (!m_scene) return;
    const FrameContext2D context{time, m_scene};
    // One copy of the entity list serves the three walks; it keeps every
    // entity alive while its components run.
    const std::vector<VRC::SharePtr<Entity2D>> entities = m_scene->getEntities();
    for (const VRC::Name* name :
         {&SpriteRenderer::classTypeStatic(), &BoundingBox2D::classTypeStatic(), &Magnifier2D::classTypeStatic()}) {
        for (const auto& e : entities)
            if (auto* r = dynamic_cast<SpriteRenderer*>(e->getComponent(*name))) r->onUpdate(context);
    }
}

void SpriteSystem::onRender(unsigned layer, const RenderContext2D& context) {
    RenderSystem2D* render = m_scene ? m_scene->getSystem<RenderSystem2D>() : nullptr;
    if (!render) return;
    const VRC::Name* lists[] = {&SpriteRenderer::classTypeStatic(), &SpriteMeshRenderer::classTypeStatic(),
                                &BoundingBox2D::classTypeStatic(), &Magnifier2D::classTypeStatic(),
                                &Point2DSprite::classTypeStatic()};
    const std::vector<VRC::SharePtr<Entity2D>> entities = m_scene->getEntities();
    for (const VRC::Name* name : lists) {
        const bool isBox = *name == BoundingBox2D::classTypeStatic();
        const bool isPoint = *name == Point2DSprite::classTypeStatic();
        for (const auto& entity : entities) {
            Component2D* c = entity->getComponent(*name);
            auto* r = dynamic_cast<SpriteRenderer*>(c);
            Entity2D* e = c ? c->getAttachedEntity() : nullptr;
            if (!r || !e || !c->isEnabled() || e->getInheriteLayer() != layer || !e->isInheriteVisible()) continue;
            if (!isBox) {
                VRC::Material* material = r->getDefaultSpriteMaterial();
                if (!material) continue;
                if (isPoint) {
                    VRC::Technique* technique = material->getTechnique(0);
                    if (VRC::RenderState* state = technique ? technique->getRenderState(0) : nullptr)
                        state->m_program = getSpriteProgram(context.renderEngine, SpriteProgram::PURE_COLOR);
                }
            }
            render->addCommand(layer, r, r->getZOrder());
        }
    }
}

}  // namespace CurveEngine
