#include "second_engine/Foundation3DModule/Module/PostEffects/PostEffect.h"

#include <algorithm>
#include <cstdint>

#include "foundation/log/VQELog.h"
#include "render_core/core/Color.h"
#include "render_core/core/Command.h"
#include "render_core/core/Material.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/RenderPipeline.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/RenderTarget.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/TextureManager.h"
#include "render_core/core/TextureState.h"
#include "render_core/core/ToString.h"
#include "second_engine/AssetModule/Config/Material/PassConfig.h"
#include "second_engine/Pass.h"
#include "second_engine/QuorRegistry.h"
#include "second_engine/RenderContext.h"
#include "second_engine/RenderData.h"
#include "second_engine/UniformAutoBinding.h"

namespace QuorEngine {

const std::vector<VRC::Vec3> vertexList = {
    {-1.0f, -1.0f, 0.0f}, {1.0f, -1.0f, 0.0f}, {-1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}};
const std::vector<VRC::Vec2> uvList = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
const std::vector<unsigned short> indexList = {0, 1, 2, 1, 3, 2};
const char* const LATEST_EFFECT_TEXTURE = "u_latestEffectTexture";

VRC::RenderObject* makeQuad() { return VRC::RenderObject::create(vertexList, indexList, uvList, {}, {}); }

namespace {

const VRC::Color kTransparent(0.0f, 0.0f, 0.0f, 0.0f);

const char* kBlitVertex =
    "attribute vec3 attPosition;\n"
    "attribute vec2 attUV;\n"
    "varying vec2 v_texCoord;\n"
    "void main() { v_texCoord = attUV; gl_Position = vec4(attPosition, 1.0); }\n";
const char* kBlitFragment =
    "precision mediump float;\n"
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D u_InputTexture;\n"
    "void main() { gl_FragColor = texture2D(u_InputTexture, v_texCoord); }\n";

}  // namespace

// ---------------------------------------------------------------- PostEffect

PostEffect::PostEffect() = default;
PostEffect::~PostEffect() = default;

VRC::Texture* PostEffect::process(const PostEffectContext& context, unsigned width, unsigned height) {
    if (!m_enabled) return context.input;
    VRC::RenderEngine* engine = context.renderEngine;
    // An empty size has no texture to draw into: the chain goes on with the input.
    if (width == 0 || height == 0 || !engine || !engine->getTextureManager()) return context.input;
    if (!m_renderTexture) {
        m_renderTexture = engine->getTextureManager()->createTexture("PostEffect::RenderTexture", VRC::TT_2D, width,
                                                                     height, 1, VRC::PF_RGBA8, nullptr, false, true);
        if (!m_renderTexture) {
            VQE_LOG(6, "PostEffect: no render texture of %u x %u", width, height);
            return context.input;
        }
    } else if (m_renderTexture->getWidth() != width || m_renderTexture->getHeight() != height) {
        m_renderTexture->initWithData(nullptr, VRC::PF_RGBA8, width, height, false, 0);
    }
    if (!m_renderPipeline) {
        m_renderPipeline = new VRC::RenderPipelineSingleAtt(std::string());
        const std::string name =
            VRC::ToString(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(this))) + "PostEffect::TextureTarget";
        m_renderPipeline->m_colorTarget = engine->createTextureTarget(name, m_renderTexture.get(), true, kTransparent);
    }
    m_renderPipeline->m_viewport = VRC::Viewport(0, 0, width, height);
    if (!m_initialized) {
        onInit(context);
        m_initialized = true;
    }
    if (m_latestEffectTexture) m_latestEffectTexture->setTexture(context.input);
    onProcess(context);
    return m_renderTexture.get();
}

void PostEffect::onInit(const PostEffectContext& context) {
    if (!m_quad) m_quad = makeQuad();
    if (!m_renderState) {
        m_renderState = new VRC::RenderState(std::string());
        m_latestEffectTexture = VRC::TextureState::create(context.input, LATEST_EFFECT_TEXTURE);
        m_renderState->addUniform(m_latestEffectTexture.get());
    }
}

void PostEffect::pushDraw(VRC::RenderEngine* engine) {
    if (!engine || !m_renderState || !m_renderState->m_program || !m_quad || !m_renderPipeline) return;
    VRC::RenderCommand command(m_renderState.get(), m_quad.get(), m_renderPipeline.get());
    engine->pushCommand(&command, VRC::RenderCommandQueue::RT_OPAQUE);
}

template <class T>
void PostEffect::setValue(const std::string& name, const T& value) {
    if (!m_renderState) return;
    if (auto* uniform = dynamic_cast<VRC::DataBuffer*>(m_renderState->getUniform(name))) uniform->setData(value);
}

void PostEffect::setParameter(const std::string& name, bool value) { setValue(name, value); }
void PostEffect::setParameter(const std::string& name, int value) { setValue(name, value); }
void PostEffect::setParameter(const std::string& name, float value) { setValue(name, value); }
void PostEffect::setParameter(const std::string& name, const VRC::Vec2& value) { setValue(name, value); }
void PostEffect::setParameter(const std::string& name, const VRC::Vec3& value) { setValue(name, value); }

// ------------------------------------------------------------ TmplPostEffect

TmplPostEffect::TmplPostEffect() = default;
TmplPostEffect::~TmplPostEffect() = default;

void TmplPostEffect::onInit(const PostEffectContext& context) {
    PostEffect::onInit(context);
    if (!m_renderState) return;
    if (!m_materialStore || m_materialStore->getMaterialNum() == 0) {
        VQE_LOG(3, "Use TmplPostEffect, But Material is NULL !!!");
        return;
    }
    VRC::Material* material = m_materialStore->getMaterial(0);
    VRC::Technique* technique = material ? material->getTechnique(0) : nullptr;
    auto* pass = technique ? dynamic_cast<Pass*>(technique->getRenderState(static_cast<size_t>(0))) : nullptr;
    if (!pass) return;
    // The pass's uniforms are shared with the effect; a name the effect
    // already has (its input sampler) is kept as the effect made it.
    auto add = [this](VRC::Uniform* uniform) {
        VRC::SharePtr<VRC::Uniform> keep(uniform);
        if (!uniform || m_renderState->getUniform(uniform->getName())) return;
        m_renderState->addUniform(uniform);
        if (auto* binding = dynamic_cast<UniformAutoBinding*>(uniform)) m_bindings.emplace_back(binding);
    };
    for (const auto& binding : pass->getAutoBindings()) add(binding.get());
    for (const auto& entry : pass->shaderUniforms()) add(entry.second.get());
    for (const auto& texture : pass->textureStates()) add(texture.get());
    m_renderState->m_program = pass->m_program;
    for (const auto& p : m_vec4Uniforms) add(VRC::ShaderUniform::create(p.first, p.second));
    for (const auto& p : m_vec3Uniforms) add(VRC::ShaderUniform::create(p.first, p.second));
    for (const auto& p : m_vec2Uniforms) add(VRC::ShaderUniform::create(p.first, p.second));
    for (const auto& p : m_floatUniforms) add(VRC::ShaderUniform::create(p.first, p.second));
    for (const auto& p : m_autoLinkUniforms)
        if (p.second) add(UniformAutoBinding::create(p.first, p.second->getAutoLinkType()));
}

void TmplPostEffect::onProcess(const PostEffectContext& context) {
    // Auto-bound uniforms take what an effect knows of its draw: its own
    // render size (there is no camera or model behind a full-screen pass).
    RenderContext frame;
    frame.renderEngine = context.renderEngine;
    frame.pipeline = m_renderPipeline.get();
    RenderData data;
    data.context = &frame;
    for (const auto& binding : m_bindings) binding->bind(data);
    pushDraw(context.renderEngine);
}

// --------------------------------------------------------- PostEffectHandler

void PostEffectHandler::addPostEffect(PostEffect* effect) {
    if (effect) m_postEffects.emplace_back(effect);
}

bool PostEffectHandler::removePostEffectBy(const VRC::Name& name) {
    for (auto it = m_postEffects.begin(); it != m_postEffects.end(); ++it) {
        if ((*it)->getName() == name) {
            m_postEffects.erase(it);
            return true;
        }
    }
    return false;
}

Component* PostEffectHandler::clone() {
    auto* copy = QuorRegistry::create<PostEffectHandler>();
    if (!copy) return nullptr;
    copy->setName(getName());
    for (const auto& effect : m_postEffects) copy->addPostEffect(effect->clone());
    return copy;
}

// ---------------------------------------------------------- PostEffectSystem

PostEffectSystem::PostEffectSystem() {
    m_offscreenPipeline = new VRC::RenderPipelineSingleAtt(std::string());
    m_quad = makeQuad();
}

PostEffectSystem::~PostEffectSystem() = default;

void PostEffectSystem::setEnableMSAA(bool enabled) { m_offscreenPipeline->m_multisample = enabled; }

void PostEffectSystem::onNotifyComponentAdded(Component* component) {
    if (component && component->getClassType() == PostEffectHandler::classTypeStatic())
        m_handlers.push_back(static_cast<PostEffectHandler*>(component));
}

void PostEffectSystem::onNotifyComponentRemoved(Component* component) {
    auto it = std::find(m_handlers.begin(), m_handlers.end(), component);
    if (it != m_handlers.end()) m_handlers.erase(it);
}

void PostEffectSystem::onUpdate(unsigned int, double) {}

bool PostEffectSystem::active() const {
    return !m_handlers.empty() && !m_handlers.front()->getPostEffects().empty();
}

void PostEffectSystem::onBeforeRender(unsigned int, const RenderContext& context) {
    m_redirected = false;
    VRC::RenderEngine* engine = context.renderEngine;
    if (!active() || !engine || !context.pipeline || !engine->getTextureManager()) return;
    const unsigned width = context.pipeline->m_viewport.m_width;
    const unsigned height = context.pipeline->m_viewport.m_height;
    if (width == 0 || height == 0) return;
    VRC::TargetSetting setting;
    setting.width = width;
    setting.height = height;
    setting.reserved = 1;
    setting.colorFormat = VRC::PF_RGBA8;
    setting.depthFormat = VRC::DEPTH_16;
    if (m_offscreenTexture) {
        // A throwaway target whose only work is the clear it queues.
        VRC::SharePtr<VRC::RenderTarget> clear(engine->createTextureTarget("", m_offscreenTexture.get(), true,
                                                                           kTransparent));
    } else {
        m_offscreenTexture = engine->getTextureManager()->fetchTextureFromPool("", VRC::TT_2D, width, height, 0, true,
                                                                               VRC::PF_RGBA8, false);
        if (!m_offscreenTexture) return;
        m_offscreenPipeline->m_colorTarget = engine->createTextureTarget(
            "PostEffectSystem::TextureTarget", m_offscreenTexture.get(), true, kTransparent);
        m_offscreenPipeline->m_depthStencilTarget =
            engine->createDepthStencilTarget("PostEffectSystem::DepthStencilTarget", setting);
        // Colour and depth: a new depth buffer holds no defined depth yet.
        VRC::BufferClearCommand clear(3, m_offscreenPipeline.get());
        engine->pushCommand(&clear, VRC::RenderCommandQueue::RT_OPAQUE);
    }
    if (m_offscreenTexture->getWidth() != width || m_offscreenTexture->getHeight() != height) {
        m_offscreenTexture->initWithData(nullptr, VRC::PF_RGBA8, width, height, false, 0);
        m_offscreenPipeline->m_depthStencilTarget =
            engine->createDepthStencilTarget("PostEffectSystem::DepthStencilTarget", setting);
        m_offscreenPipeline->m_colorTarget = engine->createTextureTarget(
            "PostEffectSystem::TextureTarget", m_offscreenTexture.get(), true, kTransparent);
        VRC::BufferClearCommand clear(2, m_offscreenPipeline.get());
        engine->pushCommand(&clear, VRC::RenderCommandQueue::RT_OPAQUE);
    }
    m_offscreenTexture->addOccupy();
    m_offscreenPipeline->m_viewport = VRC::Viewport(0, 0, width, height);
    m_savedPipeline = context.pipeline;
    // The render library's context is the layer's own, handed to every render
    // system in turn: the systems after this one draw into the off-screen texture.
    const_cast<RenderContext&>(context).pipeline = m_offscreenPipeline.get();
    m_redirected = true;
}

void PostEffectSystem::onRender(unsigned int, const RenderContext& context) {
    // Once redirected, the layer's picture is in the off-screen texture and
    // must reach the view, even when the handlers emptied since.
    if (!m_redirected) return;
    VRC::RenderEngine* engine = context.renderEngine;
    PostEffectContext chain;
    chain.renderEngine = engine;
    chain.input = m_offscreenTexture.get();
    const unsigned width = m_savedPipeline->m_viewport.m_width;
    const unsigned height = m_savedPipeline->m_viewport.m_height;
    for (PostEffectHandler* handler : m_handlers) {
        // By index: an effect list may change while the chain runs.
        for (size_t i = 0; i < handler->getPostEffects().size(); ++i) {
            VRC::SharePtr<PostEffect> effect = handler->getPostEffects()[i];
            if (effect) chain.input = effect->process(chain, width, height);
        }
    }
    if (!m_blitState) {
        m_blitState = new VRC::RenderState(std::string());
        m_blitState->m_graphicsState.m_blend = false;
        m_blitState->m_graphicsState.m_depthTest = false;
        m_blitState->m_graphicsState.m_depthWrite = false;
        m_blitState->m_program =
            engine->getProgramManager()->getOrCreateProgram("PostEffectSystem::Program", kBlitVertex, kBlitFragment);
        m_blitState->addUniform(VRC::TextureState::create(chain.input, "u_InputTexture"));
    }
    if (VRC::TextureState* input = m_blitState->getTextureState("u_InputTexture")) input->setTexture(chain.input);
    VRC::RenderCommand command(m_blitState.get(), m_quad.get(), m_savedPipeline.get());
    engine->pushCommand(&command, VRC::RenderCommandQueue::RT_OPAQUE);
    m_offscreenTexture->reduceOccupy();
}

void PostEffectSystem::onAfterRender(unsigned int, const RenderContext& context) {
    if (!m_redirected) return;
    m_redirected = false;
    VRC::BufferClearCommand clear(3, m_offscreenPipeline.get());
    context.renderEngine->pushCommand(&clear, VRC::RenderCommandQueue::RT_OPAQUE);
    const_cast<RenderContext&>(context).pipeline = m_savedPipeline.get();
}

}  // namespace QuorEngine
