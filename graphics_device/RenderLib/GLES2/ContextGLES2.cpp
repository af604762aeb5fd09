#include "graphics_device/RenderLib/GLES2/ContextGLES2.h"

#include <algorithm>
#include <cstring>

#include "graphics_device/RenderLib/GLES2/GLFunctions.h"
#include "graphics_device/RenderLib/GraphicDevice/internal/LgfxLog.h"

namespace LustrinEngine {
namespace {

constexpr int kFront = 0;
constexpr int kBack = 1;

// The capabilities of `enables` in restore order.
constexpr unsigned kEnableCaps[] = {GL_SCISSOR_TEST,      GL_CULL_FACE,               GL_POLYGON_OFFSET_FILL,
                                    GL_SAMPLE_COVERAGE,   GL_SAMPLE_ALPHA_TO_COVERAGE, GL_STENCIL_TEST,
                                    GL_DEPTH_TEST,        GL_DITHER};

int faceIndex(unsigned face) {
    if (face == GL_FRONT) return kFront;
    if (face == GL_BACK) return kBack;
    return -1;
}

// The colour mask compared as one word: one byte per channel, 1 when set.
uint32_t packMask(const uint8_t m[4]) {
    return (m[0] ? 1u : 0u) | (m[1] ? 1u : 0u) << 8 | (m[2] ? 1u : 0u) << 16 | (m[3] ? 1u : 0u) << 24;
}

bool sameFloats(const float* a, const float* b, int n) {
    // Bitwise, so that an unknown (NaN) value never equals a request.
    return std::memcmp(a, b, sizeof(float) * n) == 0;
}

}  // namespace

ContextGLES2::ContextGLES2() {
    GLFunctions::initOnce();
    const GLFunctions& gl = glf();
    GLint units = 0, attribs = 0;
    gl.glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
    gl.glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attribs);
    m_maxTextureUnits = std::clamp(units, 0, kTextureUnitSlots);
    m_maxVertexAttribs = std::clamp(attribs, 0, kAttribSlots);
    std::memset(&m_state, 0xFF, sizeof(m_state));
    std::memset(&m_saved, 0xFF, sizeof(m_saved));
}

ContextGLES2::~ContextGLES2() = default;

int ContextGLES2::BufferTargetTypeMap(unsigned target) const {
    switch (target) {
        case GL_ARRAY_BUFFER: return 0;
        case GL_ELEMENT_ARRAY_BUFFER: return 1;
        default: return 9;
    }
}

int ContextGLES2::ImageTypeMap(unsigned target) const {
    switch (target) {
        case GL_TEXTURE_2D: return 3;
        case GL_TEXTURE_CUBE_MAP: return 5;
        default: return 13;
    }
}

int ContextGLES2::enableShift(unsigned capability) const {
    switch (capability) {
        case GL_SCISSOR_TEST: return 0;
        case GL_CULL_FACE: return 6;
        case GL_POLYGON_OFFSET_FILL: return 8;
        case GL_SAMPLE_COVERAGE: return 12;
        case GL_SAMPLE_ALPHA_TO_COVERAGE: return 14;
        case GL_STENCIL_TEST: return 18;
        case GL_DEPTH_TEST: return 20;
        case GL_DITHER: return 26;
        default: return -1;
    }
}

void ContextGLES2::toggle(unsigned capability, unsigned char on) {
    const uint32_t want = on ? 1u : 0u;
    if (capability == GL_BLEND) {
        if (m_state.blendEnabled == want) return;
        m_state.blendEnabled = static_cast<uint16_t>(want);
    } else {
        const int shift = enableShift(capability);
        if (shift < 0) return;  // not a cached capability: dropped
        if (((m_state.enables >> shift) & 3u) == want) return;
        m_state.enables = (m_state.enables & ~(3u << shift)) | (want << shift);
    }
    if (want)
        glf().glEnable(capability);
    else
        glf().glDisable(capability);
}

void ContextGLES2::stub_glViewport(int x, int y, int width, int height) {
    const int32_t v[4] = {x, y, width, height};
    if (std::memcmp(v, m_state.viewport, sizeof(v)) == 0) return;
    std::memcpy(m_state.viewport, v, sizeof(v));
    glf().glViewport(x, y, width, height);
}

void ContextGLES2::stub_glScissor(int x, int y, int width, int height) {
    const int32_t v[4] = {x, y, width, height};
    if (std::memcmp(v, m_state.scissor, sizeof(v)) == 0) return;
    std::memcpy(m_state.scissor, v, sizeof(v));
    glf().glScissor(x, y, width, height);
}

void ContextGLES2::stub_glDepthRangef(float nearValue, float farValue) {
    const float v[2] = {nearValue, farValue};
    if (sameFloats(v, m_state.depthRange, 2)) return;
    std::memcpy(m_state.depthRange, v, sizeof(v));
    glf().glDepthRangef(nearValue, farValue);
}

void ContextGLES2::stub_glPolygonOffset(float factor, float units) {
    const float v[2] = {factor, units};
    const float cached[2] = {m_state.polygonOffsetFactor, m_state.polygonOffsetUnits};
    if (sameFloats(v, cached, 2)) return;
    m_state.polygonOffsetFactor = factor;
    m_state.polygonOffsetUnits = units;
    glf().glPolygonOffset(factor, units);
}

void ContextGLES2::stub_glBlendColor(float r, float g, float b, float a) {
    const float v[4] = {r, g, b, a};
    if (sameFloats(v, m_state.blendColor, 4)) return;
    std::memcpy(m_state.blendColor, v, sizeof(v));
    glf().glBlendColor(r, g, b, a);
}

void ContextGLES2::stub_glBlendEquationSeparate(unsigned colour, unsigned alpha) {
    BlendAttachment& b = m_state.blend[0];
    if (b.equationRGB == colour && b.equationAlpha == alpha) return;
    b.equationRGB = colour;
    b.equationAlpha = alpha;
    glf().glBlendEquationSeparate(colour, alpha);
}

void ContextGLES2::stub_glBlendFuncSeparate(unsigned srcRGB, unsigned dstRGB, unsigned srcAlpha, unsigned dstAlpha) {
    BlendAttachment& b = m_state.blend[0];
    if (b.srcRGB == srcRGB && b.dstRGB == dstRGB && b.srcAlpha == srcAlpha && b.dstAlpha == dstAlpha) return;
    b.srcRGB = srcRGB;
    b.dstRGB = dstRGB;
    b.srcAlpha = srcAlpha;
    b.dstAlpha = dstAlpha;
    glf().glBlendFuncSeparate(srcRGB, dstRGB, srcAlpha, dstAlpha);
}

void ContextGLES2::stub_glColorMask(unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
    const uint8_t want[4] = {r, g, b, a};
    uint8_t* cached = m_state.blend[0].colorMask;
    // An unknown mask (0xFF bytes) packs like "all on", so compare the raw
    // bytes as well: only a known, equal mask skips the call.
    const bool known = !(cached[0] == 0xFF && cached[1] == 0xFF && cached[2] == 0xFF && cached[3] == 0xFF);
    if (known && packMask(want) == packMask(cached)) return;
    for (int i = 0; i < 4; ++i) cached[i] = want[i] ? 1 : 0;
    glf().glColorMask(r, g, b, a);
}

void ContextGLES2::stub_glCullFace(unsigned mode) {
    if (m_state.cullFaceMode == mode) return;
    m_state.cullFaceMode = mode;
    glf().glCullFace(mode);
}

void ContextGLES2::stub_glFrontFace(unsigned mode) {
    if (m_state.frontFace == mode) return;
    m_state.frontFace = mode;
    glf().glFrontFace(mode);
}

void ContextGLES2::stub_glDepthFunc(unsigned func) {
    if (m_state.depthFunc == func) return;
    m_state.depthFunc = func;
    glf().glDepthFunc(func);
}

void ContextGLES2::stub_glDepthMask(unsigned char flag) {
    const uint8_t want = flag ? 1 : 0;
    if (m_state.depthWriteMask == want) return;
    m_state.depthWriteMask = want;
    glf().glDepthMask(flag);
}

void ContextGLES2::stub_glStencilFuncSeparate(unsigned face, unsigned func, int ref, unsigned mask) {
    const int i = faceIndex(face);
    if (i < 0) return;
    StencilFace& s = m_state.stencil[i];
    if (s.func == func && s.ref == static_cast<uint32_t>(ref) && s.valueMask == mask) return;
    s.func = func;
    s.ref = static_cast<uint32_t>(ref);
    s.valueMask = mask;
    glf().glStencilFuncSeparate(face, func, ref, mask);
}

void ContextGLES2::stub_glStencilOpSeparate(unsigned face, unsigned fail, unsigned depthFail, unsigned depthPass) {
    const int i = faceIndex(face);
    if (i < 0) return;
    StencilFace& s = m_state.stencil[i];
    if (s.fail == fail && s.depthFail == depthFail && s.depthPass == depthPass) return;
    s.fail = fail;
    s.depthFail = depthFail;
    s.depthPass = depthPass;
    glf().glStencilOpSeparate(face, fail, depthFail, depthPass);
}

void ContextGLES2::stub_glStencilMaskSeparate(unsigned face, unsigned mask) {
    const int i = faceIndex(face);
    if (i < 0) return;
    StencilFace& s = m_state.stencil[i];
    if (s.writeMask == mask) return;
    s.writeMask = mask;
    glf().glStencilMaskSeparate(face, mask);
}

void ContextGLES2::stub_glBindTexture(unsigned target, unsigned texture) {
    const uint32_t unit = m_state.activeTexture - GL_TEXTURE0;
    const int slot = ImageTypeMap(target);
    // Units past the table (or an unknown active unit) bind uncached.
    if (unit < static_cast<uint32_t>(kTextureUnitSlots) && slot < kImageTypeSlots)
        m_state.textures[unit][slot] = texture;
    glf().glBindTexture(target, texture);
}

void ContextGLES2::stub_glBindSampledTexture(unsigned unit, unsigned target, unsigned texture) {
    setActiveTexture(GL_TEXTURE0 + unit);
    stub_glBindTexture(target, texture);
}

void ContextGLES2::stub_glBindBuffer(unsigned target, unsigned buffer) {
    m_state.buffers[BufferTargetTypeMap(target)] = buffer;
    glf().glBindBuffer(target, buffer);
}

void ContextGLES2::stub_glBindFramebuffer(unsigned target, unsigned framebuffer) {
    if (target == GL_READ_FRAMEBUFFER || target == GL_FRAMEBUFFER) m_state.readFramebuffer = framebuffer;
    if (target == GL_DRAW_FRAMEBUFFER || target == GL_FRAMEBUFFER) m_state.drawFramebuffer = framebuffer;
    glf().glBindFramebuffer(target, framebuffer);
}

void ContextGLES2::setActiveTexture(unsigned unitEnum) {
    m_state.activeTexture = unitEnum;
    glf().glActiveTexture(unitEnum);
}

void ContextGLES2::setProgram(unsigned program) {
    m_state.program = program;
    glf().glUseProgram(program);
}

void ContextGLES2::syncState(unsigned long long groups) {
    const GLFunctions& gl = glf();
    auto geti = [&gl](GLenum name) {
        GLint v = 0;
        gl.glGetIntegerv(name, &v);
        return static_cast<uint32_t>(v);
    };
    if (groups & STATE_BINDING_BLOCK) {
        if (groups & STATE_PROGRAM) m_state.program = geti(GL_CURRENT_PROGRAM);
        if (groups & STATE_BUFFERS) {
            m_state.buffers[0] = geti(GL_ARRAY_BUFFER_BINDING);
            m_state.buffers[1] = geti(GL_ELEMENT_ARRAY_BUFFER_BINDING);
        }
        if (groups & STATE_VERTEX_ATTRIBS) {
            uint32_t mask = 0;
            for (int i = 0; i < m_maxVertexAttribs; ++i) {
                GLint enabled = 0;
                gl.glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
                if (enabled) mask |= 1u << i;
            }
            m_state.vertexAttribMask = mask;
        }
        if (groups & STATE_TEXTURES) {
            m_state.activeTexture = geti(GL_ACTIVE_TEXTURE);
            for (int u = 0; u < m_maxTextureUnits; ++u) {
                gl.glActiveTexture(GL_TEXTURE0 + u);
                m_state.textures[u][3] = geti(GL_TEXTURE_BINDING_2D);
                m_state.textures[u][5] = geti(GL_TEXTURE_BINDING_CUBE_MAP);
            }
            gl.glActiveTexture(m_state.activeTexture);
        }
        if (groups & STATE_RENDERBUFFER) m_state.renderbuffer = geti(GL_RENDERBUFFER_BINDING);
        if (groups & STATE_FRAMEBUFFER) m_state.drawFramebuffer = geti(GL_FRAMEBUFFER_BINDING);
    }
    if (groups & STATE_ENABLES) {
        uint32_t enables = m_state.enables;
        for (unsigned cap : kEnableCaps) {
            const int shift = enableShift(cap);
            enables = (enables & ~(3u << shift)) | ((gl.glIsEnabled(cap) ? 1u : 0u) << shift);
        }
        m_state.enables = enables;
        m_state.blendEnabled = gl.glIsEnabled(GL_BLEND) ? 1 : 0;
    }
    if (groups & STATE_VIEWPORT) {
        gl.glGetIntegerv(GL_VIEWPORT, m_state.viewport);
        gl.glGetFloatv(GL_DEPTH_RANGE, m_state.depthRange);
    }
    if (groups & STATE_SCISSOR) gl.glGetIntegerv(GL_SCISSOR_BOX, m_state.scissor);
    if (groups & STATE_RASTER) {
        m_state.cullFaceMode = geti(GL_CULL_FACE_MODE);
        m_state.frontFace = geti(GL_FRONT_FACE);
        gl.glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &m_state.polygonOffsetFactor);
        gl.glGetFloatv(GL_POLYGON_OFFSET_UNITS, &m_state.polygonOffsetUnits);
    }
    if (groups & STATE_DEPTH_STENCIL) {
        static const GLenum kFaceNames[2][7] = {
            {GL_STENCIL_FUNC, GL_STENCIL_REF, GL_STENCIL_VALUE_MASK, GL_STENCIL_FAIL, GL_STENCIL_PASS_DEPTH_FAIL,
             GL_STENCIL_PASS_DEPTH_PASS, GL_STENCIL_WRITEMASK},
            {GL_STENCIL_BACK_FUNC, GL_STENCIL_BACK_REF, GL_STENCIL_BACK_VALUE_MASK, GL_STENCIL_BACK_FAIL,
             GL_STENCIL_BACK_PASS_DEPTH_FAIL, GL_STENCIL_BACK_PASS_DEPTH_PASS, GL_STENCIL_BACK_WRITEMASK}};
        for (int f = 0; f < 2; ++f) {
            StencilFace& s = m_state.stencil[f];
            uint32_t* fields[7] = {&s.func, &s.ref, &s.valueMask, &s.fail, &s.depthFail, &s.depthPass, &s.writeMask};
            for (int k = 0; k < 7; ++k) *fields[k] = geti(kFaceNames[f][k]);
        }
        m_state.depthFunc = geti(GL_DEPTH_FUNC);
        GLboolean depthMask = GL_TRUE;
        gl.glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
        m_state.depthWriteMask = depthMask ? 1 : 0;
    }
    if (groups & STATE_BLEND_COLOR) gl.glGetFloatv(GL_BLEND_COLOR, m_state.blendColor);
    if (groups & STATE_BLEND) {
        BlendAttachment& b = m_state.blend[0];
        b.srcRGB = geti(GL_BLEND_SRC_RGB);
        b.dstRGB = geti(GL_BLEND_DST_RGB);
        b.srcAlpha = geti(GL_BLEND_SRC_ALPHA);
        b.dstAlpha = geti(GL_BLEND_DST_ALPHA);
        b.equationRGB = geti(GL_BLEND_EQUATION_RGB);
        b.equationAlpha = geti(GL_BLEND_EQUATION_ALPHA);
        GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
        gl.glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        for (int i = 0; i < 4; ++i) b.colorMask[i] = mask[i] ? 1 : 0;
    }
}

void ContextGLES2::pushState(unsigned long long groups) {
    if (m_hasSaved) {
        // One saved level: a second push would lose the host's state for good.
        LGFX_LOGE("pushState called twice without popState; nothing saved");
        return;
    }
    // The save is a copy of the whole record; restore reads only the named groups.
    m_saved = m_state;
    m_savedFlags = groups;
    m_hasSaved = true;
}

void ContextGLES2::popState() {
    if (!m_hasSaved) return;
    restoreState();
    m_hasSaved = false;
    m_savedFlags = 0;
}

void ContextGLES2::restoreState() {
    const GLFunctions& gl = glf();
    const State& s = m_saved;
    const unsigned long long flags = m_savedFlags;
    if (flags & STATE_BINDING_BLOCK) {
        if (flags & STATE_PROGRAM) setProgram(s.program);
        if (flags & STATE_BUFFERS) {
            stub_glBindBuffer(GL_ARRAY_BUFFER, s.buffers[0]);
            stub_glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.buffers[1]);
        }
        if (flags & STATE_VERTEX_ATTRIBS) {
            for (int i = 0; i < m_maxVertexAttribs; ++i) {
                if (s.vertexAttribMask & (1u << i))
                    gl.glEnableVertexAttribArray(i);
                else
                    gl.glDisableVertexAttribArray(i);
            }
            m_state.vertexAttribMask = s.vertexAttribMask;
        }
        if (flags & STATE_TEXTURES) {
            for (int u = 0; u < m_maxTextureUnits; ++u) {
                setActiveTexture(GL_TEXTURE0 + u);
                stub_glBindTexture(GL_TEXTURE_2D, s.textures[u][3]);
                stub_glBindTexture(GL_TEXTURE_CUBE_MAP, s.textures[u][5]);
            }
            setActiveTexture(s.activeTexture);
        }
        if (flags & STATE_RENDERBUFFER) {
            m_state.renderbuffer = s.renderbuffer;
            gl.glBindRenderbuffer(GL_RENDERBUFFER, s.renderbuffer);
        }
        if (flags & STATE_FRAMEBUFFER) stub_glBindFramebuffer(GL_FRAMEBUFFER, s.drawFramebuffer);
    }
    if (flags & STATE_ENABLES) {
        for (unsigned cap : kEnableCaps) toggle(cap, ((s.enables >> enableShift(cap)) & 3u) != 0);
        toggle(GL_BLEND, s.blendEnabled != 0);
    }
    if (flags & (STATE_VIEWPORT | STATE_SCISSOR)) {
        stub_glViewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
        stub_glDepthRangef(s.depthRange[0], s.depthRange[1]);
        stub_glScissor(s.scissor[0], s.scissor[1], s.scissor[2], s.scissor[3]);
    }
    if (flags & STATE_RASTER) {
        stub_glCullFace(s.cullFaceMode);
        stub_glFrontFace(s.frontFace);
        stub_glPolygonOffset(s.polygonOffsetFactor, s.polygonOffsetUnits);
    }
    if (flags & STATE_DEPTH_STENCIL) {
        const StencilFace& f = s.stencil[kFront];
        const StencilFace& b = s.stencil[kBack];
        stub_glStencilFuncSeparate(GL_FRONT, f.func, static_cast<int>(f.ref), f.valueMask);
        stub_glStencilFuncSeparate(GL_BACK, b.func, static_cast<int>(b.ref), b.valueMask);
        stub_glStencilOpSeparate(GL_FRONT, f.fail, f.depthFail, f.depthPass);
        stub_glStencilOpSeparate(GL_BACK, b.fail, b.depthFail, b.depthPass);
        stub_glStencilMaskSeparate(GL_FRONT, f.writeMask);
        stub_glStencilMaskSeparate(GL_BACK, b.writeMask);
        stub_glDepthFunc(s.depthFunc);
        stub_glDepthMask(s.depthWriteMask);
    }
    if (flags & STATE_BLEND_COLOR)
        stub_glBlendColor(s.blendColor[0], s.blendColor[1], s.blendColor[2], s.blendColor[3]);
    if (flags & STATE_BLEND) {
        const BlendAttachment& b = s.blend[0];
        stub_glBlendFuncSeparate(b.srcRGB, b.dstRGB, b.srcAlpha, b.dstAlpha);
        stub_glBlendEquationSeparate(b.equationRGB, b.equationAlpha);
        stub_glColorMask(b.colorMask[0], b.colorMask[1], b.colorMask[2], b.colorMask[3]);
    }
}

void ContextGLES2::forget(unsigned long long groups) {
    if (groups & STATE_ALL) {
        std::memset(&m_state, 0xFF, sizeof(m_state));
        return;
    }
    if (groups & STATE_ENABLES) {
        m_state.enables = 0xFFFFFFFFu;
        m_state.blendEnabled = 0xFFFF;
    }
    if (groups & STATE_VIEWPORT) {
        std::memset(m_state.viewport, 0xFF, sizeof(m_state.viewport));
        std::memset(m_state.depthRange, 0xFF, sizeof(m_state.depthRange));
    }
    if (groups & STATE_SCISSOR) std::memset(m_state.scissor, 0xFF, sizeof(m_state.scissor));
    if (groups & STATE_RASTER) {
        m_state.cullFaceMode = m_state.frontFace = 0xFFFFFFFFu;
        std::memset(&m_state.polygonOffsetFactor, 0xFF, sizeof(float));
        std::memset(&m_state.polygonOffsetUnits, 0xFF, sizeof(float));
    }
    if (groups & STATE_DEPTH_STENCIL) {
        std::memset(m_state.stencil, 0xFF, sizeof(m_state.stencil));
        m_state.depthFunc = 0xFFFFFFFFu;
        m_state.depthWriteMask = 0xFF;
    }
    if (groups & STATE_BLEND_COLOR) std::memset(m_state.blendColor, 0xFF, sizeof(m_state.blendColor));
    if (groups & STATE_BLEND) std::memset(&m_state.blend[0], 0xFF, sizeof(m_state.blend[0]));
}

void ContextGLES2::resetState(unsigned long long groups) {
    const GLFunctions& gl = glf();
    forget(groups);
    if (groups & STATE_PROGRAM) setProgram(0);
    if (groups & STATE_BUFFERS) {
        stub_glBindBuffer(GL_ARRAY_BUFFER, 0);
        stub_glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    if (groups & STATE_VERTEX_ATTRIBS) {
        for (int i = 0; i < m_maxVertexAttribs; ++i) gl.glDisableVertexAttribArray(i);
        m_state.vertexAttribMask = 0;
    }
    if (groups & STATE_RENDERBUFFER) {
        m_state.renderbuffer = 0;
        gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    }
    if (groups & STATE_FRAMEBUFFER) stub_glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (groups & STATE_BLEND) {
        m_state.blendEnabled = 0;
        gl.glDisable(GL_BLEND);
    }
    if (groups & STATE_MULTISAMPLE) {
        gl.glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
        const int shift = enableShift(GL_SAMPLE_ALPHA_TO_COVERAGE);
        if (((m_state.enables >> shift) & 3u) != 3u) m_state.enables &= ~(3u << shift);
    }
    if (groups & STATE_TEXTURES) {
        for (int u = 0; u < m_maxTextureUnits; ++u) {
            setActiveTexture(GL_TEXTURE0 + u);
            stub_glBindTexture(GL_TEXTURE_2D, 0);
            stub_glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        }
        setActiveTexture(GL_TEXTURE0);
    }
}

ContextGLES2* ContextGLES2Creator::create() { return new ContextGLES2(); }

}  // namespace LustrinEngine
