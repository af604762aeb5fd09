#include "graphics_device/RenderLib/GLES30/ContextGLES30.h"

#include "graphics_device/RenderLib/GLES2/GLFunctions.h"

namespace LustrinEngine {
namespace {

// Buffer targets of slots 2 to 5, with the binding query of each.
constexpr unsigned kExtraTargets[4] = {GL_PIXEL_PACK_BUFFER, GL_PIXEL_UNPACK_BUFFER, GL_TRANSFORM_FEEDBACK_BUFFER,
                                       GL_UNIFORM_BUFFER};
constexpr unsigned kExtraBindings[4] = {GL_PIXEL_PACK_BUFFER_BINDING, GL_PIXEL_UNPACK_BUFFER_BINDING,
                                        GL_TRANSFORM_FEEDBACK_BUFFER_BINDING, GL_UNIFORM_BUFFER_BINDING};
constexpr int kSlot3D = 4;
constexpr int kSlot2DArray = 9;

}  // namespace

ContextGLES30::~ContextGLES30() = default;

int ContextGLES30::BufferTargetTypeMap(unsigned target) const {
    for (int i = 0; i < 4; ++i)
        if (target == kExtraTargets[i]) return 2 + i;
    return ContextGLES2::BufferTargetTypeMap(target);
}

int ContextGLES30::ImageTypeMap(unsigned target) const {
    if (target == GL_TEXTURE_3D) return kSlot3D;
    if (target == GL_TEXTURE_2D_ARRAY) return kSlot2DArray;
    return ContextGLES2::ImageTypeMap(target);
}

int ContextGLES30::BufferUnitTypeMap(unsigned target) const {
    switch (target) {
        case GL_TRANSFORM_FEEDBACK_BUFFER: return 0;
        case GL_UNIFORM_BUFFER: return 1;
        default: return 2;
    }
}

int ContextGLES30::enableShift(unsigned capability) const {
    if (capability == GL_RASTERIZER_DISCARD) return 4;
    return ContextGLES2::enableShift(capability);
}

void ContextGLES30::stub_glBindBufferRange(unsigned target, unsigned index, unsigned buffer, int64_t offset,
                                           int64_t size) {
    if (index < static_cast<unsigned>(kIndexedBindingPoints)) {
        IndexedBinding& b = m_state.indexedBuffers[index][BufferUnitTypeMap(target)];
        b.buffer = buffer;
        b.offset = offset;
        b.size = size;
    }
    glf().glBindBufferRange(target, index, buffer, offset, size);
}

void ContextGLES30::stub_glBindBufferBase(unsigned target, unsigned index, unsigned buffer) {
    if (index < static_cast<unsigned>(kIndexedBindingPoints))
        m_state.indexedBuffers[index][BufferUnitTypeMap(target)].buffer = buffer;
    glf().glBindBufferBase(target, index, buffer);
}

void ContextGLES30::stub_glBindSampler(unsigned unit, unsigned sampler) {
    if (unit < static_cast<unsigned>(kSamplerSlots)) m_state.samplers[unit] = sampler;
    glf().glBindSampler(unit, sampler);
}

void ContextGLES30::setVertexArray(unsigned array) {
    m_state.vertexArray = array;
    glf().glBindVertexArray(array);
}

void ContextGLES30::syncState(unsigned long long groups) {
    ContextGLES2::syncState(groups);
    const GLFunctions& gl = glf();
    auto geti = [&gl](GLenum name) {
        GLint v = 0;
        gl.glGetIntegerv(name, &v);
        return static_cast<uint32_t>(v);
    };
    if (groups & STATE_BINDING_BLOCK) {
        if (groups & STATE_BUFFERS) m_state.vertexArray = geti(GL_VERTEX_ARRAY_BINDING);
        if (groups & STATE_EXTRA_BUFFERS)
            for (int i = 0; i < 4; ++i) m_state.buffers[2 + i] = geti(kExtraBindings[i]);
        if (groups & STATE_TEXTURES) {
            m_state.activeTexture = geti(GL_ACTIVE_TEXTURE);
            for (int u = 0; u < m_maxTextureUnits; ++u) {
                gl.glActiveTexture(GL_TEXTURE0 + u);
                m_state.textures[u][kSlot3D] = geti(GL_TEXTURE_BINDING_3D);
                m_state.textures[u][kSlot2DArray] = geti(GL_TEXTURE_BINDING_2D_ARRAY);
                m_state.samplers[u] = geti(GL_SAMPLER_BINDING);
            }
            gl.glActiveTexture(m_state.activeTexture);
        }
        if (groups & STATE_FRAMEBUFFER) {
            m_state.drawFramebuffer = geti(GL_DRAW_FRAMEBUFFER_BINDING);
            m_state.readFramebuffer = geti(GL_READ_FRAMEBUFFER_BINDING);
        }
    }
    if (groups & STATE_ENABLES) {
        const int shift = enableShift(GL_RASTERIZER_DISCARD);
        m_state.enables =
            (m_state.enables & ~(3u << shift)) | ((gl.glIsEnabled(GL_RASTERIZER_DISCARD) ? 1u : 0u) << shift);
    }
}

void ContextGLES30::restoreState() {
    const GLFunctions& gl = glf();
    const State& s = m_saved;
    const unsigned long long flags = m_savedFlags;
    const bool buffers = (flags & STATE_BUFFERS) != 0;
    // The element buffer, attribute enables and divisors the base restores land
    // in array 0, never in the host's array object.
    if (buffers && m_state.vertexArray != 0) setVertexArray(0);
    ContextGLES2::restoreState();
    if (buffers) {
        for (int i = 0; i < m_maxVertexAttribs; ++i) gl.glVertexAttribDivisor(i, 0);
        setVertexArray(s.vertexArray);
    }
    if (flags & STATE_EXTRA_BUFFERS)
        for (int i = 0; i < 4; ++i) stub_glBindBuffer(kExtraTargets[i], s.buffers[2 + i]);
    if (flags & STATE_TEXTURES) {
        for (int u = 0; u < m_maxTextureUnits; ++u) {
            setActiveTexture(GL_TEXTURE0 + u);
            stub_glBindTexture(GL_TEXTURE_3D, s.textures[u][kSlot3D]);
            stub_glBindTexture(GL_TEXTURE_2D_ARRAY, s.textures[u][kSlot2DArray]);
            stub_glBindSampler(u, s.samplers[u]);
        }
        setActiveTexture(s.activeTexture);
    }
    if (flags & STATE_FRAMEBUFFER) {
        stub_glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.drawFramebuffer);
        stub_glBindFramebuffer(GL_READ_FRAMEBUFFER, s.readFramebuffer);
    }
    if (flags & STATE_ENABLES) toggle(GL_RASTERIZER_DISCARD, ((s.enables >> enableShift(GL_RASTERIZER_DISCARD)) & 3u) != 0);
}

void ContextGLES30::resetState(unsigned long long groups) {
    ContextGLES2::resetState(groups);
    if (groups & STATE_BUFFERS) setVertexArray(0);
    if (groups & STATE_EXTRA_BUFFERS)
        for (unsigned target : kExtraTargets) stub_glBindBuffer(target, 0);
    if (groups & STATE_TEXTURES) {
        for (int u = 0; u < m_maxTextureUnits; ++u) {
            setActiveTexture(GL_TEXTURE0 + u);
            stub_glBindTexture(GL_TEXTURE_3D, 0);
            stub_glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
            stub_glBindSampler(u, 0);
        }
        setActiveTexture(GL_TEXTURE0);
    }
}

ContextGLES2* ContextGLES30Creator::create() { return new ContextGLES30(); }

}  // namespace LustrinEngine
