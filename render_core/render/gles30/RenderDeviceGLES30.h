#pragma once
// The OpenGL ES 3 render device: the GLES 2 primitives plus fences and
// texture copies by frame-buffer blits.  GL thread only, except the fences.
#include <condition_variable>
#include <mutex>

#include "render_core/render/internal/GLRenderDeviceCommon.h"

typedef struct __GLsync* GLsync;

namespace VRC {

class Fence30 : public Fence {
public:
    Fence30() = default;
    ~Fence30() override;
    // On the producing thread after the work to wait for; replaces an earlier sync.
    bool adhere() override;
    bool isDone() override;
    void wait() override;
    void clientWait() override;

private:
    GLsync waitForSync();
    bool m_done = false;
    GLsync m_sync = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_cond;
};

class RenderDeviceGLES30 : public GLRenderDeviceCommon {
public:
    explicit RenderDeviceGLES30(RenderEngine* engine) : GLRenderDeviceCommon(engine, true) {}
    Fence* createFence(const std::string& name) override;
    // Blits src onto dst (whole textures when a viewport is not valid),
    // optionally clearing dst first; filter is GL_NEAREST or GL_LINEAR.
    void copyTexture(Texture* src, Texture* dst, const Viewport& srcViewport,
                     const Viewport& dstViewport, unsigned filter, bool clear,
                     const Color& clearColor);
};

}  // namespace VRC
