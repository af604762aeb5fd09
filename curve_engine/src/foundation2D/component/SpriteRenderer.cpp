#include "curve_engine/src/foundation2D/component/SpriteRenderer.h"

#include "curve_engine/src/animation/AnimTransform2D.h"
#include "curve_engine/src/foundation2D/Canvas.h"
#include "curve_engine/src/foundation2D/Entity2D.h"
#include "curve_engine/src/foundation2D/Pass2D.h"
#include "curve_engine/src/foundation2D/RectTransform.h"
#include "curve_engine/src/foundation2D/Transform2D.h"
#include "curve_engine/src/foundation2D/UniformAutoBinding2D.h"
#include "curve_engine/src/foundation2D/component/Sprite.h"
#include "curve_engine/src/foundation2D/component/SpritePrograms.h"
#include "render_core/core/Command.h"
#include "render_core/core/Material.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/TextureState.h"
#include "render_core/framework/geometry/MeshRectangle.h"
#include "render_core/framework/geometry/Rectangle.h"

namespace CurveEngine {

SpriteRenderer::SpriteRenderer() : m_sprite(new Sprite()) { m_sprite->setRenderer(this); }

SpriteRenderer::~SpriteRenderer() {
    if (m_sprite) m_sprite->setRenderer(nullptr);
}

void SpriteRenderer::setMaterial(VRC::Material* material) { m_material = material; }

VRC::Material* SpriteRenderer::createBaseMaterial() {
    auto* material = new VRC::Material();
    m_material = material;
    auto* technique = new VRC::Technique();
    auto* pass = new Pass2D();
    technique->addRenderState(pass);
    material->addTechnique(technique);
    auto* mvp = UniformAutoBinding2D::create("mvpMatrix", UniformAutoBinding2D::MODEL_VIEW_PROJECTION_MATRIX);
    pass->addUniform(mvp);
    pass->addUniformAutoBinding2D(mvp);
    pass->m_graphicsState.m_blend = true;
    // Colours are premultiplied by alpha.
    pass->m_graphicsState.setBlendSeparate(VRC::BF_ONE, VRC::BF_ONE_MINUS_SRC_ALPHA, VRC::BF_ONE,
                                           VRC::BF_ONE_MINUS_SRC_ALPHA);
    return material;
}

VRC::Material* SpriteRenderer::getDefaultSpriteMaterial() {
    if (m_material) return m_material.get();
    VRC::Material* material = createBaseMaterial();
    VRC::RenderState* pass = material->getTechnique(0)->getRenderState(0);
    pass->addUniform(VRC::ShaderUniform::create("diffuse", VRC::Vec4(1.0f, 1.0f, 1.0f, 1.0f)));
    pass->addUniform(VRC::ShaderUniform::create("alpha", 1.0f));
    pass->addUniform(VRC::TextureState::create(nullptr, "diffuseMap"));
    pass->addUniform(VRC::ShaderUniform::create("clampFrame", 1.0f));
    return material;
}

void SpriteRenderer::onUpdate(const FrameContext2D& context) {
    if (!m_sprite) return;
    RectTransform* rect = m_entity ? m_entity->getComponent<RectTransform>() : nullptr;
    if (!rect) {
        m_sprite->onUpdate(context.time);
        return;
    }
    if (m_sprite->getType() != 3) return;
    auto* geometry = static_cast<VRC::Rectangle*>(m_sprite->getMesh()->getGeometry());
    geometry->setRect(rect->updateAutoRect());
    if (geometry->isDirty()) m_sprite->getRenderObject();
}

int SpriteRenderer::getZOrder() const {
    return (m_entity ? m_entity->getInheriteOrderInLayer() : 0) + m_orderOffset;
}

float SpriteRenderer::getAnimAlpha() const {
    float alpha = 1.0f;
    for (Transform2D* t = getTransform(); t; t = t->getParent())
        if (AnimTransform2D* overlay = t->getAnimTransform()) alpha *= overlay->m_alpha;
    return alpha;
}

Transform2D* SpriteRenderer::getExtraTransform() const {
    if (!m_extraTransform) m_extraTransform = new Transform2D();
    return m_extraTransform.get();
}

void SpriteRenderer::setAtlasFrame(unsigned short frame) {
    if (m_sprite) m_sprite->setAtlasFrame(frame);
}

void SpriteRenderer::onRender(const RenderContext2D& context) {
    if (!m_material || !m_sprite || !m_entity || !context.renderEngine) return;
    RectTransform* rect = m_entity->getComponent<RectTransform>();
    VRC::Mat4 model = rect ? rect->getWorldMatrix() : m_entity->getTransform()->getWorldMatrix();
    model = model * getExtraTransform()->getLocalMatrix();
    VRC::Technique* technique = m_material->getTechnique(0);
    VRC::RenderState* state = technique ? technique->getRenderState(0) : nullptr;
    if (!state) return;
    VRC::Texture* texture = m_sprite->getTexture();
    if (m_sprite->isGeometryChanged()) {
        if (texture && texture->getFrameCount() > 0) {
            state->m_program = getSpriteProgram(context.renderEngine, SpriteProgram::ATLAS);
            if (!state->getUniform("atlasFrame"))
                state->addUniform(VRC::ShaderUniform::create("atlasFrame", VRC::Vec4(0.0f, 0.0f, 1.0f, 1.0f)));
        } else if (texture) {
            state->m_program = getSpriteProgram(context.renderEngine, SpriteProgram::DEFAULT);
        } else {
            state->m_program = getSpriteProgram(context.renderEngine, SpriteProgram::NO_TEXTURE);
            if (!state->getUniform("diffuse"))
                state->addUniform(VRC::ShaderUniform::create("diffuse", VRC::Vec4(1.0f, 0.0f, 0.0f, 1.0f)));
        }
        m_sprite->clearGeometryChanged();
    }
    if (VRC::TextureState* map = state->getTextureState("diffuseMap")) map->setTexture(texture);
    if (VRC::ShaderUniform* mvp = state->getShaderUniform("mvpMatrix")) {
        auto* canvas = m_entity->getComponent<Canvas>();
        if (canvas && canvas->getRenderMode() == SCREEN_SPACE_OVERLAY) {
            mvp->setData(model);
        } else if (auto* pass = dynamic_cast<Pass2D*>(state)) {
            pass->updateAutoBindingUniform(RenderData2D{context, model});
        }
    }
    if (VRC::ShaderUniform* alpha = state->getShaderUniform("alpha")) alpha->setData(m_alpha * getAnimAlpha());
    VRC::RenderCommand command(state, m_sprite->getRenderObject(), context.pipeline);
    context.renderEngine->pushCommand(&command, VRC::RenderCommandQueue::RT_OPAQUE);
}

}  // namespace CurveEngine
