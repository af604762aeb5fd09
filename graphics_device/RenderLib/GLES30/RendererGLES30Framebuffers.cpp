// The GLES3 renderer's framebuffers: draw buffers for every colour
// attachment, layered attachments and the multisample resolve by blits.

#include <vector>

#include "graphics_device/RenderLib/GLES2/GLES2Objects.h"
#include "graphics_device/RenderLib/GLES30/CommandBufferGLES30.h"
#include "graphics_device/RenderLib/GLES30/RendererGLES30.h"
#include "graphics_device/RenderLib/GraphicDevice/internal/LgfxLog.h"

namespace LustrinEngine {

namespace {

std::vector<GLenum> colorList(int count) {
    std::vector<GLenum> list(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) list[i] = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
    return list;
}

}  // namespace

void RendererGLES30::bindAttachment(GLenum point, const AttachmentDesc* desc) {
    if (!desc || !desc->texture.texture) return;
    const TextureBase* texture = desc->texture.texture;
    const ImageType type = texture->getImageType();
    if (type == ImageType::Texture3D || type == ImageType::Texture2DArray) {
        glFramebufferTextureLayer(GL_FRAMEBUFFER, point, static_cast<GLuint>(texture->getId()), desc->level,
                                  desc->layer);
        return;
    }
    RendererGLES2::bindAttachment(point, desc);
}

handle_DeviceFramebuffer_t* RendererGLES30::createFramebuffer(const RenderTargetDesc* desc) {
    if (!desc) return nullptr;
    const int colorCount = desc->colors ? std::max(desc->colorCount, 0) : 0;
    GLint maxDrawBuffers = 0;
    requestSync([&] { glGetIntegerv(GL_MAX_DRAW_BUFFERS, &maxDrawBuffers); });
    if (colorCount > maxDrawBuffers) {
        LGFX_LOGE("createFramebuffer(): %d colour attachments, GL draws into at most %d", colorCount, maxDrawBuffers);
        return nullptr;
    }
    handle_DeviceFramebuffer_t* handle = RendererGLES2::createFramebuffer(desc);
    GL::Framebuffer* framebuffer = GL::framebufferOf(handle);
    if (!framebuffer) return handle;
    const std::vector<GLenum> list = colorList(colorCount);
    requestSync([&] {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer->name);
        glDrawBuffers(colorCount, list.data());
        if (framebuffer->twin && framebuffer->twin->name != framebuffer->name) {
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer->twin->name);
            glDrawBuffers(colorCount, list.data());
        }
    });
    return handle;
}

void RendererGLES30::endRender(handle_DeviceSequence_t* sequenceHandle) {
    GL::Sequence* sequence = sequenceOrCurrent(sequenceHandle);
    if (!sequence) return;
    GL::Framebuffer* framebuffer = sequence->framebuffer;
    if (!(m_caps & kCapMultisampleAttachments) && framebuffer && framebuffer->twin) {
        auto& commands = static_cast<CommandBufferGLES30&>(*sequence->commandBuffer);
        const GL::Framebuffer& twin = *framebuffer->twin;
        const int width = framebuffer->width, height = framebuffer->height;
        commands.logger_glBindFramebuffer(GL_READ_FRAMEBUFFER, twin.name);
        commands.logger_glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer->name);
        commands.logger_glDisable(GL_SCISSOR_TEST);
        GLbitfield mask = GL_COLOR_BUFFER_BIT;
        if (framebuffer->depth.texture.texture) mask |= GL_DEPTH_BUFFER_BIT;
        if (framebuffer->stencil.texture.texture) mask |= GL_STENCIL_BUFFER_BIT;
        const int n = static_cast<int>(twin.colors.size());
        if (n >= 2) {
            for (int k = 1; k < n; ++k) {
                std::vector<GLenum> list(static_cast<size_t>(k) + 1, GL_NONE);
                list[k] = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(k);
                commands.logger_glReadBuffer(GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(k));
                commands.logger_glDrawBuffers(k + 1, list.data());
                commands.logger_glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                                                  GL_NEAREST);
            }
            const GLenum first = GL_COLOR_ATTACHMENT0;
            commands.logger_glReadBuffer(GL_COLOR_ATTACHMENT0);
            commands.logger_glDrawBuffers(1, &first);
            commands.logger_glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, mask, GL_NEAREST);
            const std::vector<GLenum> all = colorList(n);
            commands.logger_glDrawBuffers(n, all.data());
        } else {
            commands.logger_glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, mask, GL_NEAREST);
        }
    }
    sequence->framebuffer = nullptr;
}

}  // namespace LustrinEngine
