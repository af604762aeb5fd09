// The GLES3 renderer's image operations by framebuffer blits: recorded image
// draws, read-back and texture-to-texture copies.  The immediate operations run
// as tasks on the GL thread; each puts back the framebuffer and renderbuffer
// bindings and the scissor test it touched.

#include <mutex>

#include "graphics_device/RenderLib/GLES2/GLES2Objects.h"
#include "graphics_device/RenderLib/GLES2/GLFunctions.h"
#include "graphics_device/RenderLib/GLES2/ImageQuad.h"
#include "graphics_device/RenderLib/GLES30/CommandBufferGLES30.h"
#include "graphics_device/RenderLib/GLES30/ContextGLES30.h"
#include "graphics_device/RenderLib/GLES30/RendererGLES30.h"
#include "graphics_device/RenderLib/GraphicDevice/internal/LgfxLog.h"
#include "graphics_device/RenderLib/RendererDevice/ThreadContext.h"

namespace LustrinEngine {

namespace {

GLbitfield maskOf(GLenum point) {
    switch (point) {
        case GL_DEPTH_ATTACHMENT: return GL_DEPTH_BUFFER_BIT;
        case GL_STENCIL_ATTACHMENT: return GL_STENCIL_BUFFER_BIT;
        case GL_DEPTH_STENCIL_ATTACHMENT: return GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
        default: return GL_COLOR_BUFFER_BIT;
    }
}

// GL blits depth and stencil only without filtering.
GLenum filterOf(LTGFilterMode filter, GLbitfield mask) {
    if (mask != GL_COLOR_BUFFER_BIT) return GL_NEAREST;
    return filter == LTGFilterMode::LINEAR ? GL_LINEAR : GL_NEAREST;
}

// Source corners of rectangle (x, y, w, h) for a flip mode.
void corners(FlipMode flip, int x, int y, int w, int h, int out[4]) {
    const bool horizontal = flip == FlipMode::Horizontal || flip == FlipMode::Both;
    const bool vertical = flip == FlipMode::Vertical || flip == FlipMode::Both;
    out[0] = horizontal ? x + w : x;
    out[2] = horizontal ? x : x + w;
    out[1] = vertical ? y + h : y;
    out[3] = vertical ? y : y + h;
}

// Formats whose texels GL reads as normalised fixed-point colour: these can be
// read straight as any other such layout.
bool isNormalisedColor(GLenum type, GLenum format) {
    if (format == GL_RED_INTEGER || format == GL_RG_INTEGER || format == GL_RGB_INTEGER ||
        format == GL_RGBA_INTEGER || format == GL_DEPTH_COMPONENT || format == GL_DEPTH_STENCIL ||
        format == GL_STENCIL_INDEX8)
        return false;
    return type != GL_HALF_FLOAT && type != GL_FLOAT && type != GL_UNSIGNED_INT_10F_11F_11F_REV &&
           type != GL_UNSIGNED_INT_5_9_9_9_REV;
}

void drainGLErrors() {
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

// Scissor test off for the scope, back on at its end when it was on.
struct ScissorOff {
    GLboolean wasOn = glIsEnabled(GL_SCISSOR_TEST);
    ScissorOff() {
        if (wasOn) glDisable(GL_SCISSOR_TEST);
    }
    ~ScissorOff() {
        if (wasOn) glEnable(GL_SCISSOR_TEST);
    }
};

GLint binding(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

}  // namespace

// The GLES2 quad draw samples unit 0 through the texture's own parameters: a
// sampler object an earlier entity draw left there must not override them.
bool RendererGLES30::quadDraw(const image_draw_info* info, handle_DeviceSequence_t* sequenceHandle) {
    if (GL::Sequence* sequence = sequenceOrCurrent(sequenceHandle); sequence && sequence->commandBuffer) {
        std::lock_guard<std::mutex> lock(sequence->mutex);
        static_cast<CommandBufferGLES30&>(*sequence->commandBuffer).logger_glBindSampler(0, 0);
    }
    return RendererGLES2::drawImage(info, sequenceHandle);
}

bool RendererGLES30::drawImage(const image_draw_info* info, handle_DeviceSequence_t* sequenceHandle) {
    if (!info) return false;
    if (info->rotate != RotateMode::None || (getOrInitFaults() & 1u)) return quadDraw(info, sequenceHandle);
    const GL::Texture* source = textureOf(info->texture);
    if (!source) return false;
    GL::Sequence* sequence = sequenceOrCurrent(sequenceHandle);
    if (!sequence || !sequence->framebuffer || !sequence->commandBuffer) return false;
    const GL::Framebuffer& framebuffer = *sequence->framebuffer;
    if (framebuffer.twin) return quadDraw(info, sequenceHandle);

    const bool sized = info->dstWidth != 0 && info->dstHeight != 0;
    const int width = sized ? info->dstWidth : framebuffer.width;
    const int height = sized ? info->dstHeight : framebuffer.height;
    const GLenum point = attachmentPointOf(source->pixelFormat);
    const GLbitfield mask = maskOf(point);
    const FlipMode flip = drawImageFlip(*source, framebuffer, info->flip);
    int src[4];
    corners(flip, info->srcX, info->srcY, info->srcWidth, info->srcHeight, src);
    // Made before the sequence is locked: making it may wait for the GL thread.
    const GLuint readFramebuffer = getOrCreateBlitReadFrameBuffer();
    const int colorCount = static_cast<int>(framebuffer.colors.size());
    std::vector<GLenum> drawBuffers(static_cast<size_t>(colorCount));
    for (int i = 0; i < colorCount; ++i) drawBuffers[i] = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i);

    std::lock_guard<std::mutex> lock(sequence->mutex);
    auto& commands = static_cast<CommandBufferGLES30&>(*sequence->commandBuffer);
    commands.logger_glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
    commands.logger_glFramebufferTexture2D(GL_READ_FRAMEBUFFER, point, GL_TEXTURE_2D, source->name, 0);
    commands.logger_glDisable(GL_SCISSOR_TEST);
    const GLenum first = GL_COLOR_ATTACHMENT0;
    if (colorCount > 0) commands.logger_glDrawBuffers(1, &first);
    commands.logger_glBlitFramebuffer(src[0], src[1], src[2], src[3], info->dstX, info->dstY, info->dstX + width,
                                      info->dstY + height, mask, filterOf(info->filter, mask));
    if (colorCount > 0) commands.logger_glDrawBuffers(colorCount, drawBuffers.data());
    return true;
}

bool RendererGLES30::readImage(const image_read_info* info) {
    if (!info || !info->pixels || info->dstWidth <= 0 || info->dstHeight <= 0 || info->srcWidth <= 0 ||
        info->srcHeight <= 0) {
        LGFX_LOGE("RendererDevice: readImage() without pixels or with an empty rectangle");
        return false;
    }
    if (info->rotate != RotateMode::None) return RendererGLES2::readImage(info);
    const GL::Texture* source = textureOf(info->texture);
    if (!source) return false;
    GLenum format = GL_RGBA, type = GL_UNSIGNED_BYTE, internalFormat = GL_RGBA8;
    unsigned swizzle = 0;
    if (!PixelFormatMap(info->format, format, type, internalFormat, swizzle)) return false;
    GLenum sourceFormat = GL_RGBA, sourceType = GL_UNSIGNED_BYTE, sourceInternal = GL_RGBA8;
    const bool sourceMapped = PixelFormatMap(source->pixelFormat, sourceFormat, sourceType, sourceInternal, swizzle);
    const GLenum point = attachmentPointOf(info->format);
    const GLbitfield mask = maskOf(point);
    // GL reads a framebuffer only in its own kind of layout: a float image
    // asked for as 8-bit colour goes through the renderbuffer, whose blit converts.
    const bool sameKind = info->format == source->pixelFormat ||
                          (sourceMapped && isNormalisedColor(sourceType, sourceFormat) &&
                           isNormalisedColor(type, format));
    const bool direct = info->srcWidth == info->dstWidth && info->srcHeight == info->dstHeight &&
                        info->flip == FlipMode::None && sameKind;
    const GLuint readFramebuffer = getOrCreateBlitReadFrameBuffer();
    const GLuint drawFramebuffer = direct ? 0 : getOrCreateBlitDrawFrameBuffer();
    const GLuint renderbuffer = direct ? 0 : getOrCreateBlitRenderBuffer();
    // Renderbuffers take BGRA8 as RGBA8 of the same bytes per pixel.
    const GLenum storage = internalFormat == 0x93A1 ? GL_RGBA8 : internalFormat;
    bool ok = false;
    requestBlit([&] {
        drainGLErrors();
        const GLint previousRead = binding(GL_READ_FRAMEBUFFER_BINDING);
        const GLint previousAlignment = binding(GL_PACK_ALIGNMENT);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, point, GL_TEXTURE_2D, source->name, 0);
        glf().glPixelStorei(GL_PACK_ALIGNMENT, 1);  // rows tightly packed
        bool readable = true;
        GLenum blitError = GL_NO_ERROR;
        if (direct) {
            readable = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
            if (readable)
                glf().glReadPixels(info->srcX, info->srcY, info->dstWidth, info->dstHeight, format, type,
                                   info->pixels);
            else
                LGFX_LOGE("RendererDevice: readImage() source of pixel format %d cannot be read",
                          static_cast<int>(source->pixelFormat));
        } else {
            const GLint previousDraw = binding(GL_DRAW_FRAMEBUFFER_BINDING);
            const GLint previousRenderbuffer = binding(GL_RENDERBUFFER_BINDING);
            glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
            glRenderbufferStorage(GL_RENDERBUFFER, storage, info->dstWidth, info->dstHeight);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer);
            glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, point, GL_RENDERBUFFER, renderbuffer);
            {
                ScissorOff scissor;
                int src[4];
                corners(info->flip, info->srcX, info->srcY, info->srcWidth, info->srcHeight, src);
                glf().glBlitFramebuffer(src[0], src[1], src[2], src[3], 0, 0, info->dstWidth, info->dstHeight, mask,
                                        filterOf(info->filter, mask));
            }
            // A refused blit leaves the renderbuffer undefined: nothing of it is read.
            blitError = glGetError();
            glBindFramebuffer(GL_READ_FRAMEBUFFER, drawFramebuffer);
            if (blitError == GL_NO_ERROR)
                glf().glReadPixels(0, 0, info->dstWidth, info->dstHeight, format, type, info->pixels);
            glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, point, GL_RENDERBUFFER, 0);
            glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previousRenderbuffer));
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw));
            glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
        }
        const GLenum readError = glGetError();
        const GLenum error = blitError != GL_NO_ERROR ? blitError : readError;
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, point, GL_TEXTURE_2D, 0, 0);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
        glf().glPixelStorei(GL_PACK_ALIGNMENT, previousAlignment);
        ok = readable && error == GL_NO_ERROR;
        if (error != GL_NO_ERROR) LGFX_LOGE("RendererDevice: readImage() refused by GL (0x%x)", error);
    });
    return ok;
}

bool RendererGLES30::blitImage(const image_blit_info* info) {
    if (!info) return false;
    if (info->rotate != RotateMode::None || (getOrInitFaults() & 1u)) {
        // The quad path samples through unit 0 with attributes 0 and 1: no
        // instancing divisor or sampler object of an earlier draw may stay.
        requestSync([this] {
            glf().glVertexAttribDivisor(0, 0);
            glf().glVertexAttribDivisor(1, 0);
            if (auto* stub = dynamic_cast<ContextGLES30*>(getStubContext())) stub->stub_glBindSampler(0, 0);
            glf().glBindSampler(0, 0);
        });
        return RendererGLES2::blitImage(info);
    }
    const GL::Texture* source = textureOf(info->src);
    const GL::Texture* destination = textureOf(info->dst);
    if (!source || !destination || source == destination) return false;
    GLenum format = GL_RGBA, type = GL_UNSIGNED_BYTE, internalFormat = GL_RGBA8;
    unsigned swizzle = 0;
    if (!PixelFormatMap(destination->pixelFormat, format, type, internalFormat, swizzle)) return false;
    if (GL::Sequence* sequence = GL::sequenceOf(getCurrentSequence())) {
        // Work recorded so far reaches GL before the copy.
        requestSync([this, sequence] {
            std::lock_guard<std::mutex> lock(sequence->mutex);
            sequence->commandBuffer->setContext(getStubContext());
            sequence->commandBuffer->play();
            sequence->commandBuffer->reset();
        });
    }
    const GLenum point = attachmentPointOf(destination->pixelFormat);
    const GLbitfield mask = maskOf(point);
    const FlipMode flip = blitImageFlip(*source, *destination, info->flip);
    const GLuint readFramebuffer = getOrCreateBlitReadFrameBuffer();
    const GLuint drawFramebuffer = getOrCreateBlitDrawFrameBuffer();
    bool ok = false;
    requestBlit([&] {
        drainGLErrors();
        const GLint previousRead = binding(GL_READ_FRAMEBUFFER_BINDING);
        const GLint previousDraw = binding(GL_DRAW_FRAMEBUFFER_BINDING);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, point, GL_TEXTURE_2D, source->name, 0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, point, GL_TEXTURE_2D, destination->name, 0);
        {
            ScissorOff scissor;
            int src[4];
            corners(flip, info->srcX, info->srcY, info->srcWidth, info->srcHeight, src);
            glf().glBlitFramebuffer(src[0], src[1], src[2], src[3], info->dstX, info->dstY,
                                    info->dstX + info->dstWidth, info->dstY + info->dstHeight, mask,
                                    filterOf(info->filter, mask));
        }
        const GLenum error = glGetError();
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, point, GL_TEXTURE_2D, 0, 0);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, point, GL_TEXTURE_2D, 0, 0);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw));
        ok = error == GL_NO_ERROR;
        if (!ok) LGFX_LOGE("RendererDevice: blitImage() refused by GL (0x%x)", error);
    });
    return ok;
}

}  // namespace LustrinEngine
