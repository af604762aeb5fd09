#pragma once
// Executes the engine's commands on the GPU.
//
// Design rules: the device decides what must be bound, cleared or changed and
// caches what it last applied (viewport, program, active unit, four groups of
// fixed-function state, bound target, frame buffers per viewport), so that
// redundant GL calls are skipped; every actual GL call goes through a virtual
// primitive of the GL device of the engine's version.  Owned by its engine and
// used only on the engine's GL thread, except the shared-context operations
// and fences, which exist to hand work to a second thread.  Failures are
// logged and the draw is skipped; nothing is reported to the caller.
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "render_core/core/Color.h"
#include "render_core/core/Command.h"
#include "render_core/core/FrameBuffer.h"
#include "render_core/core/GraphicsState.h"
#include "render_core/core/Viewport.h"

namespace VRC {

class RenderEngine;
class ShaderUniform;

// A GPU fence: one thread adheres it after the work to wait for, another waits.
class Fence {
public:
    virtual ~Fence() = default;
    virtual bool adhere() = 0;
    virtual bool isDone() = 0;
    // Makes the calling context's GPU queue wait (the thread does not block on the GPU).
    virtual void wait() = 0;
    // Blocks the calling thread until the work is done.
    virtual void clientWait() = 0;
};

class RenderDevice {
public:
    explicit RenderDevice(RenderEngine* engine);
    virtual ~RenderDevice();
    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;

    // ---- primitives of the GL devices ----
    virtual void readPixels(const Viewport& viewport, PixelFormat format, void* out,
                            Texture* source) = 0;
    virtual void capTexture(const Viewport&, bool) {}
    virtual void capChainTexture(const Viewport& v, bool b) { capTexture(v, b); }
    virtual bool createSharedContext() = 0;
    virtual void getEnvContext() = 0;
    virtual bool checkEnvContext() = 0;
    virtual bool makeShareContextCurrent() = 0;
    virtual bool doneShareContextCurrent() = 0;
    virtual bool makeEnvContextCurrent() { return true; }
    virtual void releaseShareContext() = 0;
    virtual bool checkTextureId(unsigned id) = 0;
    virtual void flush() = 0;
    virtual void finish() = 0;
    virtual int getMaxTextureUnits() = 0;
    virtual Fence* createFence(const std::string&) { return nullptr; }
    // A frame buffer for the viewport and multisample setting, from the cache or new.
    virtual SharePtr<FrameBuffer> getFbo(const Viewport& viewport, bool multisample);
    virtual void applyClearData(const Color& color, float depth, signed char stencil) = 0;
    virtual void applyViewport() = 0;
    virtual void clear(unsigned mask) = 0;
    virtual void drawArrays(BeginMode mode, int first, unsigned count) = 0;
    virtual void drawElements(BeginMode mode, unsigned count, DataType type,
                              const void* indices) = 0;
    virtual void applyUniform(ShaderUniform* uniform, Program* program) = 0;
    virtual void activeTexture(unsigned unit) = 0;
    virtual void applyTexture(TextureType type, unsigned id, int unit) = 0;
    virtual void applyTextureSampler(int unit, int location) = 0;
    virtual void applyTextureWrapping(TextureType type, WrapMode s, WrapMode t, WrapMode r) = 0;
    virtual void applyTextureFilter(TextureType type, FilterMode min, FilterMode mag,
                                    FilterMode mip) = 0;
    virtual void applyBlendState(const GraphicsState& state) = 0;
    virtual void applyDepthState(const GraphicsState& state) = 0;
    virtual void applyCullState(const GraphicsState& state) = 0;
    virtual void applyStencilState(const GraphicsState& state) = 0;
    virtual void getGLState(GraphicsState& state) = 0;

    // ---- the core ----
    // 200 / 300 for the API of the current context, 0 without one.
    static int getVersion();
    // Start of a frame: forgets bound targets, cleared targets and caches, and
    // reads the host's GL state back.
    void prepare();
    void excuteRenderCommand(RenderCommand* command);
    void excuteBlitCommand(BlitCommand* command);
    bool applyRenderPipeline(RenderPipeline* pipeline);
    void applyClear();
    // False when the state's program does not build: nothing may be drawn
    // with it.  A state without a program applies.
    bool applyRenderState(RenderState* state,
                          const std::map<std::string, SharePtr<Uniform>>& dynamicUniforms);
    void applyGLState(const GraphicsState& state);
    // Makes the program current; false (nothing bound) when it does not build.
    bool applyProgram(Program* program);
    void applyTextureState(TextureState* binding, Program* program, int unit);
    void applyVertexIndexSource(VertexIndexSource* source, Program* program);
    void clearCurrentFbo(bool remove);
    void clearFbo();
    void clearFbo(unsigned id);

    RenderTarget* getCurrentTarget() const { return m_currentTarget; }
    const GraphicsState& getCachedGraphicsState() const { return m_graphicsState; }
    size_t getFramebufferCacheSize() const { return m_framebufferCache.size(); }
    RenderEngine* getEngine() const { return m_engine; }

    Color m_clearColor{0.0f, 0.0f, 0.0f, 1.0f};
    float m_clearDepth = 1.0f;
    signed char m_clearStencil = 0;
    unsigned m_clearMask = 3;
    Viewport m_viewport;
    // Per-frame switches, set by the engine's owner before each frame.
    bool m_clearEnabled = true;
    bool m_markFramebuffersDirty = false;
    bool m_flushEachCommand = false;

    // The owner's clear setting; clearing stays off on a device model whose
    // clears misbehave, whatever the owner asks.
    void setClearEnabled(bool on) { m_clearEnabled = on && m_clearAllowed; }
    // Whether this device model may clear at all (the GL device decides at construction).
    void setClearAllowed(bool allowed) {
        m_clearAllowed = allowed;
        if (!allowed) m_clearEnabled = false;
    }
    bool isClearAllowed() const { return m_clearAllowed; }

protected:
    // A new frame buffer of the device's version that owns its GL frame buffer.
    virtual SharePtr<FrameBuffer> newFrameBuffer(bool multisample) = 0;
    bool bindPass(RenderPipeline* pipeline, const RenderPass& pass, RenderTarget* first);

    SharePtr<FrameBuffer> m_defaultFramebuffer;
    SharePtr<RenderTarget> m_windowTarget;
    SharePtr<FrameBuffer> m_currentFramebuffer;
    std::unordered_map<unsigned, SharePtr<FrameBuffer>> m_framebufferCache;
    RenderEngine* m_engine;
    RenderTarget* m_currentTarget = nullptr;
    RenderPass m_singlePass;  // the pass of single-target pipelines, refilled per draw
    GraphicsState m_graphicsState;
    // Groups whose GL value is not known (not read back at prepare).
    bool m_blendKnown = false, m_depthKnown = false, m_cullKnown = false, m_stencilKnown = false;
    std::vector<int> m_unitTextureIds;
    int m_activeTextureUnit = -1;
    int m_currentProgramId = -1;
    std::vector<unsigned> m_clearedTextureIds;
    std::vector<unsigned> m_clearedRenderBufferIds;
    bool m_windowCleared = false;
    unsigned m_currentFramebufferId = 0;
    bool m_clearAllowed = true;
};

}  // namespace VRC
