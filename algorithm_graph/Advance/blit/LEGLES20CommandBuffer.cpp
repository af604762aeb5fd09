#include "algorithm_graph/Advance/blit/LEGLES20CommandBuffer.h"

#include <GLES3/gl3.h>

#include "algorithm_graph/Advance/blit/LEGLTexture.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "foundation/log/LELogSystem.h"
#include "platform/gl/GLErrorStash.h"

namespace Zask {

namespace {

const GLenum kCapabilities[9] = {GL_CULL_FACE,  GL_POLYGON_OFFSET_FILL, GL_SAMPLE_COVERAGE,
                                 GL_SAMPLE_ALPHA_TO_COVERAGE, GL_SCISSOR_TEST, GL_STENCIL_TEST,
                                 GL_DEPTH_TEST, GL_DITHER, GL_BLEND};
const GLenum kEs3PixelStore[8] = {GL_PACK_ROW_LENGTH,   GL_PACK_SKIP_ROWS,    GL_PACK_SKIP_PIXELS,
                                  GL_UNPACK_ROW_LENGTH, GL_UNPACK_IMAGE_HEIGHT, GL_UNPACK_SKIP_ROWS,
                                  GL_UNPACK_SKIP_PIXELS, GL_UNPACK_SKIP_IMAGES};

// Everything a blit touches on the context it runs on.  A synchronous blit
// runs on the host's own context between its draws, so all of it goes back.
// On ES3 that includes the pixel-store and pixel-buffer state of reads and
// uploads, separate read and draw framebuffers, the vertex array object and
// the sampler of unit 0 (a bound VAO refuses client arrays; a bound sampler
// overrides the filter of the draw).
struct HostGlState {
    struct Attribute {
        GLint enabled = 0, size = 4, type = GL_FLOAT, normalized = 0, stride = 0, buffer = 0;
        GLint divisor = 0, integer = 0;
        void* pointer = nullptr;
    };
    bool es3 = false;
    GLint framebuffer = 0, readFramebuffer = 0, program = 0, activeTexture = GL_TEXTURE0, texture0 = 0;
    GLint arrayBuffer = 0, vertexArray = 0, sampler0 = 0;
    GLint viewport[4] = {};
    GLboolean capabilities[9] = {};
    GLboolean rasterizerDiscard = GL_FALSE;
    GLboolean colorMask[4] = {};
    GLint packAlignment = 4, unpackAlignment = 4;
    // ES3 only: GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS, GL_PACK_SKIP_PIXELS, then the five unpack values.
    GLint pixelStore[8] = {};
    GLint packBuffer = 0, unpackBuffer = 0;
    Attribute attributes[2];

    void save(bool isEs3) {
        es3 = isEs3;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
        if (es3) {
            glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
            glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
            glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
            glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpackBuffer);
            for (int i = 0; i < 8; ++i) glGetIntegerv(kEs3PixelStore[i], &pixelStore[i]);
            rasterizerDiscard = glIsEnabled(GL_RASTERIZER_DISCARD);
            // The blit draws in the default vertex array: its attributes are the ones to keep.
            if (vertexArray != 0) glBindVertexArray(0);
        }
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture0);
        if (es3) glGetIntegerv(GL_SAMPLER_BINDING, &sampler0);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
        glGetIntegerv(GL_VIEWPORT, viewport);
        for (int i = 0; i < 9; ++i) capabilities[i] = glIsEnabled(kCapabilities[i]);
        glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
        glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment);
        for (GLuint i = 0; i < 2; ++i) {
            Attribute& a = attributes[i];
            glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &a.enabled);
            glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_SIZE, &a.size);
            glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_TYPE, &a.type);
            glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &a.normalized);
            glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &a.stride);
            glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &a.buffer);
            glGetVertexAttribPointerv(i, GL_VERTEX_ATTRIB_ARRAY_POINTER, &a.pointer);
            if (es3) {
                glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_DIVISOR, &a.divisor);
                glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_INTEGER, &a.integer);
            }
        }
    }

    void restore() const {
        for (GLuint i = 0; i < 2; ++i) {
            const Attribute& a = attributes[i];
            // A pointer into a buffer object is an offset into the buffer bound with it.
            glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(a.buffer));
            if (a.integer)
                glVertexAttribIPointer(i, a.size, static_cast<GLenum>(a.type), a.stride, a.pointer);
            else
                glVertexAttribPointer(i, a.size, static_cast<GLenum>(a.type), static_cast<GLboolean>(a.normalized),
                                      a.stride, a.pointer);
            if (es3) glVertexAttribDivisor(i, static_cast<GLuint>(a.divisor));
            if (a.enabled) glEnableVertexAttribArray(i);
            else glDisableVertexAttribArray(i);
        }
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
        if (es3) {
            glBindVertexArray(static_cast<GLuint>(vertexArray));
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
            glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
            glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(packBuffer));
            glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(unpackBuffer));
            for (int i = 0; i < 8; ++i) glPixelStorei(kEs3PixelStore[i], pixelStore[i]);
            if (rasterizerDiscard) glEnable(GL_RASTERIZER_DISCARD);
            glBindSampler(0, static_cast<GLuint>(sampler0));
        } else {
            glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
        }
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
        glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);
    }
};

// The pixel-transfer state every blit works with: tight rows of four-byte
// texels in client memory, the default vertex array, no sampler object and
// no rasterizer discard.  Set before every buffer (a synchronous one found
// the host's values, saved above).
void useBlitTransferState(bool es3) {
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (!es3) return;
    for (GLenum name : kEs3PixelStore) glPixelStorei(name, 0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glBindVertexArray(0);
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(0, 0);
    glDisable(GL_RASTERIZER_DISCARD);
    glVertexAttribDivisor(0, 0);
    glVertexAttribDivisor(1, 0);
}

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

// Gives the env's target texture storage of the output size; leaves it bound.
void allocateTarget(GLES20Env* env, int32_t width, int32_t height, uint32_t internal, uint32_t glFormat,
                    uint32_t glType) {
    glBindTexture(GL_TEXTURE_2D, env->targetTexture);
    if (env->targetWidth == width && env->targetHeight == height && env->targetInternalFormat == internal) return;
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), width, height, 0, glFormat, glType, nullptr);
    env->targetWidth = width;
    env->targetHeight = height;
    env->targetInternalFormat = internal;
}

}  // namespace

bool needsRedBlueExchange(LEPixelFormat a, LEPixelFormat b) {
    auto rgbaOrGray = [](LEPixelFormat f) { return f == LE_PIXEL_FORMAT_RGBA8 || f == LE_PIXEL_FORMAT_GRAY8; };
    return (a == LE_PIXEL_FORMAT_BGRA8 && rgbaOrGray(b)) || (b == LE_PIXEL_FORMAT_BGRA8 && rgbaOrGray(a));
}

// ---- encoder ---------------------------------------------------------------

void LEGLES20CommandEncoder::_readTexture(const LETextureReadDescriptor& d) {
    // An output format that does not map (-1 included) is recorded all the
    // same: its execution fails the buffer instead of completing with nothing read.
    if (m_ended) return;
    auto c = std::make_unique<LETextureReadCommand>();
    // An empty source rectangle would stretch one point over the whole output.
    c->refused = d.width <= 0 || d.height <= 0;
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
    if (m_ended) return;
    auto c = std::make_unique<LEImageReadCommand>();
    // An empty source rectangle would stretch one point over the whole output.
    c->refused = d.width <= 0 || d.height <= 0;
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
    // An empty source rectangle would stretch one point over the whole output.
    c->refused = d.width <= 0 || d.height <= 0;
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
    auto c = std::make_unique<LETextureBlitCommand>();
    if (!dst || dst->pixelFormat != format) {
        ZASK_ASSERT_LINE("dstTexture->pixelFormat == dstPixelFormat");
        c->refused = true;
        m_commands.push_back({LE_BLIT_COMMAND_TEXTURE_BLIT, std::move(c)});
        return;
    }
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
        // Only a buffer that never ran: a finished one keeps its own status.
        if (blitStatus.load(std::memory_order_acquire) == LE_BLIT_STATUS_MADE)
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
        // The host's pending errors are set aside (and raised again below):
        // only errors this buffer causes fail it.
        platform::GLErrorStash hostErrors;
        hostErrors.take();
        HostGlState host;
        if (m_sync) host.save(env->es3);
        useBlitTransferState(env->es3);
        bool ok = true;
        for (auto& command : m_commands) {
            glGenFramebuffers(1, &env->framebuffer);
            bool done = !command.record->refused;
            if (done) {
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
                        break;
                }
            }
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glDeleteFramebuffers(1, &env->framebuffer);
            env->framebuffer = 0;
            // Errors now are this command's own; they are consumed with its failure.
            platform::GLErrorStash own;
            own.take();
            if (own.count() > 0) done = false;
            ok = ok && done;
        }
        if (m_sync) host.restore();
        if (hostErrors.restore(env->es3) > 0)
            LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG,
                    "Blit found a GL error pending before it ran that cannot be raised again");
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
    allocateTarget(env, c.outputWidth, c.outputHeight, internal, glFormat, glType);
    glBindTexture(GL_TEXTURE_2D, 0);
    TextureDrawInfo info = drawInfo(c, source->glName, env->targetTexture, static_cast<int32_t>(source->width),
                                    static_cast<int32_t>(source->height), c.outputWidth, c.outputHeight,
                                    filterValue(c.filter), c.outputFormat == LE_PIXEL_FORMAT_GRAY8);
    if (!drawTexture(env, info)) return false;
    glReadPixels(0, 0, c.outputWidth, c.outputHeight, glFormat, glType, c.output);
    return true;
}

bool LEGLES20CommandBuffer::executeCommand(GLES20Env* env, LEImageReadCommand& c) {
    uint32_t glFormat, glType, internal, sourceFormat, sourceType, sourceInternal;
    if (!mapFormat(c.outputFormat, glFormat, glType, internal) ||
        !mapFormat(c.sourceFormat, sourceFormat, sourceType, sourceInternal))
        return false;
    if (!c.source || c.sourceWidth <= 0 || c.sourceHeight <= 0 ||
        !validReadOutput(c.output, c.outputWidth, c.outputHeight, c.outputFormat))
        return false;
    GLint filter = static_cast<GLint>(filterValue(c.filter));
    glActiveTexture(GL_TEXTURE0);
    for (GLuint texture : {env->sourceTexture, env->targetTexture}) {
        if (texture == env->sourceTexture) {
            glBindTexture(GL_TEXTURE_2D, texture);
            glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(sourceInternal), c.sourceWidth, c.sourceHeight, 0,
                         sourceFormat, sourceType, c.source);
        } else {
            allocateTarget(env, c.outputWidth, c.outputHeight, internal, glFormat, glType);
        }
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
    // A waiter on another context uses the destination as soon as the buffer
    // completes: a worker finishes the draw (a flush alone orders nothing
    // across contexts); on the caller's own context a flush is enough.
    if (m_sync) glFlush();
    else glFinish();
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
