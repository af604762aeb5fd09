#include "platform/metal/RenderPass.h"

#include <GLES3/gl32.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/metal/Buffer.h"
#include "platform/metal/CommandBuffer.h"
#include "platform/metal/Device.h"
#include "platform/metal/Pipeline.h"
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
    if (m_pipelineState) m_pipelineState->release();
    if (m_depthStencilState) m_depthStencilState->release();
}

void RenderCommandEncoder::stateChanged() {
    std::shared_ptr<State> replay = m_replayState;
    const State copy = m_state;
    record([replay, copy] { *replay = copy; });
}

void RenderCommandEncoder::setCullMode(CullMode mode) {
    m_state.cullMode = mode;
    stateChanged();
}

void RenderCommandEncoder::setFrontFacingWinding(Winding winding) {
    m_state.winding = winding;
    stateChanged();
}

void RenderCommandEncoder::setTriangleFillMode(TriangleFillMode mode) {
    m_state.fillMode = mode;
    stateChanged();
}

void RenderCommandEncoder::setDepthClipMode(DepthClipMode mode) {
    m_state.depthClipMode = mode;
    stateChanged();
}

void RenderCommandEncoder::setDepthBias(float depthBias, float slopeScale, float clamp) {
    m_state.depthBias = depthBias;
    m_state.slopeScale = slopeScale;
    m_state.clamp = clamp;
    stateChanged();
}

void RenderCommandEncoder::setStencilReferenceValues(uint32_t front, uint32_t back) {
    m_state.frontReference = front;
    m_state.backReference = back;
    stateChanged();
}

void RenderCommandEncoder::setBlendColor(float red, float green, float blue, float alpha) {
    m_state.blendColor[0] = red;
    m_state.blendColor[1] = green;
    m_state.blendColor[2] = blue;
    m_state.blendColor[3] = alpha;
    stateChanged();
}

void RenderCommandEncoder::setRenderPipelineState(RenderPipelineState* state) {
    if (state) state->retain();
    if (m_pipelineState) m_pipelineState->release();
    m_pipelineState = state;
}

void RenderCommandEncoder::setDepthStencilState(DepthStencilState* state) {
    if (state) state->retain();
    if (m_depthStencilState) m_depthStencilState->release();
    m_depthStencilState = state;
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
    m_state.viewport = v;
    m_state.hasViewport = true;
    stateChanged();  // draws need the viewport's direction for facing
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
    m_state.scissor = r;
    m_state.hasScissor = true;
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
    std::shared_ptr<Bindings> bindings = m_bindings;
    record([held, unit, bindings, vertexStage, index] {
        (vertexStage ? bindings->vertexTextures : bindings->fragmentTextures)[index] = held;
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

// ---------------------------------------------------------------- draws

struct RenderCommandEncoder::DrawCall {
    enum class Kind { Primitives, Indexed, Indirect, IndexedIndirect } kind = Kind::Primitives;
    PrimitiveType type = PrimitiveType::Triangle;
    uint64_t first = 0, count = 0, instances = 1;
    IndexType indexType = IndexType::UInt16;
    std::shared_ptr<Buffer> indexBuffer;
    uint64_t indexOffset = 0;
    std::shared_ptr<Buffer> indirectBuffer;
    uint64_t indirectOffset = 0;
    std::shared_ptr<RenderPipelineState> pipeline;
    std::shared_ptr<DepthStencilState> depthStencil;
};

namespace {

template <class T>
std::shared_ptr<T> holdObject(T* object) {
    if (!object) return nullptr;
    object->retain();
    return std::shared_ptr<T>(object, [](T* o) { o->release(); });
}

GLenum glBlendFactor(BlendFactor f) {
    switch (f) {
    case BlendFactor::Zero: return GL_ZERO;
    case BlendFactor::One: return GL_ONE;
    case BlendFactor::SourceColor: return GL_SRC_COLOR;
    case BlendFactor::OneMinusSourceColor: return GL_ONE_MINUS_SRC_COLOR;
    case BlendFactor::SourceAlpha: return GL_SRC_ALPHA;
    case BlendFactor::OneMinusSourceAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::DestinationColor: return GL_DST_COLOR;
    case BlendFactor::OneMinusDestinationColor: return GL_ONE_MINUS_DST_COLOR;
    case BlendFactor::DestinationAlpha: return GL_DST_ALPHA;
    case BlendFactor::OneMinusDestinationAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case BlendFactor::SourceAlphaSaturated: return GL_SRC_ALPHA_SATURATE;
    case BlendFactor::BlendColor: return GL_CONSTANT_COLOR;
    case BlendFactor::OneMinusBlendColor: return GL_ONE_MINUS_CONSTANT_COLOR;
    case BlendFactor::BlendAlpha: return GL_CONSTANT_ALPHA;
    case BlendFactor::OneMinusBlendAlpha: return GL_ONE_MINUS_CONSTANT_ALPHA;
    }
    return GL_ONE;
}

GLenum glBlendOp(BlendOperation op) {
    switch (op) {
    case BlendOperation::Add: return GL_FUNC_ADD;
    case BlendOperation::Subtract: return GL_FUNC_SUBTRACT;
    case BlendOperation::ReverseSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    case BlendOperation::Min: return GL_MIN;
    case BlendOperation::Max: return GL_MAX;
    }
    return GL_FUNC_ADD;
}

GLenum glStencilOp(StencilOperation op) {
    static const GLenum kOps[8] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return kOps[static_cast<unsigned>(op) & 7];
}

GLenum glCompare(CompareFunction f) { return GL_NEVER + (static_cast<unsigned>(f) & 7); }

GLenum glPrimitive(PrimitiveType t) {
    switch (t) {
    case PrimitiveType::Point: return GL_POINTS;
    case PrimitiveType::Line: return GL_LINES;
    case PrimitiveType::LineStrip: return GL_LINE_STRIP;
    case PrimitiveType::Triangle: return GL_TRIANGLES;
    case PrimitiveType::TriangleStrip: return GL_TRIANGLE_STRIP;
    }
    return GL_TRIANGLES;
}

// GL's attribute layout of a vertex format: components, type, normalised, integer.
bool glVertexFormat(VertexFormat f, GLint& n, GLenum& type, GLboolean& normalized, bool& integer) {
    using F = VertexFormat;
    normalized = GL_FALSE;
    integer = false;
    auto set = [&](GLint c, GLenum t, bool norm, bool in) {
        n = c;
        type = t;
        normalized = norm ? GL_TRUE : GL_FALSE;
        integer = in;
        return true;
    };
    switch (f) {
    case F::Float: return set(1, GL_FLOAT, false, false);
    case F::Float2: return set(2, GL_FLOAT, false, false);
    case F::Float3: return set(3, GL_FLOAT, false, false);
    case F::Float4: return set(4, GL_FLOAT, false, false);
    case F::Half: return set(1, GL_HALF_FLOAT, false, false);
    case F::Half2: return set(2, GL_HALF_FLOAT, false, false);
    case F::Half3: return set(3, GL_HALF_FLOAT, false, false);
    case F::Half4: return set(4, GL_HALF_FLOAT, false, false);
    case F::UCharNormalized: return set(1, GL_UNSIGNED_BYTE, true, false);
    case F::UChar2Normalized: return set(2, GL_UNSIGNED_BYTE, true, false);
    case F::UChar3Normalized: return set(3, GL_UNSIGNED_BYTE, true, false);
    case F::UChar4Normalized: return set(4, GL_UNSIGNED_BYTE, true, false);
    case F::CharNormalized: return set(1, GL_BYTE, true, false);
    case F::Char2Normalized: return set(2, GL_BYTE, true, false);
    case F::Char3Normalized: return set(3, GL_BYTE, true, false);
    case F::Char4Normalized: return set(4, GL_BYTE, true, false);
    case F::UShortNormalized: return set(1, GL_UNSIGNED_SHORT, true, false);
    case F::UShort2Normalized: return set(2, GL_UNSIGNED_SHORT, true, false);
    case F::UShort3Normalized: return set(3, GL_UNSIGNED_SHORT, true, false);
    case F::UShort4Normalized: return set(4, GL_UNSIGNED_SHORT, true, false);
    case F::ShortNormalized: return set(1, GL_SHORT, true, false);
    case F::Short2Normalized: return set(2, GL_SHORT, true, false);
    case F::Short3Normalized: return set(3, GL_SHORT, true, false);
    case F::Short4Normalized: return set(4, GL_SHORT, true, false);
    case F::UChar: return set(1, GL_UNSIGNED_BYTE, false, true);
    case F::UChar2: return set(2, GL_UNSIGNED_BYTE, false, true);
    case F::UChar3: return set(3, GL_UNSIGNED_BYTE, false, true);
    case F::UChar4: return set(4, GL_UNSIGNED_BYTE, false, true);
    case F::Char: return set(1, GL_BYTE, false, true);
    case F::Char2: return set(2, GL_BYTE, false, true);
    case F::Char3: return set(3, GL_BYTE, false, true);
    case F::Char4: return set(4, GL_BYTE, false, true);
    case F::UShort: return set(1, GL_UNSIGNED_SHORT, false, true);
    case F::UShort2: return set(2, GL_UNSIGNED_SHORT, false, true);
    case F::UShort3: return set(3, GL_UNSIGNED_SHORT, false, true);
    case F::UShort4: return set(4, GL_UNSIGNED_SHORT, false, true);
    case F::Short: return set(1, GL_SHORT, false, true);
    case F::Short2: return set(2, GL_SHORT, false, true);
    case F::Short3: return set(3, GL_SHORT, false, true);
    case F::Short4: return set(4, GL_SHORT, false, true);
    case F::UInt: return set(1, GL_UNSIGNED_INT, false, true);
    case F::UInt2: return set(2, GL_UNSIGNED_INT, false, true);
    case F::UInt3: return set(3, GL_UNSIGNED_INT, false, true);
    case F::UInt4: return set(4, GL_UNSIGNED_INT, false, true);
    case F::Int: return set(1, GL_INT, false, true);
    case F::Int2: return set(2, GL_INT, false, true);
    case F::Int3: return set(3, GL_INT, false, true);
    case F::Int4: return set(4, GL_INT, false, true);
    default: return false;
    }
}

// Worker only: one draw with everything set before it.
void replayDraw(const RenderCommandEncoder::DrawCall& call, const RenderCommandEncoder::Bindings& bindings,
                const RenderCommandEncoder::State& state, int attachments) {
    const RenderPipelineDescriptor& d = call.pipeline->descriptor();
    std::vector<GLuint> temporary;
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glUseProgram(call.pipeline->glProgram());
    bool vertexSlot[RenderCommandEncoder::kBufferSlots] = {};
    for (int i = 0; i < VertexDescriptor::kMaxAttributes; ++i) {
        const VertexDescriptor::Attribute& a = d.vertexDescriptor.attributes[i];
        GLint n = 0;
        GLenum type = 0;
        GLboolean normalized = GL_FALSE;
        bool integer = false;
        if (a.bufferIndex >= static_cast<unsigned>(RenderCommandEncoder::kBufferSlots) ||
            !glVertexFormat(a.format, n, type, normalized, integer))
            continue;
        const RenderCommandEncoder::BufferBinding& b = bindings.vertex[a.bufferIndex];
        if (!b.buffer) continue;
        vertexSlot[a.bufferIndex] = true;
        const VertexDescriptor::Layout& layout = d.vertexDescriptor.layouts[a.bufferIndex];
        glBindBuffer(GL_ARRAY_BUFFER, b.buffer->glName());
        const auto* pointer = reinterpret_cast<const void*>(static_cast<uintptr_t>(b.offset + a.offset));
        if (integer)
            glVertexAttribIPointer(static_cast<GLuint>(i), n, type, static_cast<GLsizei>(layout.stride), pointer);
        else
            glVertexAttribPointer(static_cast<GLuint>(i), n, type, normalized, static_cast<GLsizei>(layout.stride), pointer);
        glVertexAttribDivisor(static_cast<GLuint>(i),
                              layout.stepFunction == VertexStepFunction::PerInstance ? layout.stepRate : 0);
        glEnableVertexAttribArray(static_cast<GLuint>(i));
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Block arguments: uniform and storage blocks read the slot of their
    // binding (the fragment stage's value wins where both stages set one).
    GLint maxUniform = 0, maxStorage = 0;
    glGetIntegerv(GL_MAX_UNIFORM_BUFFER_BINDINGS, &maxUniform);
    glGetIntegerv(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS, &maxStorage);
    for (const RenderCommandEncoder::BufferBinding* stage : {bindings.vertex, bindings.fragment}) {
        for (int slot = 0; slot < RenderCommandEncoder::kBufferSlots; ++slot) {
            const RenderCommandEncoder::BufferBinding& b = stage[slot];
            if (vertexSlot[slot] && stage == bindings.vertex) continue;
            GLuint name = 0;
            GLintptr offset = 0;
            GLsizeiptr size = 0;
            if (b.buffer) {
                name = b.buffer->glName();
                offset = static_cast<GLintptr>(b.offset);
                size = static_cast<GLsizeiptr>(b.buffer->length() - std::min(b.offset, b.buffer->length()));
            } else if (b.bytes && !b.bytes->empty()) {
                glGenBuffers(1, &name);
                glBindBuffer(GL_UNIFORM_BUFFER, name);
                glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(b.bytes->size()), b.bytes->data(), GL_STREAM_DRAW);
                glBindBuffer(GL_UNIFORM_BUFFER, 0);
                temporary.push_back(name);
                size = static_cast<GLsizeiptr>(b.bytes->size());
            }
            if (!name || size <= 0) continue;
            if (slot < maxUniform) glBindBufferRange(GL_UNIFORM_BUFFER, static_cast<GLuint>(slot), name, offset, size);
            if (slot < maxStorage) glBindBufferRange(GL_SHADER_STORAGE_BUFFER, static_cast<GLuint>(slot), name, offset, size);
        }
    }
    // Image uniforms read the texture of their slot through an image unit.
    std::vector<GLuint> imageUnits;
    for (const RenderPipelineState::ImageUniform& image : call.pipeline->imageUniforms()) {
        if (image.binding >= static_cast<unsigned>(RenderCommandEncoder::kTextureSlots)) continue;
        const std::shared_ptr<Texture>& t =
            (image.vertexOnly ? bindings.vertexTextures : bindings.fragmentTextures)[image.binding];
        if (!t) continue;
        const GLboolean layered = t->glTarget() == GL_TEXTURE_2D ? GL_FALSE : GL_TRUE;
        glBindImageTexture(image.binding, t->glName(), 0, layered, 0, GL_READ_WRITE, t->glFormat().internalFormat);
        imageUnits.push_back(image.binding);
    }
    // Output state.
    if (!d.rasterizationEnabled) glEnable(GL_RASTERIZER_DISCARD);
    for (int i = 0; i < attachments && i < RenderPipelineDescriptor::kMaxColorAttachments; ++i) {
        const RenderPipelineColorAttachment& c = d.colorAttachments[i];
        if (c.blendingEnabled) {
            glEnablei(GL_BLEND, static_cast<GLuint>(i));
            glBlendFuncSeparatei(static_cast<GLuint>(i), glBlendFactor(c.sourceRGBBlendFactor),
                                 glBlendFactor(c.destinationRGBBlendFactor), glBlendFactor(c.sourceAlphaBlendFactor),
                                 glBlendFactor(c.destinationAlphaBlendFactor));
            glBlendEquationSeparatei(static_cast<GLuint>(i), glBlendOp(c.rgbBlendOperation), glBlendOp(c.alphaBlendOperation));
        } else {
            glDisablei(GL_BLEND, static_cast<GLuint>(i));
        }
        glColorMaski(static_cast<GLuint>(i), (c.writeMask & ColorWriteMaskRed) != 0, (c.writeMask & ColorWriteMaskGreen) != 0,
                     (c.writeMask & ColorWriteMaskBlue) != 0, (c.writeMask & ColorWriteMaskAlpha) != 0);
    }
    glBlendColor(state.blendColor[0], state.blendColor[1], state.blendColor[2], state.blendColor[3]);
    if (state.cullMode == CullMode::None) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(state.cullMode == CullMode::Front ? GL_FRONT : GL_BACK);
    }
    // The platform decides facing in its window space (y down).  GL with the
    // upper-left origin agrees; a flipped viewport runs GL with the lower-left
    // origin, whose facing is the mirror image, so the winding is swapped.
    const bool flipped = state.hasViewport && state.viewport.height < 0;
    glFrontFace((state.winding == Winding::CounterClockwise) != flipped ? GL_CCW : GL_CW);
    if (state.depthBias != 0.0f || state.slopeScale != 0.0f) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(state.slopeScale, state.depthBias);
    }
    const DepthStencilDescriptor ds = call.depthStencil ? call.depthStencil->descriptor() : DepthStencilDescriptor();
    if (ds.depthCompareFunction == CompareFunction::Always && !ds.depthWriteEnabled) {
        glDisable(GL_DEPTH_TEST);
    } else {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(glCompare(ds.depthCompareFunction));
        glDepthMask(ds.depthWriteEnabled ? GL_TRUE : GL_FALSE);
    }
    if (ds.hasFrontFaceStencil || ds.hasBackFaceStencil) {
        glEnable(GL_STENCIL_TEST);
        const StencilDescriptor none{StencilOperation::Keep, StencilOperation::Keep, StencilOperation::Keep,
                                     CompareFunction::Always, 0xFFFFFFFFu, 0u};
        const StencilDescriptor& front = ds.hasFrontFaceStencil ? ds.frontFaceStencil : none;
        const StencilDescriptor& back = ds.hasBackFaceStencil ? ds.backFaceStencil : none;
        glStencilFuncSeparate(GL_FRONT, glCompare(front.stencilCompareFunction), static_cast<GLint>(state.frontReference),
                              front.readMask);
        glStencilFuncSeparate(GL_BACK, glCompare(back.stencilCompareFunction), static_cast<GLint>(state.backReference),
                              back.readMask);
        glStencilOpSeparate(GL_FRONT, glStencilOp(front.stencilFailureOperation), glStencilOp(front.depthFailureOperation),
                            glStencilOp(front.depthStencilPassOperation));
        glStencilOpSeparate(GL_BACK, glStencilOp(back.stencilFailureOperation), glStencilOp(back.depthFailureOperation),
                            glStencilOp(back.depthStencilPassOperation));
        glStencilMaskSeparate(GL_FRONT, front.writeMask);
        glStencilMaskSeparate(GL_BACK, back.writeMask);
    } else {
        glDisable(GL_STENCIL_TEST);
    }
    // The draw.
    const GLenum mode = glPrimitive(call.type);
    const GLenum indexType = call.indexType == IndexType::UInt32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    switch (call.kind) {
    case RenderCommandEncoder::DrawCall::Kind::Primitives:
        glDrawArraysInstanced(mode, static_cast<GLint>(call.first), static_cast<GLsizei>(call.count),
                              static_cast<GLsizei>(call.instances));
        break;
    case RenderCommandEncoder::DrawCall::Kind::Indexed:
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, call.indexBuffer->glName());
        glDrawElementsInstanced(mode, static_cast<GLsizei>(call.count), indexType,
                                reinterpret_cast<const void*>(static_cast<uintptr_t>(call.indexOffset)),
                                static_cast<GLsizei>(call.instances));
        break;
    case RenderCommandEncoder::DrawCall::Kind::Indirect:
        glBindBuffer(GL_DRAW_INDIRECT_BUFFER, call.indirectBuffer->glName());
        glDrawArraysIndirect(mode, reinterpret_cast<const void*>(static_cast<uintptr_t>(call.indirectOffset)));
        glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
        break;
    case RenderCommandEncoder::DrawCall::Kind::IndexedIndirect:
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, call.indexBuffer->glName());
        glBindBuffer(GL_DRAW_INDIRECT_BUFFER, call.indirectBuffer->glName());
        glDrawElementsIndirect(mode, indexType, reinterpret_cast<const void*>(static_cast<uintptr_t>(call.indirectOffset)));
        glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
        break;
    }
    // A draw that only writes buffers (rasterisation off) is seen by the
    // commands after it, which may read those buffers as indices or blocks.
    if (!d.rasterizationEnabled) glMemoryBarrier(GL_ALL_BARRIER_BITS);
    // Nothing of this draw's state leaks into later GL work.
    for (GLuint unit : imageUnits) glBindImageTexture(unit, 0, 0, GL_FALSE, 0, GL_READ_ONLY, GL_RGBA8);
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vao);
    if (!temporary.empty()) glDeleteBuffers(static_cast<GLsizei>(temporary.size()), temporary.data());
    glUseProgram(0);
    glDisable(GL_RASTERIZER_DISCARD);
    for (int i = 0; i < RenderPipelineDescriptor::kMaxColorAttachments; ++i) {
        glDisablei(GL_BLEND, static_cast<GLuint>(i));
        glColorMaski(static_cast<GLuint>(i), GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    glDisable(GL_CULL_FACE);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_STENCIL_TEST);
    glStencilMask(0xFFFFFFFFu);
}

}  // namespace

void RenderCommandEncoder::recordDraw(const std::shared_ptr<DrawCall>& call) {
    if (!m_pipelineState) {
        std::fprintf(stderr, "[mtl] draw without a render pipeline state refused\n");
        return;
    }
    call->pipeline = holdObject(m_pipelineState);
    call->depthStencil = holdObject(m_depthStencilState);
    if (call->indexBuffer) useBuffer(call->indexBuffer.get());
    if (call->indirectBuffer) useBuffer(call->indirectBuffer.get());
    std::shared_ptr<Bindings> bindings = m_bindings;
    std::shared_ptr<State> replayState = m_replayState;
    int attachments = 0;
    for (int i = 0; i < RenderPassDescriptor::kMaxColorAttachments; ++i)
        if (m_descriptor.colorAttachments[i].texture) attachments = i + 1;
    ++m_drawCount;
    record([call, bindings, replayState, attachments] { replayDraw(*call, *bindings, *replayState, attachments); });
}

void RenderCommandEncoder::drawPrimitives(PrimitiveType type, uint64_t vertexStart, uint64_t vertexCount,
                                          uint64_t instanceCount) {
    auto call = std::make_shared<DrawCall>();
    call->type = type;
    call->first = vertexStart;
    call->count = vertexCount;
    call->instances = instanceCount;
    recordDraw(call);
}

void RenderCommandEncoder::drawIndexedPrimitives(PrimitiveType type, uint64_t indexCount, IndexType indexType,
                                                 Buffer* indexBuffer, uint64_t indexBufferOffset, uint64_t instanceCount) {
    if (!indexBuffer) {
        std::fprintf(stderr, "[mtl] indexed draw without an index buffer refused\n");
        return;
    }
    auto call = std::make_shared<DrawCall>();
    call->kind = DrawCall::Kind::Indexed;
    call->type = type;
    call->count = indexCount;
    call->indexType = indexType;
    call->indexBuffer = holdObject(indexBuffer);
    call->indexOffset = indexBufferOffset;
    call->instances = instanceCount;
    recordDraw(call);
}

void RenderCommandEncoder::drawPrimitives(PrimitiveType type, Buffer* indirectBuffer, uint64_t indirectBufferOffset) {
    if (!indirectBuffer) {
        std::fprintf(stderr, "[mtl] indirect draw without an argument buffer refused\n");
        return;
    }
    auto call = std::make_shared<DrawCall>();
    call->kind = DrawCall::Kind::Indirect;
    call->type = type;
    call->indirectBuffer = holdObject(indirectBuffer);
    call->indirectOffset = indirectBufferOffset;
    recordDraw(call);
}

void RenderCommandEncoder::drawIndexedPrimitives(PrimitiveType type, IndexType indexType, Buffer* indexBuffer,
                                                 uint64_t indexBufferOffset, Buffer* indirectBuffer,
                                                 uint64_t indirectBufferOffset) {
    // GL reads indices from the start of the bound index buffer: the
    // argument buffer's first index does what the offset does here.
    if (!indexBuffer || !indirectBuffer || indexBufferOffset != 0) {
        std::fprintf(stderr, "[mtl] indexed indirect draw needs both buffers and index offset 0: refused\n");
        return;
    }
    auto call = std::make_shared<DrawCall>();
    call->kind = DrawCall::Kind::IndexedIndirect;
    call->type = type;
    call->indexType = indexType;
    call->indexBuffer = holdObject(indexBuffer);
    call->indirectBuffer = holdObject(indirectBuffer);
    call->indirectOffset = indirectBufferOffset;
    recordDraw(call);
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

void BlitCommandEncoder::copyFromBuffer(Buffer* source, size_t sourceOffset, Buffer* destination,
                                        size_t destinationOffset, size_t size) {
    if (!source || !destination || sourceOffset > source->length() || size > source->length() - sourceOffset ||
        destinationOffset > destination->length() || size > destination->length() - destinationOffset) {
        std::fprintf(stderr, "[mtl] buffer copy outside its buffers refused\n");
        return;
    }
    if (size == 0) return;
    useBuffer(source);
    m_commandBuffer->writesBuffer(destination);
    auto src = holdObject(source), dst = holdObject(destination);
    record([=] {
        glBindBuffer(GL_COPY_READ_BUFFER, src->glName());
        glBindBuffer(GL_COPY_WRITE_BUFFER, dst->glName());
        glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(sourceOffset),
                            static_cast<GLintptr>(destinationOffset), static_cast<GLsizeiptr>(size));
        glBindBuffer(GL_COPY_READ_BUFFER, 0);
        glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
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
