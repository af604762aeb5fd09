// Image copies of the GLES2 device.  OpenGL ES 2 has no framebuffer blit, so
// drawImage, readImage and blitImage all draw one textured quad with a small
// program: drawImage recorded into a sequence's open pass, the other two at
// once into the device's blit framebuffer.  The immediate copies change
// bindings through the state cache so that it stays true.

#include <cstring>

#include "graphics_device/RenderLib/GLES2/CommandBufferGLES2.h"
#include "graphics_device/RenderLib/GLES2/ContextGLES2.h"
#include "graphics_device/RenderLib/GLES2/GLES2Objects.h"
#include "graphics_device/RenderLib/GLES2/GLFunctions.h"
#include "graphics_device/RenderLib/GLES2/ImageQuad.h"
#include "graphics_device/RenderLib/GLES2/RendererGLES2.h"
#include "graphics_device/RenderLib/GLES2/SamplerMaps.h"
#include "graphics_device/RenderLib/GraphicDevice/internal/LgfxLog.h"

namespace LustrinEngine {

namespace {

const char* kBlitVertex =
    "attribute vec4 aPosition;\nattribute vec2 aTexcoord;\nvarying vec2 vTexCoord;\nvoid main() {\n"
    "  gl_Position = aPosition;\n  vTexCoord = aTexcoord;\n}\n";
const char* kBlitFragment =
    "precision lowp float;\nvarying vec2 vTexCoord;\nuniform sampler2D tex;\nvoid main() {\n"
    "  gl_FragColor = texture2D(tex, vTexCoord);\n}\n";

// Switched off before every copy; the next pass sets what it needs.
const GLenum kCopyDisables[] = {GL_CULL_FACE, GL_POLYGON_OFFSET_FILL, GL_SAMPLE_COVERAGE,
                                GL_SAMPLE_ALPHA_TO_COVERAGE, GL_SCISSOR_TEST, GL_STENCIL_TEST,
                                GL_DEPTH_TEST, GL_DITHER, GL_BLEND};

bool isDepthOrStencil(GLenum attachment) { return attachment != GL_COLOR_ATTACHMENT0; }

GLuint compile(GLenum stage, const char* source) {
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

}  // namespace

// ---------------------------------------------------------------- blit objects

GLuint RendererGLES2::getOrCreateBlitReadTexture() {
    if (!m_blitReadTexture) requestSync([this] { glGenTextures(1, &m_blitReadTexture); });
    if (!m_blitReadTexture) LGFX_LOGE("blit read texture create failed");
    return m_blitReadTexture;
}

GLuint RendererGLES2::getOrCreateBlitDrawTexture() {
    if (!m_blitDrawTexture) requestSync([this] { glGenTextures(1, &m_blitDrawTexture); });
    if (!m_blitDrawTexture) LGFX_LOGE("blit draw texture create failed");
    return m_blitDrawTexture;
}

GLuint RendererGLES2::getOrCreateBlitFrameBuffer() {
    if (!m_blitFramebuffer) requestSync([this] { glGenFramebuffers(1, &m_blitFramebuffer); });
    if (!m_blitFramebuffer) LGFX_LOGE("blit framebuffer create failed");
    return m_blitFramebuffer;
}

GLuint RendererGLES2::getOrCreateBlitProgram() {
    if (m_blitProgram) return m_blitProgram;
    requestSync([this] {
        const GLuint vertex = compile(GL_VERTEX_SHADER, kBlitVertex);
        const GLuint fragment = compile(GL_FRAGMENT_SHADER, kBlitFragment);
        m_blitProgram = glCreateProgram();
        if (!m_blitProgram) LGFX_LOGE("blit program create failed");
        glAttachShader(m_blitProgram, vertex);
        glAttachShader(m_blitProgram, fragment);
        glBindAttribLocation(m_blitProgram, 0, "aPosition");
        glBindAttribLocation(m_blitProgram, 1, "aTexcoord");
        glLinkProgram(m_blitProgram);
        glDeleteShader(vertex);
        glDeleteShader(fragment);
    });
    return m_blitProgram;
}

void RendererGLES2::initBlit() {
    if (RendererDevice::getGLInitRefactorEnable()) {
        LGFX_LOGI("GLBlitRefactorEnalble For Blit is Enabled!");
        return;
    }
    m_blitReadTexture = getOrCreateBlitReadTexture();
    m_blitDrawTexture = getOrCreateBlitDrawTexture();
    m_blitFramebuffer = getOrCreateBlitFrameBuffer();
    m_blitProgram = getOrCreateBlitProgram();
}

void RendererGLES2::deinitBlit() {
    if (m_blitFramebuffer) glDeleteFramebuffers(1, &m_blitFramebuffer);
    if (m_blitDrawTexture) glDeleteTextures(1, &m_blitDrawTexture);
    if (m_blitReadTexture) glDeleteTextures(1, &m_blitReadTexture);
    if (m_blitProgram) {
        GLint current = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        if (static_cast<GLuint>(current) == m_blitProgram) {
            if (ContextGLES2* stub = getStubContext())
                stub->setProgram(0);
            else
                glUseProgram(0);
        }
        glDeleteProgram(m_blitProgram);
    }
    m_blitFramebuffer = m_blitDrawTexture = m_blitReadTexture = m_blitProgram = 0;
}

// ---------------------------------------------------------------- recorded draw

FlipMode RendererGLES2::drawImageFlip(const GL::Texture& source, const GL::Framebuffer& framebuffer, FlipMode flip) {
    const TextureBase* target = nullptr;
    for (const AttachmentDesc& color : framebuffer.colors)
        if (color.texture.texture) {
            target = color.texture.texture;
            break;
        }
    if (!target) target = framebuffer.depth.texture.texture;
    // A pass without any attachment has nothing to compare with: no correction.
    if (target && (getFlags() & kGLFlagYFlipPatch) && static_cast<int>(flip) < 4 &&
        source.textureYFlip != target->isTextureYFlip())
        flip = correctFlip(flip);
    return flip;
}

bool RendererGLES2::drawImage(const image_draw_info* info, handle_DeviceSequence_t* sequenceHandle) {
    if (!info) return false;
    const GL::Texture* source = textureOf(info->texture);
    if (!source) return false;
    GL::Sequence* sequence = sequenceOrCurrent(sequenceHandle);
    if (!sequence || !sequence->framebuffer || !sequence->commandBuffer) return false;
    const GL::Framebuffer& framebuffer = *sequence->framebuffer;

    const FlipMode flip = drawImageFlip(*source, framebuffer, info->flip);

    const int width = (info->dstWidth == 0 || info->dstHeight == 0) ? framebuffer.width : info->dstWidth;
    const int height = (info->dstWidth == 0 || info->dstHeight == 0) ? framebuffer.height : info->dstHeight;
    const ImageQuad quad = makeImageQuad(flip, info->rotate, info->srcX, info->srcY, info->srcWidth,
                                         info->srcHeight, source->width, source->height);
    const GLint filter = static_cast<GLint>(GL::MagFilterMap(info->filter));
    // Made (on first use) before the sequence is locked: making it may wait for the shared context.
    const GLuint program = getOrCreateBlitProgram();

    std::lock_guard<std::mutex> lock(sequence->mutex);
    CommandBufferGLES2& commands = *sequence->commandBuffer;
    commands.logger_glActiveTexture(GL_TEXTURE0);
    commands.logger_glBindTexture(GL_TEXTURE_2D, source->name);
    commands.logger_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    commands.logger_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    commands.logger_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    commands.logger_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    commands.logger_glUseProgram(program);
    commands.logger_glBindBuffer(GL_ARRAY_BUFFER, 0);
    commands.logger_glEnableVertexAttribArray(0);
    commands.logger_glVertexAttribPointerData(0, 2, GL_FLOAT, 0, 0, sizeof(quad.positions), quad.positions);
    commands.logger_glEnableVertexAttribArray(1);
    commands.logger_glVertexAttribPointerData(1, 2, GL_FLOAT, 0, 0, sizeof(quad.texcoords), quad.texcoords);
    commands.logger_glViewport(info->dstX, info->dstY, width, height);
    for (GLenum capability : kCopyDisables) commands.logger_glDisable(capability);
    const GLenum point = attachmentPointOf(source->pixelFormat);
    if (point == GL_DEPTH_ATTACHMENT || point == GL_DEPTH_STENCIL_ATTACHMENT) commands.logger_glDepthMask(1);
    if (point == GL_STENCIL_ATTACHMENT || point == GL_DEPTH_STENCIL_ATTACHMENT) {
        commands.logger_glStencilMaskSeparate(GL_FRONT, 0xFFFFFFFFu);
        commands.logger_glStencilMaskSeparate(GL_BACK, 0xFFFFFFFFu);
    }
    if (point == GL_COLOR_ATTACHMENT0) commands.logger_glColorMask(1, 1, 1, 1);
    commands.logger_glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    // The source keeps its own sampler state.
    commands.logger_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, int(GL::MagFilterMap(source->magFilter)));
    commands.logger_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                                    int(GL::MinFilterMap(source->minFilter, source->mipmapMode)));
    commands.logger_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, int(GL::WrapModeMap(source->wrapS)));
    commands.logger_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, int(GL::WrapModeMap(source->wrapT)));
    return true;
}

// ---------------------------------------------------------------- immediate copies

bool RendererGLES2::rawDrawImage(const raw_image_draw_info& info) {
    const GLFunctions& gl = GLFunctions::current();
    ContextGLES2* stub = getStubContext();
    const GLuint framebuffer = getOrCreateBlitFrameBuffer();
    const GLuint program = getOrCreateBlitProgram();
    if (!framebuffer || !stub) return false;
    const GLuint source = static_cast<GLuint>(info.srcName);

    stub->stub_glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    if (!program) return false;
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, info.attachment, GL_TEXTURE_2D, static_cast<GLuint>(info.dstName), 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        LGFX_LOGE("RendererDevice: image copy destination %u cannot be drawn into", static_cast<unsigned>(info.dstName));
        return false;
    }
    stub->setActiveTexture(GL_TEXTURE0);
    stub->stub_glBindTexture(GL_TEXTURE_2D, source);
    GLint saved[4] = {0, 0, 0, 0};
    const GLenum names[4] = {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T};
    for (int i = 0; i < 4; ++i) glGetTexParameteriv(GL_TEXTURE_2D, names[i], &saved[i]);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, info.filter);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, info.filter);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    stub->setProgram(program);

    const ImageQuad quad = makeImageQuad(info.flip, info.rotate, info.srcX, info.srcY, info.srcWidth,
                                         info.srcHeight, info.texWidth, info.texHeight);
    stub->stub_glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl.glEnableVertexAttribArray(0);
    gl.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad.positions);
    gl.glEnableVertexAttribArray(1);
    gl.glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, quad.texcoords);
    stub->stub_glViewport(info.dstX, info.dstY, info.dstWidth, info.dstHeight);
    for (GLenum capability : kCopyDisables) stub->toggle(capability, 0);
    if (info.attachment == GL_DEPTH_ATTACHMENT || info.attachment == GL_DEPTH_STENCIL_ATTACHMENT)
        stub->stub_glDepthMask(1);
    if (info.attachment == GL_STENCIL_ATTACHMENT || info.attachment == GL_DEPTH_STENCIL_ATTACHMENT) {
        stub->stub_glStencilMaskSeparate(GL_FRONT, 0xFFFFFFFFu);
        stub->stub_glStencilMaskSeparate(GL_BACK, 0xFFFFFFFFu);
    }
    if (info.attachment == GL_COLOR_ATTACHMENT0) stub->stub_glColorMask(1, 1, 1, 1);
    gl.glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    for (int i = 0; i < 4; ++i) gl.glTexParameteri(GL_TEXTURE_2D, names[i], saved[i]);
    return true;
}

bool RendererGLES2::readImage(const image_read_info* info) {
    if (!info || !info->pixels || info->dstWidth <= 0 || info->dstHeight <= 0 || info->srcWidth <= 0 ||
        info->srcHeight <= 0) {
        LGFX_LOGE("RendererDevice: readImage() without pixels or with an empty rectangle");
        return false;
    }
    const GL::Texture* source = textureOf(info->texture);
    if (!source) return false;
    GLenum format = 0, type = 0, internalFormat = 0;
    if (!PixelFormatMap(info->format, format, type, internalFormat)) return false;
    const GLenum point = attachmentPointOf(info->format);
    const bool direct = info->srcWidth == info->dstWidth && info->srcHeight == info->dstHeight &&
                        info->flip == FlipMode::None && info->rotate == RotateMode::None;
    // A colour quad cannot carry depth or stencil: those are read as they are or not at all.
    if (!direct && isDepthOrStencil(point)) {
        LGFX_LOGE("RendererDevice: readImage() cannot scale, flip or turn a depth or stencil image");
        return false;
    }
    const GLFunctions& gl = GLFunctions::current();
    gl.glFlush();
    bool ok = false;
    requestBlit([&] {
        ContextGLES2* stub = getStubContext();
        const GLuint framebuffer = getOrCreateBlitFrameBuffer();
        if (!stub || !framebuffer) return;
        GLint previousAlignment = 4;
        gl.glGetIntegerv(GL_PACK_ALIGNMENT, &previousAlignment);
        auto readInto = [&](int x, int y) {
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                LGFX_LOGE("RendererDevice: readImage() source of pixel format %d cannot be read",
                          static_cast<int>(source->pixelFormat));
                return false;
            }
            while (glGetError() != GL_NO_ERROR) {
            }
            gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);  // rows tightly packed
            gl.glReadPixels(x, y, info->dstWidth, info->dstHeight, format, type, info->pixels);
            const GLenum error = glGetError();
            gl.glPixelStorei(GL_PACK_ALIGNMENT, previousAlignment);
            if (error != GL_NO_ERROR) {
                LGFX_LOGE("RendererDevice: readImage() refused by GL (0x%x)", error);
                return false;
            }
            return true;
        };
        if (direct) {
            GLint previous = 0;
            gl.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
            stub->stub_glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
            gl.glFramebufferTexture2D(GL_FRAMEBUFFER, point, GL_TEXTURE_2D, source->name, 0);
            ok = readInto(info->srcX, info->srcY);
            gl.glFramebufferTexture2D(GL_FRAMEBUFFER, point, GL_TEXTURE_2D, 0, 0);
            stub->stub_glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
            return;
        }
        const GLuint drawTexture = getOrCreateBlitDrawTexture();
        if (!drawTexture) return;
        stub->setActiveTexture(GL_TEXTURE0);
        stub->stub_glBindTexture(GL_TEXTURE_2D, drawTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), info->dstWidth, info->dstHeight, 0, format,
                     type, nullptr);
        raw_image_draw_info raw;
        raw.srcName = source->name;
        raw.dstName = drawTexture;
        raw.attachment = point;
        raw.srcX = info->srcX;
        raw.srcY = info->srcY;
        raw.srcWidth = info->srcWidth;
        raw.srcHeight = info->srcHeight;
        raw.texWidth = source->width;
        raw.texHeight = source->height;
        raw.dstWidth = info->dstWidth;
        raw.dstHeight = info->dstHeight;
        raw.filter = static_cast<int>(GL::MagFilterMap(info->filter));
        raw.flip = info->flip;
        raw.rotate = info->rotate;
        if (!rawDrawImage(raw)) return;
        ok = readInto(0, 0);
    });
    return ok;
}

FlipMode RendererGLES2::blitImageFlip(const GL::Texture& source, const GL::Texture& destination, FlipMode flip) {
    if ((getFlags() & kGLFlagYFlipPatch) && static_cast<int>(flip) < 4 &&
        source.textureYFlip != destination.textureYFlip)
        flip = correctFlip(flip);
    return flip;
}

bool RendererGLES2::blitImage(const image_blit_info* info) {
    if (!info) return false;
    const GL::Texture* source = textureOf(info->src);
    const GL::Texture* destination = textureOf(info->dst);
    if (!source || !destination || source == destination) return false;
    const FlipMode flip = blitImageFlip(*source, *destination, info->flip);
    raw_image_draw_info raw;
    raw.srcName = source->name;
    raw.dstName = destination->name;
    raw.attachment = attachmentPointOf(destination->pixelFormat);
    raw.srcX = info->srcX;
    raw.srcY = info->srcY;
    raw.srcWidth = info->srcWidth;
    raw.srcHeight = info->srcHeight;
    raw.texWidth = source->width;
    raw.texHeight = source->height;
    raw.dstX = info->dstX;
    raw.dstY = info->dstY;
    raw.dstWidth = info->dstWidth;
    raw.dstHeight = info->dstHeight;
    raw.filter = static_cast<int>(GL::MagFilterMap(info->filter));
    raw.flip = flip;
    raw.rotate = info->rotate;
    const GLFunctions& gl = GLFunctions::current();
    gl.glFlush();
    bool ok = false;
    requestBlit([&] {
        ok = rawDrawImage(raw);
        // Only detach from the blit framebuffer, never from one the copy did not bind.
        if (m_blitFramebuffer && getStubContext())
            gl.glFramebufferTexture2D(GL_FRAMEBUFFER, raw.attachment, GL_TEXTURE_2D, 0, 0);
        gl.glFlush();
    });
    return ok;
}

}  // namespace LustrinEngine
