// Framebuffers with their multisample twins and the shared
// multisample texture cache, render passes and clears recorded into a
// sequence, frames and windows.

#include <string>

#include "graphics_device/RenderLib/GLES2/CommandBufferGLES2.h"
#include "graphics_device/RenderLib/GLES2/GLDevice.h"
#include "graphics_device/RenderLib/GLES2/RendererGLES2.h"
#include "graphics_device/RenderLib/GraphicDevice/internal/LgfxLog.h"
#include "graphics_device/RenderLib/RendererDevice/ThreadContext.h"
#include "platform/ui/View.h"

namespace LustrinEngine {

namespace {

int modeIndex(LTGMSAAMode mode) {
    const int i = static_cast<int>(mode);
    return (i >= 0 && i <= 2) ? i : 0;
}

std::string msaaLabel(const TextureBase* texture) {
    return "lgfx: msaa of texture " + std::to_string(texture->getId());
}

}  // namespace

// ---------------------------------------------------------------- multisample cache

bool RendererGLES2::MSAATextureCache::DeviceTextureRef::release(RendererGLES2* device) {
    if (--count > 0) return false;
    if (device && !texture.isNull()) device->destroyTexture(texture);
    texture = DeviceTexture();
    return true;
}

DeviceTexture RendererGLES2::MSAATextureCache::getMSAAOf(const TextureBase* texture, ImageType type,
                                                         LTGMSAAMode mode, const std::string& label,
                                                         RendererGLES2* device) {
    if (!texture) return DeviceTexture();
    auto& map = m_maps[modeIndex(mode)];
    auto it = map.find(texture);
    if (it != map.end()) {
        ++it->second.count;
        return it->second.texture;
    }
    if (!device) return DeviceTexture();
    tex_create_info info;
    info.type = type;
    info.format = texture->getPixelFormat();
    info.width = texture->getWidth();
    info.height = texture->getHeight();
    info.depth = texture->getDepth();
    info.mipLevels = 1;
    info.pitch = 0;
    info.samples = mode == LTGMSAAMode::MSAA_4X ? 4 : 16;
    info.wrapS = info.wrapT = info.wrapR = LTGWrapMode::CLAMP;
    info.magFilter = info.minFilter = LTGFilterMode::NEAREST;
    info.mipFilter = LTGFilterMipmapMode::NONE;
    info.minLod = -1000.0f;
    info.maxLod = 1000.0f;
    info.maxAnisotropy = 1;
    info.textureYFlip = info.rtYFlip = false;
    info.name = label;
    const DeviceTexture multisample = device->createTexture(&info);
    if (multisample.isNull()) return multisample;
    DeviceTextureRef& ref = map[texture];
    ref.count = 1;
    ref.texture = multisample;
    return multisample;
}

void RendererGLES2::MSAATextureCache::releaseMSAAOf(const TextureBase* texture, LTGMSAAMode mode,
                                                    RendererGLES2* device) {
    auto& map = m_maps[modeIndex(mode)];
    auto it = map.find(texture);
    if (it == map.end()) return;
    if (it->second.release(device)) map.erase(it);
}

size_t RendererGLES2::MSAATextureCache::size(LTGMSAAMode mode) const { return m_maps[modeIndex(mode)].size(); }

int RendererGLES2::MSAATextureCache::count(const TextureBase* texture, LTGMSAAMode mode) const {
    const auto& map = m_maps[modeIndex(mode)];
    auto it = map.find(texture);
    return it == map.end() ? 0 : it->second.count;
}

// ---------------------------------------------------------------- framebuffers

void RendererGLES2::bindAttachment(GLenum point, const AttachmentDesc* desc) {
    if (!desc || !desc->texture.texture) return;
    const TextureBase* texture = desc->texture.texture;
    const GLuint name = static_cast<GLuint>(texture->getId());
    switch (texture->getImageType()) {
        case ImageType::RenderBuffer:
        case ImageType::RenderBufferMultisample:
        case ImageType::RenderBufferAlias:
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, point, GL_RENDERBUFFER, name);
            break;
        case ImageType::Texture2D:
            glFramebufferTexture2D(GL_FRAMEBUFFER, point, GL_TEXTURE_2D, name, desc->level);
            break;
        case ImageType::TextureCube:
            glFramebufferTexture2D(GL_FRAMEBUFFER, point, GL_TEXTURE_CUBE_MAP_POSITIVE_X + desc->face, name,
                                   desc->level);
            break;
        default: break;
    }
}

handle_DeviceFramebuffer_t* RendererGLES2::createFramebuffer(const RenderTargetDesc* desc) {
    if (!desc) return nullptr;
    auto* framebuffer = new GL::Framebuffer();
    const int colorCount = desc->colors ? std::max(desc->colorCount, 0) : 0;
    requestSync([&] {
        glGenFramebuffers(1, &framebuffer->name);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer->name);
        for (int i = 0; i < colorCount; ++i) bindAttachment(GL_COLOR_ATTACHMENT0 + i, &desc->colors[i]);
        bindAttachment(GL_DEPTH_ATTACHMENT, desc->depth);
        bindAttachment(GL_STENCIL_ATTACHMENT, desc->stencil);
    });
    framebuffer->colors.resize(colorCount);
    GL::Framebuffer* twin = nullptr;
    const LTGMSAAMode mode = desc->msaa;
    if (mode != LTGMSAAMode::NONE) {
        twin = new GL::Framebuffer();
        twin->colors.resize(colorCount);
        twin->mode = mode;
        framebuffer->twin = twin;
        framebuffer->mode = mode;
    }
    auto takeSize = [&](const TextureBase* texture) {
        framebuffer->width = texture->getWidth();
        framebuffer->height = texture->getHeight();
        if (twin) {
            twin->width = framebuffer->width;
            twin->height = framebuffer->height;
        }
    };
    for (int i = 0; i < colorCount; ++i) {
        const TextureBase* texture = desc->colors[i].texture.texture;
        if (!texture) continue;
        framebuffer->colors[i] = desc->colors[i];
        takeSize(texture);
        if (twin)
            twin->colors[i].texture = m_colorMSAA.getMSAAOf(texture, ImageType::RenderBufferMultisample, mode,
                                                            msaaLabel(texture), this);
    }
    auto depthOrStencil = [&](const AttachmentDesc* source, AttachmentDesc& slot, AttachmentDesc* twinSlot) {
        if (!source) {
            slot = AttachmentDesc();
            return;
        }
        slot = *source;
        const TextureBase* texture = source->texture.texture;
        if (!texture) return;
        takeSize(texture);
        if (twinSlot)
            twinSlot->texture = m_depthStencilMSAA.getMSAAOf(texture, ImageType::RenderBufferMultisample, mode,
                                                             msaaLabel(texture), this);
    };
    depthOrStencil(desc->depth, framebuffer->depth, twin ? &twin->depth : nullptr);
    depthOrStencil(desc->stencil, framebuffer->stencil, twin ? &twin->stencil : nullptr);
    if (twin) {
        requestSync([&] {
            glGenFramebuffers(1, &twin->name);
            glBindFramebuffer(GL_FRAMEBUFFER, twin->name);
            for (int i = 0; i < colorCount; ++i) bindAttachment(GL_COLOR_ATTACHMENT0 + i, &twin->colors[i]);
            bindAttachment(GL_DEPTH_ATTACHMENT, &twin->depth);
            bindAttachment(GL_STENCIL_ATTACHMENT, &twin->stencil);
        });
    }
    m_framebuffers.insert(framebuffer);
    return GL::handleOf(framebuffer);
}

void RendererGLES2::destroyFramebuffer(handle_DeviceFramebuffer_t* handle) {
    GL::Framebuffer* framebuffer = GL::framebufferOf(handle);
    auto it = m_framebuffers.find(framebuffer);
    if (it == m_framebuffers.end()) return;
    m_framebuffers.erase(it);
    requestSync([this, framebuffer] { deleteFramebuffer(framebuffer); });
}

void RendererGLES2::deleteFramebuffer(GL::Framebuffer* framebuffer) {
    if (!framebuffer) return;
    glDeleteFramebuffers(1, &framebuffer->name);
    if (GL::Framebuffer* twin = framebuffer->twin) {
        glDeleteFramebuffers(1, &twin->name);
        for (size_t i = 0; i < twin->colors.size() && i < framebuffer->colors.size(); ++i)
            m_colorMSAA.releaseMSAAOf(framebuffer->colors[i].texture.texture, framebuffer->mode, this);
        if (framebuffer->depth.texture.texture)
            m_depthStencilMSAA.releaseMSAAOf(framebuffer->depth.texture.texture, framebuffer->mode, this);
        if (framebuffer->stencil.texture.texture)
            m_depthStencilMSAA.releaseMSAAOf(framebuffer->stencil.texture.texture, framebuffer->mode, this);
        delete twin;
    }
    delete framebuffer;
}

void RendererGLES2::attachColor(handle_DeviceFramebuffer_t* handle, DeviceTexture texture, LTGMSAAMode) {
    GL::Framebuffer* framebuffer = GL::framebufferOf(handle);
    if (!framebuffer || !texture.texture) return;
    if (framebuffer->colors.empty()) framebuffer->colors.resize(1);
    AttachmentDesc desc;
    desc.texture = texture;
    framebuffer->colors[0] = desc;
    framebuffer->width = texture.texture->getWidth();
    framebuffer->height = texture.texture->getHeight();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer->name);
    bindAttachment(GL_COLOR_ATTACHMENT0, &desc);
}

// ---------------------------------------------------------------- render passes

namespace {

void resetPassState(SequenceDynamicState& state, int width, int height) {
    PipelineViewport viewport;
    viewport.width = static_cast<float>(width);
    viewport.height = static_cast<float>(height);
    viewport.near = 0.0f;
    viewport.far = 1.0f;
    state.viewport = viewport;
    state.scissor = PipelineScissor{0.0f, 0.0f, 0.0f, 0.0f};  // no scissor test
    PipelineDepthStencil depthStencil;
    depthStencil.depthTestEnable = false;
    depthStencil.depthWriteEnable = true;
    depthStencil.depthCompareOp = LTGCompareOp::LESS;
    state.depthstencil = depthStencil;
    PipelineRasterization rasterization;
    rasterization.cullMode = LTGCullFace::NONE;
    state.rasterization = rasterization;
}

}  // namespace

void RendererGLES2::beginRender(handle_DeviceFramebuffer_t* handle, const framebuffer_clear_info* clear,
                                handle_DeviceSequence_t* sequenceHandle) {
    GL::Sequence* sequence = sequenceOrCurrent(sequenceHandle);
    if (!sequence) {
        LGFX_LOGE("RendererDevice: beginRender() called without a sequence.");
        return;
    }
    GL::Framebuffer* framebuffer = GL::framebufferOf(handle);
    if (!framebuffer) {
        if (GL::Window* window = GL::windowOf(getCurrentWindow())) framebuffer = window->framebuffer;
    }
    sequence->framebuffer = framebuffer;
    CommandBufferGLES2& commands = *sequence->commandBuffer;
    if (!framebuffer) {
        LGFX_LOGE("RendererDevice: beginRender() called with invalid DeviceFramebuffer.");
        commands.logger_glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return;
    }
    commands.logger_glBindFramebuffer(GL_FRAMEBUFFER,
                                      framebuffer->twin ? framebuffer->twin->name : framebuffer->name);
    resetPassState(sequence->dynamicState, framebuffer->width, framebuffer->height);
    if (clear) {
        clearFramebuffer(clear, GL::handleOf(sequence));
        return;
    }
    if (framebuffer->twin && !framebuffer->colors.empty() && framebuffer->colors[0].texture.texture) {
        // The multisample surface starts with the previous contents: colour
        // texture 0 drawn into the bound twin (the image draw does it).
        const DeviceTexture& color = framebuffer->colors[0].texture;
        image_draw_info info;
        info.texture = color;
        info.srcX = 0;
        info.srcY = 0;
        info.srcWidth = color.texture->getWidth();
        info.srcHeight = color.texture->getHeight();
        info.dstWidth = 0;  // the framebuffer's size
        info.dstHeight = 0;
        info.flip = FlipMode::None;
        info.rotate = RotateMode::None;
        info.filter = LTGFilterMode::NEAREST;
        drawImage(&info, GL::handleOf(sequence));
    }
}

void RendererGLES2::clearFramebuffer(const framebuffer_clear_info* info, handle_DeviceSequence_t* sequenceHandle) {
    GL::Sequence* sequence = sequenceOrCurrent(sequenceHandle);
    if (!sequence || !info) return;
    CommandBufferGLES2& commands = *sequence->commandBuffer;
    GLbitfield mask = 0;
    for (int i = 0; info->colors && i < info->colorCount; ++i) {
        const framebuffer_clear_value& c = info->colors[i];
        commands.logger_glClearColor(c.r, c.g, c.b, c.a);
        commands.logger_glColorMask(1, 1, 1, 1);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (info->depth) {
        commands.logger_glClearDepthf(info->depth->depth);
        commands.logger_glDepthMask(1);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (info->stencil) {
        commands.logger_glClearStencil(static_cast<int>(info->stencil->stencil));
        commands.logger_glStencilMaskSeparate(GL_FRONT, 0xFFFFFFFFu);
        commands.logger_glStencilMaskSeparate(GL_BACK, 0xFFFFFFFFu);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    if (mask) {
        commands.logger_glDisable(GL_SCISSOR_TEST);
        commands.logger_glClear(mask);
    }
}

void RendererGLES2::endRender(handle_DeviceSequence_t* sequenceHandle) {
    GL::Sequence* sequence = sequenceOrCurrent(sequenceHandle);
    if (!sequence) return;
    GL::Framebuffer* framebuffer = sequence->framebuffer;
    if (!(m_caps & kCapMultisampleAttachments) && framebuffer && framebuffer->twin) {
        CommandBufferGLES2& commands = *sequence->commandBuffer;
        commands.logger_glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer->twin->name);
        commands.logger_glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer->name);
        commands.logger_glDisable(GL_SCISSOR_TEST);
        commands.logger_glResolveMultisampleFramebufferAPPLE();
    }
    sequence->framebuffer = nullptr;
}

// ---------------------------------------------------------------- frames

void RendererGLES2::beginFrame(handle_DeviceWindow_t* window) { beginFrame(true, window); }

void RendererGLES2::beginFrame(bool withFence, handle_DeviceWindow_t* window) {
    setCurrentWindow(window);
    GL::Window* w = GL::windowOf(window);
    beginSequence(w && w->sequence ? GL::handleOf(w->sequence) : m_defaultSequence, withFence);
}

void RendererGLES2::endFrame() {
    GL::Window* window = GL::windowOf(getCurrentWindow());
    handle_DeviceSequence_t* sequence =
        window && window->sequence ? GL::handleOf(window->sequence) : m_defaultSequence;
    endSequence(sequence);
    submit(sequence);  // presents the current window after the replay
    setCurrentWindow(nullptr);
}

// ---------------------------------------------------------------- windows

handle_DeviceWindow_t* RendererGLES2::createWindow(void* nativeView) {
    auto* view = static_cast<platform::ui::View*>(nativeView);
    if (!view) return nullptr;
    if (m_contextSink) {
        GL::Window* window = GL::Device::getInstance().createWindow(view);
        if (window) window->sequence = GL::sequenceOf(createSequence());
        return GL::handleOf(window);
    }
    // The stand-in layer is thread-safe: no hop to a main queue is needed.
    GL::Window* window = GL::Device::makeWindow(view->layer(), createTexture());
    if (window) window->sequence = GL::sequenceOf(createSequence());
    return GL::handleOf(window);
}

void RendererGLES2::destroyWindow(handle_DeviceWindow_t* handle) {
    GL::Window* window = GL::windowOf(handle);
    if (!window) return;
    if (getCurrentWindow() == handle) setCurrentWindow(nullptr);
    destroySequence(GL::handleOf(window->sequence));
    window->sequence = nullptr;
    if (m_contextSink) {
        GL::Device::getInstance().destroyWindow(window);
        return;
    }
    GL::Device::deleteWindow(window);
}

}  // namespace LustrinEngine
