#include "curve_engine/src/foundation2D/component/SpriteMeshRenderer.h"

#include "curve_engine/src/foundation2D/Entity2D.h"
#include "curve_engine/src/foundation2D/Pass2D.h"
#include "curve_engine/src/foundation2D/Transform2D.h"
#include "curve_engine/src/foundation2D/component/Sprite.h"
#include "curve_engine/src/foundation2D/component/SpritePrograms.h"
#include "render_core/core/Command.h"
#include "render_core/core/Material.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/ShaderUniform.h"

namespace CurveEngine {

VRC::Material* SpriteMeshRenderer::getDefaultSpriteMaterial() {
    if (m_material) return m_material.get();
    VRC::Material* material = createBaseMaterial();
    material->getTechnique(0)->getRenderState(0)->addUniform(
        VRC::ShaderUniform::create("uMeshColor", VRC::Vec4(0.5f, 0.5f, 0.5f, 1.0f)));
    return material;
}

void SpriteMeshRenderer::onRender(const RenderContext2D& context) {
    if (!m_material || !m_sprite || !m_entity || !context.renderEngine) return;
    const VRC::Mat4 model = m_entity->getTransform()->getWorldMatrix();
    m_sprite->onUpdate(0.0);
    VRC::Technique* technique = m_material->getTechnique(0);
    VRC::RenderState* state = technique ? technique->getRenderState(0) : nullptr;
    if (!state) return;
    if (auto* pass = dynamic_cast<Pass2D*>(state)) pass->updateAutoBindingUniform(RenderData2D{context, model});
    state->m_program = getSpriteProgram(context.renderEngine, SpriteProgram::MESH);
    VRC::RenderCommand command(state, m_sprite->getRenderObject(), context.pipeline);
    context.renderEngine->pushCommand(&command, VRC::RenderCommandQueue::RT_OPAQUE);
}

}  // namespace CurveEngine
