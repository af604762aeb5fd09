#include "algorithm_graph/Advance/blit/LEGLES20CommandBuffer.h"

#include <GLES2/gl2.h>

#include "algorithm_graph/Advance/blit/LEGLTexture.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "foundation/log/LELogSystem.h"

namespace Zask {

namespace {

const GLenum kCapabilities[9] = {GL_CULL_FACE,  GL_POLYGON_OFFSET_FILL, GL_SAMPLE_COVERAGE,
                                 GL_SAMPLE_ALPHA_TO_COVERAGE, GL_SCISSOR_TEST, GL_STENCIL_TEST,
                                 GL_DEPTH_TEST, GL_DITHER, GL_BLEND};

// Everything a blit touches on the context it runs on.  A synchronous blit
// runs on the host's own context between its draws, so all of it goes back.
struct HostGlState {
    struct Attribute {
        GLint enabled = 0, size = 4, type = GL_FLOAT, normalized = 0, stride = 0, buffer = 0;
        void* pointer = nullptr;
    };
    GLint framebuffer = 0, program = 0, activeTexture = GL_TEXTURE0, texture0 = 0, arrayBuffer = 0;
    GLint viewport[4] = {};
    GLboolean capabilities[9] = {};
    GLboolean colorMask[4] = {};
    GLint packAlignment = 4;
    Attribute attributes[2];

    void save() {
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture0);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
        glGetIntegerv(GL_VIEWPORT, viewport);
        for (int i = 0; i < 9; ++i) capabilities[i] = glIsEnabled(kCapabilities[i]);
        glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
        glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
        for (GLuint i = 0; i < 2; ++i) {
            Attribute& a = attributes[i];
            glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &a.enabled);
            glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_SIZE, &a.size);
            glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_TYPE, &a.type);
            glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &a.normalized);
            glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &a.stride);
            glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &a.buffer);
            glGetVertexAttribPointerv(i, GL_VERTEX_ATTRIB_ARRAY_POINTER, &a.pointer);
        }
    }

    void restore() const {
        for (GLuint i = 0; i < 2; ++i) {
            const Attribute& a = attributes[i];
            // A pointer into a buffer object is an offset into the buffer bound with it.
            glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(a.buffer));
            glVertexAttribPointer(i, a.size, static_cast<GLenum>(a.type), static_cast<GLboolean>(a.normalized),
                                  a.stride, a.pointer);
            if (a.enabled) glEnableVertexAttribArray(i);
            else glDisableVertexAttribArray(i);
        }
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
        glUseProgram(static_cast<GLuint>(program));
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture0));
        glActiveTexture(static_cast<GLenum>(activeTexture));
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        for (int i = 0; i < 9; ++i) {
            if (capabilities[i]) glEnable(kCapabilities[i]);
            else glDisable(kCapabilities[i]);
        }
        glColorMask(colorMask[0], colorMask[1], colorMask[2], colorMask[3]);
        glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    }
};

LEGLTexture* glTexture(_LETexture* texture) { return dynamic_cast<LEGLTexture*>(texture); }

LEPixelFormat formatOf(_LETexture* texture) {
    LEGLTexture* t = glTexture(texture);
    return t ? t->pixelFormat : LE_PIXEL_FORMAT_INVALID;
}

void fillTexcoords(float out[8], _LETexture* texture, int32_t x, int32_t y, int32_t w, int32_t h) {
    LEGLTexture* t = glTexture(texture);
    getClampedTexcoord(out, t ? static_cast<int32_t>(t->width) : 0, t ? static_cast<int32_t>(t->height) : 0, x, y,
                       w, h);
}

bool mapFormat(LEPixelFormat format, uint32_t& glFormat, uint32_t& glType, uint32_t& internal) {
    glFormat = glType = internal = GL_INVALID_VALUE;
    return LEPixelFormatMap(format, glFormat, glType, internal);
}

uint32_t filterValue(LEFilterMode filter) { return filter == LE_FILTER_LINEAR ? GL_LINEAR : GL_NEAREST; }

// Checks shared by the two reads into caller memory; gray packs four columns per texel.
bool validReadOutput(void* output, int32_t width, int32_t height, LEPixelFormat format) {
    if (!output || width <= 0 || height <= 0) return false;
    return format != LE_PIXEL_FORMAT_GRAY8 || width % 4 == 0;
}

// The drawing of one command over the whole viewport from the command's quad.
LEGLES20CommandBuffer::TextureDrawInfo drawInfo(const LEBlitCommandRecord& c, uint32_t source, uint32_t target,
                                                int32_t sourceWidth, int32_t sourceHeight, int32_t viewportWidth,
                                                int32_t viewportHeight, uint32_t filter, bool gray) {
    LEGLES20CommandBuffer::TextureDrawInfo info;
    info.source = source;
    info.target = target;
    info.sourceWidth = sourceWidth;
    info.sourceHeight = sourceHeight;
    info.viewportWidth = viewportWidth;
    info.viewportHeight = viewportHeight;
    info.filter = filter;
    info.vertices = c.vertices;
    info.texcoords = c.texcoords;
    info.gray = gray;
    info.flipRb = c.flipRb;
    return info;
}

void allocateTarget(GLuint texture, int32_t width, int32_t height, uint32_t internal, uint32_t glFormat,
                    uint32_t glType) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), width, height, 0, glFormat, glType, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
}

}  // namespace

bool needsRedBlueExchange(LEPixelFormat a, LEPixelFormat b) {
    auto rgbaOrGray = [](LEPixelFormat f) { return f == LE_PIXEL_FORMAT_RGBA8 || f == LE_PIXEL_FORMAT_GRAY8; };
    return (a == LE_PIXEL_FORMAT_BGRA8 && rgbaOrGray(b)) || (b == LE_PIXEL_FORMAT_BGRA8 && rgbaOrGray(a));
}

// ---- encoder ---------------------------------------------------------------

void LEGLES20CommandEncoder::_readTexture(const LETextureReadDescriptor& d) {
    if (m_ended || d.outputFormat == LE_PIXEL_FORMAT_INVALID) return;
    auto c = std::make_unique<LETextureReadCommand>();
    c->source = d.source;
    c->x = d.x;
    c->y = d.y;
    c->width = d.width;
    c->height = d.height;
    c->outputFormat = d.outputFormat;
    c->filter = d.filter;
    c->outputWidth = d.outputWidth;
    c->outputHeight = d.outputHeight;
    c->output = d.output;
    c->flipRb = needsRedBlueExchange(formatOf(d.source), d.outputFormat);
    c->direct = d.flip == LE_FLIP_NONE && d.rotate == LE_ROTATE_0 && d.width == d.outputWidth &&
                d.height == d.outputHeight && d.outputFormat != LE_PIXEL_FORMAT_GRAY8 && !c->flipRb;
    if (!c->direct) {
        getTransformVertices(c->vertices, d.flip, d.rotate);
        fillTexcoords(c->texcoords, d.source, d.x, d.y, d.width, d.height);
    }
    m_commands.push_back({LE_BLIT_COMMAND_TEXTURE_READ, std::move(c)});
}

void LEGLES20CommandEncoder::_readImageData(const LEImageReadDescriptor& d) {
    if (m_ended || d.sourceFormat == LE_PIXEL_FORMAT_INVALID || d.outputFormat == LE_PIXEL_FORMAT_INVALID) return;
    auto c = std::make_unique<LEImageReadCommand>();
    c->source = d.source;
    c->sourceFormat = d.sourceFormat;
    c->sourceWidth = d.sourceWidth;
    c->sourceHeight = d.sourceHeight;
    c->x = d.x;
    c->y = d.y;
    c->width = d.width;
    c->height = d.height;
    c->outputFormat = d.outputFormat;
    c->filter = d.filter;
    c->outputWidth = d.outputWidth;
    c->outputHeight = d.outputHeight;
    c->output = d.output;
    c->flipRb = needsRedBlueExchange(d.sourceFormat, d.outputFormat);
    getTransformVertices(c->vertices, d.flip, d.rotate);
    getClampedTexcoord(c->texcoords, d.sourceWidth, d.sourceHeight, d.x, d.y, d.width, d.height);
    m_commands.push_back({LE_BLIT_COMMAND_IMAGE_READ, std::move(c)});
}

void LEGLES20CommandEncoder::_blitTexture(const LETexureBlitDescriptor& d) {
    if (m_ended) return;
    auto c = std::make_unique<LETextureBlitCommand>();
    c->source = d.source;
    c->destination = d.destination;
    c->viewportX = d.viewportX;
    c->viewportY = d.viewportY;
    c->viewportWidth = d.viewportWidth;
    c->viewportHeight = d.viewportHeight;
    c->filter = d.filter;
    c->pixelFormat = formatOf(d.destination);
    c->flipRb = needsRedBlueExchange(formatOf(d.source), c->pixelFormat);
    getTransformVertices(c->vertices, d.flip, d.rotate);
    fillTexcoords(c->texcoords, d.source, d.x, d.y, d.width, d.height);
    m_commands.push_back({LE_BLIT_COMMAND_TEXTURE_BLIT, std::move(c)});
}

void LEGLES20CommandEncoder::_plainBlitTexture(_LETexture* source, _LETexture* destination, LEPixelFormat format,
                                               LEFlipMode flip, LERotateMode rotate, LEFilterMode filter) {
    if (m_ended) return;
    LEGLTexture* dst = glTexture(destination);
    LEGLTexture* src = glTexture(source);
    if (!dst || dst->pixelFormat != format) {
        ZASK_ASSERT_LINE("dstTexture->pixelFormat == dstPixelFormat");
        return;
    }
    auto c = std::make_unique<LETextureBlitCommand>();
    c->source = source;
    c->destination = destination;
    c->viewportWidth = static_cast<int32_t>(dst->width);
    c->viewportHeight = static_cast<int32_t>(dst->height);
    c->pixelFormat = format;
    c->filter = filter;
    c->flipRb = needsRedBlueExchange(formatOf(source), format);
    getTransformVertices(c->vertices, flip, rotate);
    int32_t w = src ? static_cast<int32_t>(src->width) : 0, h = src ? static_cast<int32_t>(src->height) : 0;
    getClampedTexcoord(c->texcoords, w, h, 0, 0, w, h);
    m_commands.push_back({LE_BLIT_COMMAND_TEXTURE_BLIT, std::move(c)});
}

void LEGLES20CommandEncoder::_endEncoding() {
    if (m_ended) return;
    for (auto& command : m_commands) m_buffer->pushCommand(std::move(command));
    m_commands.clear();
    m_ended = true;
}

// ---- buffer ----------------------------------------------------------------

LEGLES20CommandBuffer::~LEGLES20CommandBuffer() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_commands.clear();
}

void LEGLES20CommandBuffer::pushCommand(LEBlitCommand command) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_commands.push_back(std::move(command));
}

std::unique_ptr<LECommandEncoder> LEGLES20CommandBuffer::_createEncoder() {
    return std::make_unique<LEGLES20CommandEncoder>(this);
}

void LEGLES20CommandBuffer::fail() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        blitStatus.store(LE_BLIT_STATUS_FAILED, std::memory_order_release);
    }
    m_condition.notify_all();
}

void LEGLES20CommandBuffer::_execute() {
    std::unique_lock<std::mutex> lock(m_mutex);
    GLES20Env* env = m_env;
    if (!env || !env->valid) {
        blitStatus.store(LE_BLIT_STATUS_FAILED, std::memory_order_release);
    } else {
        blitStatus.store(LE_BLIT_STATUS_EXECUTING, std::memory_order_release);
        HostGlState host;
        if (m_sync) host.save();
        // Errors left by earlier GL work must not be blamed on this buffer.
        while (glGetError() != GL_NO_ERROR) {
        }
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        bool ok = true;
        for (auto& command : m_commands) {
            glGenFramebuffers(1, &env->framebuffer);
            bool done = false;
            switch (command.kind) {
                case LE_BLIT_COMMAND_TEXTURE_READ:
                    done = executeCommand(env, static_cast<LETextureReadCommand&>(*command.record));
                    break;
                case LE_BLIT_COMMAND_IMAGE_READ:
                    done = executeCommand(env, static_cast<LEImageReadCommand&>(*command.record));
                    break;
                case LE_BLIT_COMMAND_TEXTURE_BLIT:
                    done = executeCommand(env, static_cast<LETextureBlitCommand&>(*command.record));
                    break;
                default:
                    done = true;
                    break;
            }
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glDeleteFramebuffers(1, &env->framebuffer);
            env->framebuffer = 0;
            if (glGetError() != GL_NO_ERROR) done = false;
            ok = ok && done;
        }
        if (m_sync) host.restore();
        if (!ok) LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "Blit command failed");
        blitStatus.store(ok ? LE_BLIT_STATUS_COMPLETED : LE_BLIT_STATUS_FAILED, std::memory_order_release);
    }
    lock.unlock();
    m_condition.notify_all();
}

bool LEGLES20CommandBuffer::executeCommand(GLES20Env* env, LETextureReadCommand& c) {
    uint32_t glFormat, glType, internal;
    if (!mapFormat(c.outputFormat, glFormat, glType, internal)) return false;
    LEGLTexture* source = glTexture(c.source);
    if (!source || source->glName == 0 || !validReadOutput(c.output, c.outputWidth, c.outputHeight, c.outputFormat))
        return false;
    if (c.direct) {
        glBindFramebuffer(GL_FRAMEBUFFER, env->framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, source->glName, 0);
        bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (complete) glReadPixels(c.x, c.y, c.width, c.height, glFormat, glType, c.output);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        return complete;
    }
    glActiveTexture(GL_TEXTURE0);
    allocateTarget(env->targetTexture, c.outputWidth, c.outputHeight, internal, glFormat, glType);
    TextureDrawInfo info = drawInfo(c, source->glName, env->targetTexture, static_cast<int32_t>(source->width),
                                    static_cast<int32_t>(source->height), c.outputWidth, c.outputHeight,
                                    filterValue(c.filter), c.outputFormat == LE_PIXEL_FORMAT_GRAY8);
    if (!drawTexture(env, info)) return false;
    glReadPixels(0, 0, c.outputWidth, c.outputHeight, glFormat, glType, c.output);
    return true;
}

bool LEGLES20CommandBuffer::executeCommand(GLES20Env* env, LEImageReadCommand& c) {
    uint32_t glFormat, glType, internal;
    if (!mapFormat(c.outputFormat, glFormat, glType, internal)) return false;
    if (!c.source || c.sourceWidth <= 0 || c.sourceHeight <= 0 ||
        !validReadOutput(c.output, c.outputWidth, c.outputHeight, c.outputFormat))
        return false;
    GLint filter = static_cast<GLint>(filterValue(c.filter));
    glActiveTexture(GL_TEXTURE0);
    for (GLuint texture : {env->sourceTexture, env->targetTexture}) {
        glBindTexture(GL_TEXTURE_2D, texture);
        if (texture == env->sourceTexture)
            glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), c.sourceWidth, c.sourceHeight, 0, glFormat,
                         glType, c.source);
        else
            glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), c.outputWidth, c.outputHeight, 0, glFormat,
                         glType, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    TextureDrawInfo info = drawInfo(c, env->sourceTexture, env->targetTexture, c.sourceWidth, c.sourceHeight,
                                    c.outputWidth, c.outputHeight, static_cast<uint32_t>(filter),
                                    c.outputFormat == LE_PIXEL_FORMAT_GRAY8);
    if (!drawTexture(env, info)) return false;
    glReadPixels(0, 0, c.outputWidth, c.outputHeight, glFormat, glType, c.output);
    return true;
}

bool LEGLES20CommandBuffer::executeCommand(GLES20Env* env, LETextureBlitCommand& c) {
    LEGLTexture* source = glTexture(c.source);
    LEGLTexture* destination = glTexture(c.destination);
    if (!source || !destination || source->glName == 0 || destination->glName == 0 || c.viewportWidth <= 0 ||
        c.viewportHeight <= 0)
        return false;
    if (c.pixelFormat == LE_PIXEL_FORMAT_GRAY8 && c.viewportWidth % 4 != 0) return false;
    TextureDrawInfo info = drawInfo(c, source->glName, destination->glName, static_cast<int32_t>(source->width),
                                    static_cast<int32_t>(source->height), c.viewportWidth, c.viewportHeight,
                                    filterValue(c.filter), c.pixelFormat == LE_PIXEL_FORMAT_GRAY8);
    info.viewportX = c.viewportX;
    info.viewportY = c.viewportY;
    bool ok = drawTexture(env, info);
    glFlush();
    return ok;
}

bool LEGLES20CommandBuffer::drawTexture(GLES20Env* env, const TextureDrawInfo& info) {
    glBindFramebuffer(GL_FRAMEBUFFER, env->framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, info.target, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;

    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, info.source);
    GLint mag = 0, min = 0, wrapS = 0, wrapT = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(info.filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(info.filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    if (info.gray) {
        // One output column of the picture is the edge-to-edge texture step
        // along the output row divided by the output width.
        int bottomLeft = 0, bottomRight = 1;
        for (int i = 0; i < 4; ++i) {
            if (info.vertices[2 * i] < 0 && info.vertices[2 * i + 1] < 0) bottomLeft = i;
            if (info.vertices[2 * i] > 0 && info.vertices[2 * i + 1] < 0) bottomRight = i;
        }
        float width = static_cast<float>(info.viewportWidth);
        glUseProgram(env->grayProgram);
        glUniform1i(env->grayInputImage, 0);
        glUniform1i(env->grayFlipRb, info.flipRb);
        glUniform2f(env->grayUnit, (info.texcoords[2 * bottomRight] - info.texcoords[2 * bottomLeft]) / width,
                    (info.texcoords[2 * bottomRight + 1] - info.texcoords[2 * bottomLeft + 1]) / width);
        glUniform2f(env->grayColumns, static_cast<float>(info.viewportX), width / 4.f);
    } else {
        glUseProgram(env->rgbaProgram);
        glUniform1i(env->rgbaTex, 0);
        glUniform1i(env->rgbaFlipRb, info.flipRb);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, info.vertices);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 8, info.texcoords);

    glViewport(info.viewportX, info.viewportY, info.viewportWidth, info.viewportHeight);
    for (GLenum capability : kCapabilities) glDisable(capability);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    ++m_drawCount;

    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapS);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapT);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    return true;
}

void LEGLES20CommandBuffer::_waitUntilCompleted() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_condition.wait(lock, [this] {
        int32_t s = blitStatus.load(std::memory_order_acquire);
        return m_sync || s == LE_BLIT_STATUS_COMPLETED || s == LE_BLIT_STATUS_FAILED;
    });
}

void LEGLES20CommandBuffer::_waitUntilScheduled() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_condition.wait(lock, [this] {
        int32_t s = blitStatus.load(std::memory_order_acquire);
        return m_sync || s == LE_BLIT_STATUS_EXECUTING || s == LE_BLIT_STATUS_COMPLETED || s == LE_BLIT_STATUS_FAILED;
    });
}

}  // namespace Zask
