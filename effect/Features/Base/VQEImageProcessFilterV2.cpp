#include "effect/Features/Base/VQEImageProcessFilterV2.h"

#include "render_core/core/Command.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderPipeline.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/RenderTarget.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"
#include "render_core/core/TextureState.h"
#include "render_core/core/VertexIndexSource.h"

namespace VQE {

VQEImageProcessFilterV2::VQEImageProcessFilterV2() {
    m_className = "VQEImageProcessFilterV2";
    setTag("VQEImageProcessFilterV2");
}

void VQEImageProcessFilterV2::processNewFrame(VRC::CBundle& bundle, int32_t) {
    if (isSwitchedOn()) {
        if (!m_inputTexture) return;
        if (!checkRenderEnv(m_viewport, VRC::SharePtr<VRC::Texture>())) return;
        initialize();
        applyRenderPipeline();
        if (!draw(bundle)) renderNow();
    }
    notifyAllTarget(bundle);
}

namespace {

VRC::Texture* emptyTexture(VRC::RenderEngine* engine, int32_t width, int32_t height, const std::string& name) {
    if (!engine || !engine->getTextureManager() || width <= 0 || height <= 0) return nullptr;
    return engine->getTextureManager()->createTexture(name, VRC::TT_2D, static_cast<unsigned>(width),
                                                      static_cast<unsigned>(height), 0, VRC::PF_RGBA8, nullptr, false);
}

}  // namespace

VRC::Texture* VQEImageProcessFilterV2::createEmptyTexture(int32_t width, int32_t height, const std::string& name) {
    return emptyTexture(m_renderEngine, width, height, name);
}

VRC::RenderCommand* VQEImageProcessFilterV2::makePassCommand(VRC::RenderEngine* engine, const VRC::Viewport& viewport,
                                                             const std::string& name,
                                                             VRC::SharePtr<VRC::Texture>& target,
                                                             VRC::VertexIndexSource* source,
                                                             const std::string& vertexShader,
                                                             const std::string& fragmentShader, bool blend) {
    if (!engine || !engine->getProgramManager()) return nullptr;
    if (!target) target = emptyTexture(engine, static_cast<int32_t>(viewport.m_width),
                                       static_cast<int32_t>(viewport.m_height), name + "_texture");
    if (!target) return nullptr;
    VRC::SharePtr<VRC::RenderTarget> rt;
    if (blend) {
        rt = engine->createTextureTarget(name + "_dst", nullptr, true, VRC::Color(0.f, 0.f, 0.f, 0.f));
        if (auto* tt = dynamic_cast<VRC::TextureTarget*>(rt.get())) tt->setTexture(target.get());
        if (rt) rt->m_clearMask = 0;
    } else {
        rt = engine->createTextureTarget(name + "_dst", target.get(), true, VRC::Color(0.f, 0.f, 0.f, 0.f));
    }
    if (!rt) return nullptr;
    VRC::SharePtr<VRC::RenderPipelineSingleAtt> pipeline(new VRC::RenderPipelineSingleAtt(""));
    pipeline->m_colorTarget = rt;
    pipeline->m_viewport = viewport;
    VRC::SharePtr<VRC::Program> program = engine->getProgramManager()->getOrCreateProgram(
        VRC::ProgramManager::nameForSources(name + "_program", vertexShader, fragmentShader), vertexShader,
        fragmentShader);
    if (!program) return nullptr;
    VRC::SharePtr<VRC::RenderState> state(new VRC::RenderState(""));
    state->m_program = program;
    if (blend) {
        state->m_graphicsState.m_blend = true;
        state->m_graphicsState.m_srcBlend = VRC::BF_ONE;
        state->m_graphicsState.m_dstBlend = VRC::BF_ONE_MINUS_SRC_ALPHA;
    } else {
        state->m_graphicsState.m_blend = false;
    }
    return new VRC::RenderCommand(state.get(), source, pipeline.get());
}

VRC::RenderCommand* VQEImageProcessFilterV2::createRenderCmd(const VRC::Viewport& viewport, const std::string& name,
                                                             VRC::SharePtr<VRC::Texture>& target,
                                                             VRC::VertexIndexSource* source,
                                                             const std::string& vertexShader,
                                                             const std::string& fragmentShader) {
    return makePassCommand(m_renderEngine, viewport, name, target, source, vertexShader, fragmentShader, false);
}

VRC::RenderCommand* VQEImageProcessFilterV2::createRenderCmdWithBlend(
    const VRC::Viewport& viewport, const std::string& name, VRC::SharePtr<VRC::Texture>& target,
    VRC::VertexIndexSource* source, const std::string& vertexShader, const std::string& fragmentShader) {
    return makePassCommand(m_renderEngine, viewport, name, target, source, vertexShader, fragmentShader, true);
}

void VQEImageProcessFilterV2::addSampler(VRC::RenderCommand* command, const std::string& name,
                                         VRC::Texture* texture) {
    if (!command || !command->m_renderState) return;
    if (VRC::TextureState* ts = command->m_renderState->getTextureState(name)) {
        ts->setTexture(texture);
        return;
    }
    command->m_renderState->addUniform(VRC::TextureState::create(texture, name));
}

void VQEImageProcessFilterV2::addUniform(VRC::RenderCommand* command, const std::string& name, float value) {
    if (!command || !command->m_renderState) return;
    if (VRC::ShaderUniform* u = command->m_renderState->getShaderUniform(name)) {
        u->setData(value);
        return;
    }
    command->m_renderState->addUniform(VRC::ShaderUniform::create(name, value));
}

}  // namespace VQE
