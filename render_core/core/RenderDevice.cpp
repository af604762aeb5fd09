#include "render_core/core/RenderDevice.h"

#include <algorithm>

#include "foundation/log/VQELog.h"
#include "platform/gl/GLContext.h"
#include "render_core/core/GraphicsConfiguration.h"
#include "render_core/core/RenderEngine.h"

namespace VRC {

RenderDevice::RenderDevice(RenderEngine* engine) : m_engine(engine) {
    m_framebufferCache.max_load_factor(1.0f);
    int units = 8;
    if (engine && engine->getConfiguration() && engine->getConfiguration()->m_maxTextureUnits > 0)
        units = engine->getConfiguration()->m_maxTextureUnits;
    m_unitTextureIds.assign(static_cast<size_t>(units), -1);
}

RenderDevice::~RenderDevice() = default;

int RenderDevice::getVersion() {
    platform::GLContext* ctx = platform::GLContext::current();
    if (!ctx) return 0;
    return ctx->api() == platform::GLApi::ES3 ? 300 : 200;
}

void RenderDevice::prepare() {
    m_currentTarget = nullptr;
    m_clearedTextureIds.clear();
    m_clearedRenderBufferIds.clear();
    m_windowCleared = false;
    m_currentFramebufferId = 0;
    m_viewport = Viewport();
    m_graphicsState.reset();
    getGLState(m_graphicsState);
    // Only blend enable, depth test/write and culling are read back: the groups
    // with unread fields are unknown until first applied.
    m_blendKnown = false;
    m_depthKnown = false;
    m_cullKnown = true;
    m_stencilKnown = false;
    m_activeTextureUnit = -1;
    m_currentProgramId = -1;
    std::fill(m_unitTextureIds.begin(), m_unitTextureIds.end(), -1);
}

void RenderDevice::excuteRenderCommand(RenderCommand* command) {
    if (!command || !command->m_renderState) return;
    if (command->m_pipeline) {
        if (!applyRenderPipeline(command->m_pipeline.get())) return;
        applyClear();
    }
    VertexIndexSource* source = command->m_vertexIndexSource.get();
    if (command->m_renderObject && m_engine && m_engine->getVertexIndexSourceManager()) {
        command->m_renderObject->updateHWBuffer(m_engine->getVertexIndexSourceManager());
        source = command->m_renderObject->getVertexIndexSource().get();
    }
    RenderState* state = command->m_renderState.get();
    // A program whose shaders do not build draws nothing: without this the
    // draw would run with whatever program was bound before.  The target is
    // still bound and cleared above, so the pass's later commands land where
    // they should.
    if (!applyRenderState(state, command->m_dynamicUniforms)) return;
    applyVertexIndexSource(source, state->m_program.get());
    if (source) source->resume();
}

void RenderDevice::excuteBlitCommand(BlitCommand* command) {
    if (!command || command->m_blitType != BLIT_BUFFER_CLEAR) return;
    auto* clearCommand = static_cast<BufferClearCommand*>(command);
    if (clearCommand->m_clearMask == 2) {
        clear(2);
        return;
    }
    if (!applyRenderPipeline(clearCommand->m_pipeline.get())) return;
    if (m_currentTarget) {
        m_clearColor = m_currentTarget->m_clearColor;
        m_clearDepth = m_currentTarget->m_clearDepth;
        m_clearStencil = m_currentTarget->m_clearStencil;
    } else {
        VQE_LOG(6, "m_currentTarget is nullptr");
    }
    applyClearData(m_clearColor, m_clearDepth, m_clearStencil);
    clear(clearCommand->m_clearMask);
}

SharePtr<FrameBuffer> RenderDevice::getFbo(const Viewport& viewport, bool multisample) {
    for (auto it = m_framebufferCache.begin(); it != m_framebufferCache.end();) {
        if (!it->second) {
            it = m_framebufferCache.erase(it);
            continue;
        }
        if (it->second->m_viewport == viewport &&
            it->second->getEnableMultisample() == multisample)
            return it->second;
        ++it;
    }
    SharePtr<FrameBuffer> fb = newFrameBuffer(multisample);
    fb->m_viewport = viewport;
    m_framebufferCache[fb->getId()] = fb;
    return fb;
}

bool RenderDevice::bindPass(RenderPipeline* pipeline, const RenderPass& pass,
                            RenderTarget* first) {
    if (first == m_currentTarget && first != nullptr && !pipeline->isDirty()) return true;
    if (m_currentFramebuffer) m_currentFramebuffer->resolveMultisampleIfNeeded();
    SharePtr<FrameBuffer> fb;
    if (pipeline->m_multisample) {
        // A multisample buffer holds one target's samples across the frame, so
        // each colour target keeps its own frame buffer; sharing one would carry
        // another target's samples into this one at the next resolve.
        SharePtr<FrameBuffer> orphan;
        for (auto& entry : m_framebufferCache) {
            FrameBuffer* candidate = entry.second.get();
            if (!candidate || !candidate->getEnableMultisample() ||
                candidate->m_viewport != pipeline->m_viewport)
                continue;
            RenderTarget* held = candidate->getAttachedTarget(0);
            if (held == first) {
                fb = entry.second;
                break;
            }
            // A target only this frame buffer still holds is gone for everyone
            // else: its frame buffer can serve the new target.
            if (!orphan && (!held || held->getRefCount() == 1)) orphan = entry.second;
        }
        if (!fb) fb = orphan;
        if (!fb) {
            fb = newFrameBuffer(true);
            fb->m_viewport = pipeline->m_viewport;
            m_framebufferCache[fb->getId()] = fb;
        }
    } else {
        fb = getFbo(pipeline->m_viewport, false);
    }
    if (m_markFramebuffersDirty) fb->m_dirty = true;
    if (!fb->applyRenderPass(pass, m_currentFramebufferId)) return false;
    m_currentFramebufferId = fb->getId();
    m_currentFramebuffer = fb;
    pipeline->clearDirty();
    m_currentTarget = first;
    return true;
}

bool RenderDevice::applyRenderPipeline(RenderPipeline* pipeline) {
    if (!pipeline || pipeline->getType() == PIPELINE_NONE) return false;
    if (m_markFramebuffersDirty) {
        for (auto& entry : m_framebufferCache)
            if (entry.second) entry.second->m_dirty = true;
    }
    if (pipeline->m_viewport != m_viewport && pipeline->m_viewport.isValid()) {
        m_viewport = pipeline->m_viewport;
        applyViewport();
    }
    switch (pipeline->getType()) {
        case PIPELINE_WINDOW:
            if (m_currentTarget != m_windowTarget.get()) {
                if (m_currentFramebuffer) m_currentFramebuffer->resolveMultisampleIfNeeded();
                m_defaultFramebuffer->bind(0);
                m_currentFramebufferId = m_defaultFramebuffer->getId();
                m_currentTarget = m_windowTarget.get();
            }
            return true;
        case PIPELINE_SINGLE_ATTACHMENT: {
            auto* single = static_cast<RenderPipelineSingleAtt*>(pipeline);
            // One pass reused for every single-target draw: a new one per draw
            // would allocate its target list each time.  It is emptied after
            // binding so it holds no target alive.
            RenderPass& pass = m_singlePass;
            if (single->m_colorTarget) pass.m_colorTargets.push_back(single->m_colorTarget);
            pass.m_depthStencilTarget = single->m_depthStencilTarget;
            const bool bound = bindPass(pipeline, pass, single->m_colorTarget.get());
            pass.m_colorTargets.clear();
            pass.m_depthStencilTarget.reset();
            return bound;
        }
        case PIPELINE_MULTI_ATTACHMENT: {
            auto* multi = static_cast<RenderPipelineMultiAtt*>(pipeline);
            RenderTarget* first = nullptr;
            for (const auto& t : multi->m_renderPass.m_colorTargets) {
                if (t) {
                    first = t.get();
                    break;
                }
            }
            return bindPass(pipeline, multi->m_renderPass, first);
        }
        default: return true;
    }
}

void RenderDevice::applyClear() {
    RenderTarget* target = m_currentTarget;
    if (!target) {
        VQE_LOG(6, "RenderDevice::applyClear  m_currentTarget = nullptr");
        return;
    }
    if (target->getType() == TARGET_TEXTURE) {
        Texture* texture = static_cast<TextureTarget*>(target)->getTexture();
        const unsigned id = texture ? texture->getTextureId() : 0;
        if (std::find(m_clearedTextureIds.begin(), m_clearedTextureIds.end(), id) !=
            m_clearedTextureIds.end())
            return;
        m_clearedTextureIds.push_back(id);
    } else if (target->getType() == TARGET_RENDER_BUFFER) {
        if (target == m_windowTarget.get()) {
            if (m_windowCleared) return;
            m_windowCleared = true;
        } else {
            const unsigned id = static_cast<RenderBufferTarget*>(target)->getBuffer();
            if (std::find(m_clearedRenderBufferIds.begin(), m_clearedRenderBufferIds.end(), id) !=
                m_clearedRenderBufferIds.end())
                return;
            m_clearedRenderBufferIds.push_back(id);
        }
    } else {
        return;
    }
    m_clearColor = target->m_clearColor;
    m_clearDepth = target->m_clearDepth;
    m_clearStencil = target->m_clearStencil;
    m_clearMask = target->m_clearMask;
    if (m_clearMask == 0) return;
    applyClearData(m_clearColor, m_clearDepth, m_clearStencil);
    clear(m_clearMask);
}

bool RenderDevice::applyRenderState(
    RenderState* state, const std::map<std::string, SharePtr<Uniform>>& dynamicUniforms) {
    if (!state) return true;
    applyGLState(state->m_graphicsState);
    Program* program = state->m_program.get();
    if (!applyProgram(program)) return false;
    if (!program) return true;
    for (const auto& entry : state->shaderUniforms()) {
        ShaderUniform* uniform = entry.second.get();
        // A snapshot exists exactly when the uniform was dynamic at the push.
        if (!dynamicUniforms.empty()) {
            auto it = dynamicUniforms.find(entry.first);
            if (it != dynamicUniforms.end() && it->second->getType() != DT_TEXTURE)
                uniform = static_cast<ShaderUniform*>(it->second.get());
        }
        applyUniform(uniform, program);
    }
    int unit = 0;
    for (const auto& binding : state->textureStates()) {
        TextureState* use = binding.get();
        if (!dynamicUniforms.empty()) {
            auto it = dynamicUniforms.find(use->getName());
            if (it != dynamicUniforms.end() && it->second->getType() == DT_TEXTURE)
                use = static_cast<TextureState*>(it->second.get());
        }
        applyTextureState(use, program, unit++);
    }
    return true;
}

void RenderDevice::applyGLState(const GraphicsState& s) {
    GraphicsState& c = m_graphicsState;
    if (!m_blendKnown || !s.sameBlend(c)) {
        applyBlendState(s);
        c.m_blend = s.m_blend;
        c.m_srcBlend = s.m_srcBlend;
        c.m_dstBlend = s.m_dstBlend;
        c.m_separateAlpha = s.m_separateAlpha;
        c.m_srcAlphaBlend = s.m_srcAlphaBlend;
        c.m_dstAlphaBlend = s.m_dstAlphaBlend;
        c.m_blendEquation = s.m_blendEquation;
        c.m_alphaBlendEquation = s.m_alphaBlendEquation;
        c.m_separateEquation = s.m_separateEquation;
        m_blendKnown = true;
    }
    if (!m_depthKnown || !s.sameDepth(c)) {
        applyDepthState(s);
        c.m_depthTest = s.m_depthTest;
        c.m_depthWrite = s.m_depthWrite;
        c.m_depthFunc = s.m_depthFunc;
        m_depthKnown = true;
    }
    if (!m_cullKnown || !s.sameCull(c)) {
        applyCullState(s);
        c.m_faceMode = s.m_faceMode;
        m_cullKnown = true;
    }
    if (!m_stencilKnown || !s.sameStencil(c)) {
        applyStencilState(s);
        c.m_stencilTest = s.m_stencilTest;
        c.m_stencilWriteMask = s.m_stencilWriteMask;
        c.m_stencilOp = s.m_stencilOp;
        c.m_stencilFunc = s.m_stencilFunc;
        m_stencilKnown = true;
    }
}

bool RenderDevice::applyProgram(Program* program) {
    if (!program) return true;
    if (!program->prepare()) return false;
    const int id = static_cast<int>(program->getProgramId());
    if (id == m_currentProgramId) return true;
    program->doApply();
    m_currentProgramId = id;
    return true;
}

void RenderDevice::applyTextureState(TextureState* binding, Program* program, int unit) {
    if (!binding || !program || unit < 0) return;
    Texture* texture = binding->getTexture();
    const TextureType type = texture ? texture->getTextureType() : TT_2D;
    const unsigned id = texture ? texture->getTextureId() : 0;
    applyTextureSampler(unit, program->getUniformId(binding->getName()));
    if (m_activeTextureUnit != unit) {
        activeTexture(static_cast<unsigned>(unit));
        m_activeTextureUnit = unit;
    }
    applyTexture(type, id, unit);
    if (static_cast<size_t>(unit) < m_unitTextureIds.size())
        m_unitTextureIds[static_cast<size_t>(unit)] = static_cast<int>(id);
    if (!texture || id == 0) {
        binding->m_wrapChanged = false;
        binding->m_filterChanged = false;
        return;
    }
    // Modes belong to the GL texture object: compare with what that object
    // last received, so a recreated texture or one shared by two bindings
    // always ends up with the binding's modes.
    Texture::SamplerRecord& rec = texture->samplerRecord();
    if (rec.glName != id) rec = Texture::SamplerRecord{id, 0, 0, 0, 0, 0};
    if (binding->m_wrapChanged || rec.wrapS != binding->m_wrapS ||
        rec.wrapT != binding->m_wrapT || rec.wrapR != binding->m_wrapR) {
        applyTextureWrapping(type, binding->m_wrapS, binding->m_wrapT, binding->m_wrapR);
        rec.wrapS = binding->m_wrapS;
        rec.wrapT = binding->m_wrapT;
        rec.wrapR = binding->m_wrapR;
        binding->m_wrapChanged = false;
    }
    if (binding->m_filterChanged || rec.minFilter != binding->m_minFilter ||
        rec.magFilter != binding->m_magFilter) {
        applyTextureFilter(type, binding->m_minFilter, binding->m_magFilter, binding->m_mipFilter);
        rec.minFilter = binding->m_minFilter;
        rec.magFilter = binding->m_magFilter;
        binding->m_filterChanged = false;
    }
}

void RenderDevice::applyVertexIndexSource(VertexIndexSource* source, Program* program) {
    if (!source || !program || !source->apply(program)) return;
    const SharePtr<IndexBuffer>& indices = source->getIndexBuffer();
    if (indices) {
        drawElements(source->getBeginMode(), indices->getElementCount(), indices->getDataType(),
                     nullptr);
        return;
    }
    if (AttributeBufferPair* pos = source->getAttributeBufferPair("attPosition")) {
        const unsigned count = pos->m_buffer ? pos->m_buffer->getElementCount() : 0;
        drawArrays(source->getBeginMode(), 0, count);
    }
}

void RenderDevice::clearCurrentFbo(bool remove) {
    if (m_currentFramebuffer) {
        m_currentFramebuffer->resolveMultisampleIfNeeded();
        if (remove) m_framebufferCache.erase(m_currentFramebuffer->getId());
    }
    m_currentFramebuffer.reset();
    // The next pipeline must bind again: the frame buffer may be gone.
    m_currentTarget = nullptr;
}

void RenderDevice::clearFbo() {
    m_currentFramebuffer.reset();
    m_framebufferCache.clear();
}

void RenderDevice::clearFbo(unsigned id) {
    if (id == 0) return;
    m_framebufferCache.erase(id);
    if (m_currentFramebuffer && m_currentFramebuffer->getId() == id) m_currentFramebuffer.reset();
}

}  // namespace VRC
