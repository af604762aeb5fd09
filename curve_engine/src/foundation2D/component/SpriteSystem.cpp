#include "curve_engine/src/foundation2D/component/SpriteSystem.h"

#include "curve_engine/src/foundation2D/Entity2D.h"
#include "curve_engine/src/foundation2D/Scene2D.h"
#include "curve_engine/src/foundation2D/component/BoundingBox2D.h"
#include "curve_engine/src/foundation2D/component/Point2DSprite.h"
#include "curve_engine/src/foundation2D/component/RenderSystem2D.h"
#include "curve_engine/src/foundation2D/component/SpriteMeshRenderer.h"
#include "curve_engine/src/foundation2D/component/SpritePrograms.h"
#include "render_core/core/Material.h"

namespace CurveEngine {

namespace {

// Magnifiers are sprite renderers found by class name.
const VRC::Name& magnifierName() {
    static const VRC::Name name("Magnifier2D");
    return name;
}

}  // namespace

void SpriteSystem::onUpdate(unsigned, double time) {
    const FrameContext2D context{time, m_scene};
    for (const VRC::Name* name :
         {&SpriteRenderer::classTypeStatic(), &BoundingBox2D::classTypeStatic(), &magnifierName()}) {
        getActivedComponentList(*name, [&](Component2D* c) {
            if (auto* r = dynamic_cast<SpriteRenderer*>(c)) r->onUpdate(context);
        });
    }
}

void SpriteSystem::onRender(unsigned layer, const RenderContext2D& context) {
    RenderSystem2D* render = m_scene ? m_scene->getSystem<RenderSystem2D>() : nullptr;
    if (!render) return;
    const VRC::Name* lists[] = {&SpriteRenderer::classTypeStatic(), &SpriteMeshRenderer::classTypeStatic(),
                                &BoundingBox2D::classTypeStatic(), &magnifierName(),
                                &Point2DSprite::classTypeStatic()};
    for (const VRC::Name* name : lists) {
        const bool isBox = *name == BoundingBox2D::classTypeStatic();
        const bool isPoint = *name == Point2DSprite::classTypeStatic();
        getActivedComponentList(*name, [&](Component2D* c) {
            auto* r = dynamic_cast<SpriteRenderer*>(c);
            Entity2D* e = c->getAttachedEntity();
            if (!r || !e || !e->isInheriteVisible() || e->getInheriteLayer() != layer || !c->isEnabled()) return;
            if (!isBox) {
                VRC::Material* material = r->getDefaultSpriteMaterial();
                if (!material) return;
                if (isPoint) {
                    VRC::Technique* technique = material->getTechnique(0);
                    if (VRC::RenderState* state = technique ? technique->getRenderState(0) : nullptr)
                        state->m_program = getSpriteProgram(context.renderEngine, SpriteProgram::PURE_COLOR);
                }
            }
            render->addCommand(layer, r, r->getZOrder());
        });
    }
}

}  // namespace CurveEngine
