#pragma once
// Shadow of one GL context's state, used on the thread where that context is
// current (no locking).  Design rules:
//  - Value state (viewport, blend, stencil, ...) goes through `stub_` calls that
//    skip GL when nothing would change; bindings are remembered, never skipped.
//  - Every field starts unknown (all bytes 0xFF), so the first request reaches GL.
//  - Around engine rendering the owner syncs the host's state in, pushes it,
//    replays its commands and pops: one saved level only.
//  - The tables stop at 12 texture units, 16 sampler units, 8 block binding
//    points and 16 attributes; binds beyond them go to GL uncached and nothing
//    is written outside the record.
//  - The cache reports nothing; GL errors are the caller's to check.

#include <cstdint>

namespace LustrinEngine {

// State-group bits of syncState, pushState and resetState.
enum ContextStateGroup : uint64_t {
    STATE_ENABLES = 0x1,
    STATE_VIEWPORT = 0x2,
    STATE_SCISSOR = 0x4,
    STATE_RASTER = 0x8,
    STATE_MULTISAMPLE = 0x10,
    STATE_DEPTH_STENCIL = 0x20,
    STATE_BLEND_COLOR = 0x40,
    STATE_BUFFERS = 0x80,
    STATE_TEXTURES = 0x100,
    STATE_RENDERBUFFER = 0x200,
    STATE_FRAMEBUFFER = 0x400,
    STATE_VERTEX_ATTRIBS = 0x800,
    STATE_EXTRA_BUFFERS = 0x1000,
    STATE_PROGRAM = 0x2000,
    STATE_ALL = 0x4000,
    STATE_BLEND = 0x10000,  // attachment 0; attachment i is STATE_BLEND << i
    STATE_EVERYTHING = 0x1FFFF,
    STATE_BINDING_BLOCK = 0x3D80,
};

class ContextGLES2 {
public:
    static constexpr int kTextureUnitSlots = 12;
    static constexpr int kImageTypeSlots = 13;
    static constexpr int kSamplerSlots = 16;
    static constexpr int kIndexedBindingPoints = 8;
    static constexpr int kIndexedSlots = 4;
    static constexpr int kBufferSlots = 10;
    static constexpr int kAttribSlots = 16;

    struct IndexedBinding {
        uint32_t buffer;
        int64_t offset;
        int64_t size;
    };
    struct StencilFace {
        uint32_t func, ref, valueMask, fail, depthFail, depthPass, writeMask;
    };
    struct BlendAttachment {
        uint32_t srcRGB, dstRGB, srcAlpha, dstAlpha, equationRGB, equationAlpha;
        uint8_t colorMask[4];
    };
    // The cached record; every byte 0xFF means "unknown".
    struct State {
        uint32_t program;
        uint32_t vertexArray;
        uint32_t buffers[kBufferSlots];
        IndexedBinding indexedBuffers[kIndexedBindingPoints][kIndexedSlots];
        uint32_t activeTexture;
        uint32_t textures[kTextureUnitSlots][kImageTypeSlots];
        uint32_t samplers[kSamplerSlots];
        uint32_t vertexAttribMask;
        uint32_t renderbuffer;
        uint32_t drawFramebuffer;
        uint32_t readFramebuffer;
        uint32_t enables;  // two bits per capability: 0 off, 1 on, 3 unknown
        uint16_t blendEnabled;
        int32_t viewport[4];
        float depthRange[2];
        int32_t scissor[4];
        uint32_t cullFaceMode, frontFace;
        float polygonOffsetFactor, polygonOffsetUnits;
        StencilFace stencil[2];  // front, back
        uint32_t depthFunc;
        uint8_t depthWriteMask;
        float blendColor[4];
        BlendAttachment blend[4];  // only attachment 0 is used
    };

    ContextGLES2();
    virtual ~ContextGLES2();
    ContextGLES2(const ContextGLES2&) = delete;
    ContextGLES2& operator=(const ContextGLES2&) = delete;

    virtual int BufferTargetTypeMap(unsigned target) const;
    virtual int ImageTypeMap(unsigned target) const;
    virtual void toggle(unsigned capability, unsigned char on);
    virtual void syncState(unsigned long long groups);
    virtual void pushState(unsigned long long groups);
    virtual void popState();
    virtual void resetState(unsigned long long groups);
    virtual void restoreState();

    void stub_glViewport(int x, int y, int width, int height);
    void stub_glScissor(int x, int y, int width, int height);
    void stub_glDepthRangef(float nearValue, float farValue);
    void stub_glPolygonOffset(float factor, float units);
    void stub_glBlendColor(float r, float g, float b, float a);
    void stub_glBlendEquationSeparate(unsigned colour, unsigned alpha);
    void stub_glBlendFuncSeparate(unsigned srcRGB, unsigned dstRGB, unsigned srcAlpha, unsigned dstAlpha);
    void stub_glColorMask(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
    void stub_glCullFace(unsigned mode);
    void stub_glFrontFace(unsigned mode);
    void stub_glDepthFunc(unsigned func);
    void stub_glDepthMask(unsigned char flag);
    void stub_glStencilFuncSeparate(unsigned face, unsigned func, int ref, unsigned mask);
    void stub_glStencilOpSeparate(unsigned face, unsigned fail, unsigned depthFail, unsigned depthPass);
    void stub_glStencilMaskSeparate(unsigned face, unsigned mask);
    void stub_glBindTexture(unsigned target, unsigned texture);
    void stub_glBindSampledTexture(unsigned unit, unsigned target, unsigned texture);
    void stub_glBindBuffer(unsigned target, unsigned buffer);
    void stub_glBindFramebuffer(unsigned target, unsigned framebuffer);
    // Replay of glActiveTexture and glUseProgram: remembered, always sent.
    void setActiveTexture(unsigned unitEnum);
    void setProgram(unsigned program);

    int maxTextureUnits() const { return m_maxTextureUnits; }
    int maxVertexAttribs() const { return m_maxVertexAttribs; }
    const State& state() const { return m_state; }
    bool hasSavedLevel() const { return m_hasSaved; }

protected:
    // Bit position of a capability's pair in `enables`, or -1 when not cached here.
    virtual int enableShift(unsigned capability) const;
    void forget(unsigned long long groups);

    State m_state;
    State m_saved;
    unsigned long long m_savedFlags = 0;
    bool m_hasSaved = false;
    int m_maxTextureUnits = 0;
    int m_maxVertexAttribs = 0;
};

// Creates the state cache of a GLES2 context (with that context current).
class ContextGLES2Creator {
public:
    virtual ~ContextGLES2Creator() = default;
    virtual ContextGLES2* create();
};

}  // namespace LustrinEngine
