#include "platform/metal/RenderPass.h"

#include <GLES3/gl32.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/metal/Buffer.h"
#include "platform/metal/CommandBuffer.h"
#include "platform/metal/Device.h"
#include "platform/metal/Sampler.h"
#include "platform/metal/Texture.h"

namespace platform::mtl {

namespace {

// Recorded commands outlive the encoder: they hold their textures themselves.
std::shared_ptr<Texture> hold(Texture* texture) {
    if (!texture) return nullptr;
    texture->retain();
    return std::shared_ptr<Texture>(texture, [](Texture* t) { t->release(); });
}

void attach(GLenum attachment, Texture* texture, const RenderPassAttachment& a) {
    switch (texture->glTarget()) {
    case GL_TEXTURE_2D:
    case GL_TEXTURE_2D_MULTISAMPLE:
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, texture->glTarget(), texture->glName(), a.level);
        break;
    case GL_TEXTURE_CUBE_MAP:
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, GL_TEXTURE_CUBE_MAP_POSITIVE_X + a.slice,
                               texture->glName(), a.level);
        break;
    case GL_TEXTURE_3D:
        glFramebufferTextureLayer(GL_DRAW_FRAMEBUFFER, attachment, texture->glName(), a.level, a.depthPlane);
        break;
    default:
        glFramebufferTextureLayer(GL_DRAW_FRAMEBUFFER, attachment, texture->glName(), a.level, a.slice);
        break;
    }
}

void clearColor(int index, const Texture* texture, const ClearColor& c) {
    const GlFormat& gl = texture->glFormat();
    bool isInteger = gl.format == GL_RED_INTEGER || gl.format == GL_RG_INTEGER || gl.format == GL_RGB_INTEGER ||
                     gl.format == GL_RGBA_INTEGER;
    bool isSigned = gl.type == GL_BYTE || gl.type == GL_SHORT || gl.type == GL_INT;
    if (isInteger && isSigned) {
        GLint v[4] = {GLint(c.red), GLint(c.green), GLint(c.blue), GLint(c.alpha)};
        glClearBufferiv(GL_COLOR, index, v);
    } else if (isInteger) {
        GLuint v[4] = {GLuint(c.red), GLuint(c.green), GLuint(c.blue), GLuint(c.alpha)};
        glClearBufferuiv(GL_COLOR, index, v);
    } else if (gl.alphaOnly) {
        // Stored in red: the clear's alpha is what an A8 target keeps.
        GLfloat v[4] = {GLfloat(c.alpha), 0, 0, 1};
        glClearBufferfv(GL_COLOR, index, v);
    } else {
        GLfloat v[4] = {GLfloat(c.red), GLfloat(c.green), GLfloat(c.blue), GLfloat(c.alpha)};
        glClearBufferfv(GL_COLOR, index, v);
    }
}

}  // namespace

CommandEncoder::CommandEncoder(CommandBuffer* commandBuffer) : m_commandBuffer(commandBuffer) {
    m_commandBuffer->retain();
}

CommandEncoder::~CommandEncoder() { m_commandBuffer->release(); }

bool CommandEncoder::record(std::function<void()> command) {
    if (m_ended) {
        std::fprintf(stderr, "[mtl] command on an ended encoder refused\n");
        return false;
    }
    return m_commandBuffer->record(std::move(command));
}

void CommandEncoder::useBuffer(Buffer* buffer) { m_commandBuffer->useBuffer(buffer); }

void CommandEncoder::endEncoding() {
    if (m_ended) return;
    onEnd();
    m_ended = true;
    m_commandBuffer->encoderEnded();
}

RenderCommandEncoder::RenderCommandEncoder(CommandBuffer* commandBuffer, const RenderPassDescriptor& descriptor)
    : CommandEncoder(commandBuffer), m_descriptor(descriptor), m_framebuffer(std::make_shared<unsigned>(0)) {
    // The pass's size is the smallest attachment's size at its level.
    bool any = false;
    auto consider = [&](const RenderPassAttachment& a) {
        if (!a.texture) return;
        int w = std::max(1, a.texture->width() >> a.level), h = std::max(1, a.texture->height() >> a.level);
        m_width = any ? std::min(m_width, w) : w;
        m_height = any ? std::min(m_height, h) : h;
        any = true;
    };
    for (const auto& a : m_descriptor.colorAttachments) consider(a);
    consider(m_descriptor.depthAttachment);
    consider(m_descriptor.stencilAttachment);

    struct Pass {
        std::shared_ptr<Texture> colors[RenderPassDescriptor::kMaxColorAttachments];
        std::shared_ptr<Texture> depth, stencil;
    };
    auto pass = std::make_shared<Pass>();
    for (int i = 0; i < RenderPassDescriptor::kMaxColorAttachments; ++i)
        pass->colors[i] = hold(m_descriptor.colorAttachments[i].texture);
    pass->depth = hold(m_descriptor.depthAttachment.texture);
    pass->stencil = hold(m_descriptor.stencilAttachment.texture);
    RenderPassDescriptor d = m_descriptor;
    int width = m_width, height = m_height;
    std::shared_ptr<unsigned> fbo = m_framebuffer;
    CommandEncoder::record([fbo, pass, d, width, height] {
        glGenFramebuffers(1, fbo.get());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, *fbo);
        GLenum drawBuffers[RenderPassDescriptor::kMaxColorAttachments];
        int count = 0;
        for (int i = 0; i < RenderPassDescriptor::kMaxColorAttachments; ++i) {
            drawBuffers[i] = GL_NONE;
            if (!pass->colors[i]) continue;
            attach(GL_COLOR_ATTACHMENT0 + i, pass->colors[i].get(), d.colorAttachments[i]);
            drawBuffers[i] = GL_COLOR_ATTACHMENT0 + i;
            count = i + 1;
        }
        if (pass->depth && pass->stencil && pass->depth == pass->stencil) {
            attach(GL_DEPTH_STENCIL_ATTACHMENT, pass->depth.get(), d.depthAttachment);
        } else {
            if (pass->depth) attach(GL_DEPTH_ATTACHMENT, pass->depth.get(), d.depthAttachment);
            if (pass->stencil) attach(GL_STENCIL_ATTACHMENT, pass->stencil.get(), d.stencilAttachment);
        }
        glDrawBuffers(count, drawBuffers);
        GLenum status = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            std::fprintf(stderr, "[mtl] render pass framebuffer incomplete (0x%x): nothing drawn\n", status);
            return;
        }
        glViewport(0, 0, width, height);
        glDepthRangef(0.0f, 1.0f);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        for (int i = 0; i < count; ++i)
            if (pass->colors[i] && d.colorAttachments[i].loadAction == LoadAction::Clear)
                clearColor(i, pass->colors[i].get(), d.colorAttachments[i].clearColor);
        if (pass->depth && d.depthAttachment.loadAction == LoadAction::Clear) {
            glDepthMask(GL_TRUE);
            GLfloat depth = GLfloat(d.depthAttachment.clearDepth);
            glClearBufferfv(GL_DEPTH, 0, &depth);
        }
        if (pass->stencil && d.stencilAttachment.loadAction == LoadAction::Clear) {
            glStencilMask(0xff);
            GLint stencil = GLint(d.stencilAttachment.clearStencil);
            glClearBufferiv(GL_STENCIL, 0, &stencil);
        }
    });
}

RenderCommandEncoder::~RenderCommandEncoder() {
    // An encoder dropped without endEncoding still lets its framebuffer go.
    if (!m_ended) {
        std::fprintf(stderr, "[mtl] render encoder released without endEncoding\n");
        endEncoding();
    }
}

void RenderCommandEncoder::onEnd() {
    Device* device = m_commandBuffer->device();
    std::shared_ptr<unsigned> fbo = m_framebuffer;
    const unsigned samplerUnits = m_samplerUnits;
    CommandEncoder::record([fbo, device, samplerUnits] {
        // Samplers stay out of later GL work that samples without one.
        for (int unit = 0; unit < 2 * kTextureSlots; ++unit)
            if (samplerUnits & (1u << unit)) glBindSampler(static_cast<GLuint>(unit), 0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        if (*fbo) glDeleteFramebuffers(1, fbo.get());
        *fbo = 0;
        glDisable(GL_SCISSOR_TEST);
        device->setUpperLeftOrigin(true);
    });
}

void RenderCommandEncoder::setViewport(const Viewport& v) {
    Device* device = m_commandBuffer->device();
    record([v, device] {
        if (v.height < 0) {
            device->setUpperLeftOrigin(false);
            glViewport(GLint(v.originX), GLint(v.originY + v.height), GLsizei(v.width), GLsizei(-v.height));
        } else {
            device->setUpperLeftOrigin(true);
            glViewport(GLint(v.originX), GLint(v.originY), GLsizei(v.width), GLsizei(v.height));
        }
        glDepthRangef(GLfloat(v.znear), GLfloat(v.zfar));
    });
}

void RenderCommandEncoder::setScissorRect(const ScissorRect& r) {
    if (r.x < 0 || r.y < 0 || r.width < 0 || r.height < 0 || r.x + r.width > m_width || r.y + r.height > m_height) {
        std::fprintf(stderr, "[mtl] scissor rect (%d,%d %dx%d) outside the %dx%d pass refused\n", r.x, r.y, r.width,
                     r.height, m_width, m_height);
        return;
    }
    record([r] {
        glEnable(GL_SCISSOR_TEST);
        glScissor(r.x, r.y, r.width, r.height);
    });
}

void RenderCommandEncoder::setTexture(bool vertexStage, Texture* texture, int index) {
    if (index < 0 || index >= kTextureSlots) {
        std::fprintf(stderr, "[mtl] texture slot %d outside 0..%d refused\n", index, kTextureSlots - 1);
        return;
    }
    const GLenum unit = GL_TEXTURE0 + static_cast<GLenum>(textureUnit(vertexStage, index));
    auto held = hold(texture);
    record([held, unit] {
        glActiveTexture(unit);
        if (held) glBindTexture(held->glTarget(), held->glName());
        else glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);
    });
}

void RenderCommandEncoder::setSamplerState(bool vertexStage, SamplerState* sampler, int index) {
    if (index < 0 || index >= kTextureSlots) {
        std::fprintf(stderr, "[mtl] sampler slot %d outside 0..%d refused\n", index, kTextureSlots - 1);
        return;
    }
    const int unit = textureUnit(vertexStage, index);
    std::shared_ptr<SamplerState> held;
    if (sampler) {
        sampler->retain();
        held = std::shared_ptr<SamplerState>(sampler, [](SamplerState* s) { s->release(); });
    }
    if (record([held, unit] { glBindSampler(static_cast<GLuint>(unit), held ? held->glName() : 0); }))
        m_samplerUnits |= 1u << unit;
}

void RenderCommandEncoder::setBuffer(bool vertexStage, Buffer* buffer, size_t offset, int index) {
    if (index < 0 || index >= kBufferSlots) {
        std::fprintf(stderr, "[mtl] buffer slot %d outside 0..%d refused\n", index, kBufferSlots - 1);
        return;
    }
    std::shared_ptr<Buffer> held;
    if (buffer) {
        buffer->retain();
        held = std::shared_ptr<Buffer>(buffer, [](Buffer* b) { b->release(); });
        useBuffer(buffer);
    }
    std::shared_ptr<Bindings> bindings = m_bindings;
    record([bindings, held, offset, vertexStage, index] {
        BufferBinding& slot = (vertexStage ? bindings->vertex : bindings->fragment)[index];
        slot = BufferBinding();
        slot.buffer = held;
        slot.offset = offset;
    });
}

void RenderCommandEncoder::setBytes(bool vertexStage, const void* bytes, size_t length, int index) {
    if (index < 0 || index >= kBufferSlots || (!bytes && length)) {
        std::fprintf(stderr, "[mtl] bytes for slot %d refused\n", index);
        return;
    }
    auto copy = std::make_shared<std::vector<uint8_t>>(static_cast<const uint8_t*>(bytes),
                                                       static_cast<const uint8_t*>(bytes) + length);
    std::shared_ptr<Bindings> bindings = m_bindings;
    record([bindings, copy, vertexStage, index] {
        BufferBinding& slot = (vertexStage ? bindings->vertex : bindings->fragment)[index];
        slot = BufferBinding();
        slot.bytes = copy;
    });
}

BlitCommandEncoder::BlitCommandEncoder(CommandBuffer* commandBuffer) : CommandEncoder(commandBuffer) {}

void BlitCommandEncoder::generateMipmaps(Texture* texture) {
    if (!texture) return;
    auto held = hold(texture);
    record([held] {
        glBindTexture(held->glTarget(), held->glName());
        glGenerateMipmap(held->glTarget());
        glBindTexture(held->glTarget(), 0);
    });
}

void BlitCommandEncoder::copyFromTexture(Texture* source, int sourceSlice, int sourceLevel, int x, int y, int width,
                                         int height, Texture* destination, int destinationSlice, int destinationLevel,
                                         int destX, int destY) {
    if (!source || !destination || source->pixelFormat() != destination->pixelFormat() || width <= 0 || height <= 0 ||
        x < 0 || y < 0 || destX < 0 || destY < 0 || sourceLevel < 0 || destinationLevel < 0 ||
        sourceLevel >= source->mipmapLevelCount() || destinationLevel >= destination->mipmapLevelCount() ||
        x + width > std::max(1, source->width() >> sourceLevel) ||
        y + height > std::max(1, source->height() >> sourceLevel) ||
        destX + width > std::max(1, destination->width() >> destinationLevel) ||
        destY + height > std::max(1, destination->height() >> destinationLevel)) {
        std::fprintf(stderr, "[mtl] texture copy outside its textures or between formats refused\n");
        return;
    }
    auto src = hold(source), dst = hold(destination);
    record([=] {
        GLenum srcTarget = src->glTarget() == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP : src->glTarget();
        GLenum dstTarget = dst->glTarget();
        int srcZ = src->glTarget() == GL_TEXTURE_2D ? 0 : sourceSlice;
        int dstZ = dst->glTarget() == GL_TEXTURE_2D ? 0 : destinationSlice;
        glCopyImageSubData(src->glName(), srcTarget, sourceLevel, x, y, srcZ, dst->glName(), dstTarget,
                           destinationLevel, destX, destY, dstZ, width, height, 1);
        dst->copyCompressed(src.get(), srcZ, sourceLevel, x, y, width, height, dstZ, destinationLevel, destX, destY);
    });
}

}  // namespace platform::mtl
