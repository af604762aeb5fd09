#include "effect/Features/Base/2DBase/StickerUtil/StickerRenderUtil.h"

#include <algorithm>
#include <vector>

#include "effect/Features/Base/EffectBlendShader.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureState.h"
#include "render_core/core/Vec3.h"
#include "render_core/core/VertexBuffer.h"
#include "render_core/core/VertexIndexSource.h"

namespace VQE {

VRC::SharePtr<VRC::Program> StickerRenderUtil::blendProgram(VRC::RenderEngine* engine, const std::string& prefix,
                                                            int mode) {
    VRC::ProgramManager* programs = engine ? engine->getProgramManager() : nullptr;
    if (!programs) return VRC::SharePtr<VRC::Program>();
    const std::string name = prefix + std::to_string(mode);
    VRC::SharePtr<VRC::Program> program = programs->getProgram(name);
    if (!program) {
        program = programs->createProgram(
            name, getVertexShaderWithMode(static_cast<EffectBlendMode>(mode), STRETCH_TYPE_PLAIN),
            getFragmentShaderWithMode(static_cast<EffectBlendMode>(mode)));
        if (program) programs->addProgram(program);
    }
    return program;
}

VRC::SharePtr<VRC::RenderState> StickerRenderUtil::partState(const VRC::SharePtr<VRC::Program>& program,
                                                             float alphaFactor, bool withBackground,
                                                             VRC::Texture* background, bool blend) {
    VRC::SharePtr<VRC::RenderState> state(new VRC::RenderState(""));
    state->m_program = program;
    state->addUniform(VRC::ShaderUniform::create("alphaFactor", std::max(0.f, alphaFactor)));
    state->addUniform(VRC::TextureState::create(nullptr, "inputImageTexture2"));
    if (withBackground) {
        state->addUniform(VRC::TextureState::create(background, "inputImageTexture1"));
        state->addUniform(VRC::ShaderUniform::create("bgResolution", VRC::Vec2(0.f, 0.f)));
    }
    if (blend)
        state->m_graphicsState.setBlendSeparate(VRC::BF_ONE, VRC::BF_ONE_MINUS_SRC_ALPHA, VRC::BF_ONE,
                                                VRC::BF_ONE_MINUS_SRC_ALPHA);
    return state;
}

void StickerRenderUtil::bindPart(VRC::RenderState& state, VRC::Texture* image, VRC::Texture* background, float width,
                                 float height) {
    if (VRC::TextureState* ts = state.getTextureState("inputImageTexture2")) ts->setTexture(image);
    if (!background) return;
    if (VRC::TextureState* ts = state.getTextureState("inputImageTexture1")) ts->setTexture(background);
    if (VRC::ShaderUniform* u = state.getShaderUniform("bgResolution")) u->setData(VRC::Vec2(width, height));
}

VRC::SharePtr<VRC::VertexIndexSource> StickerRenderUtil::quadMesh(VRC::RenderEngine* engine, const StickerQuad& quad) {
    VRC::VertexIndexSourceManager* manager = engine ? engine->getVertexIndexSourceManager() : nullptr;
    if (!manager) return VRC::SharePtr<VRC::VertexIndexSource>();
    const std::vector<VRC::Vec3> positions = {VRC::Vec3(quad[0].x, quad[0].y, 0.f), VRC::Vec3(quad[1].x, quad[1].y, 0.f),
                                              VRC::Vec3(quad[2].x, quad[2].y, 0.f), VRC::Vec3(quad[3].x, quad[3].y, 0.f)};
    static const std::vector<VRC::Vec2> uvs = {VRC::Vec2(0.f, 0.f), VRC::Vec2(1.f, 0.f), VRC::Vec2(0.f, 1.f),
                                               VRC::Vec2(1.f, 1.f)};
    VRC::SharePtr<VRC::VertexIndexSource> mesh = manager->createVertexIndexSource(positions, {}, uvs, {}, {});
    if (mesh) mesh->setBeginMode(VRC::BM_TRIANGLE_STRIP);
    return mesh;
}

StickerQuadMeshes::StickerQuadMeshes() = default;
StickerQuadMeshes::~StickerQuadMeshes() = default;

VRC::VertexIndexSource* StickerQuadMeshes::next(VRC::RenderEngine* engine, const StickerQuad& quad) {
    if (m_used < m_slots.size()) {
        Slot& slot = m_slots[m_used];
        const float positions[12] = {quad[0].x, quad[0].y, 0.f, quad[1].x, quad[1].y, 0.f,
                                     quad[2].x, quad[2].y, 0.f, quad[3].x, quad[3].y, 0.f};
        slot.positions->updateSubData(positions, 0, 4);
        ++m_used;
        return slot.mesh.get();
    }
    Slot slot;
    slot.mesh = StickerRenderUtil::quadMesh(engine, quad);
    if (!slot.mesh) return nullptr;
    VRC::AttributeBufferPair* pair = slot.mesh->getAttributeBufferPair("attPosition");
    if (!pair || !pair->m_buffer) return nullptr;
    slot.positions = pair->m_buffer.get();
    m_slots.push_back(slot);
    ++m_used;
    return m_slots.back().mesh.get();
}

}  // namespace VQE
