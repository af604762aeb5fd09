#include "render_core/render/gles30/RenderDeviceGLES30.h"

#include <GLES3/gl3.h>

#include "foundation/log/VQELog.h"
#include "render_core/render/gles20/GLFormat.h"

namespace VRC {

Fence30::~Fence30() {
    if (m_sync) glDeleteSync(m_sync);
}

bool Fence30::adhere() {
    std::lock_guard<std::mutex> lock(m_mutex);
    GLsync sync = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (m_sync) glDeleteSync(m_sync);
    m_sync = sync;
    // The consumer's context must see the fence command: submit it.
    glFlush();
    if (m_sync) m_cond.notify_all();
    return m_sync != nullptr;
}

bool Fence30::isDone() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_done) return true;
    if (!m_sync) return false;
    GLint status = 0;
    glGetSynciv(m_sync, GL_SYNC_STATUS, 1, nullptr, &status);
    m_done = status == GL_SIGNALED;
    return m_done;
}

GLsync Fence30::waitForSync() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cond.wait(lock, [this] { return m_sync != nullptr; });
    return m_sync;
}

void Fence30::wait() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_done) return;
    }
    GLsync sync = waitForSync();
    glWaitSync(sync, 0, GL_TIMEOUT_IGNORED);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_done = true;
}

void Fence30::clientWait() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_done) return;
    }
    GLsync sync = waitForSync();
    glClientWaitSync(sync, GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
    VQE_LOG(8, "glClientWaitSync(sync, GL_SYNC_FLUSH_COMMANDS_BIT, ULONG_MAX);");
    std::lock_guard<std::mutex> lock(m_mutex);
    m_done = true;
}

Fence* RenderDeviceGLES30::createFence(const std::string&) { return new Fence30(); }

void RenderDeviceGLES30::copyTexture(Texture* src, Texture* dst, const Viewport& srcViewport,
                                     const Viewport& dstViewport, unsigned filter, bool clear,
                                     const Color& clearColor) {
    if (!src || !dst) return;
    const Viewport s = srcViewport.isValid() ? srcViewport
                                             : Viewport(0, 0, src->getWidth(), src->getHeight());
    const Viewport d = dstViewport.isValid() ? dstViewport
                                             : Viewport(0, 0, dst->getWidth(), dst->getHeight());
    GLint savedRead = 0, savedDraw = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &savedRead);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &savedDraw);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo[0]);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           src->getTextureId(), 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_fbo[1]);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           dst->getTextureId(), 0);
    const GLenum buffer = GL_COLOR_ATTACHMENT0;
    glDrawBuffers(1, &buffer);
    if (clear) {
        glClearColor(clearColor.r, clearColor.g, clearColor.b, clearColor.a);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    if (s.isValid() && d.isValid()) {
        glBlitFramebuffer(s.m_left, s.m_bottom, s.m_left + static_cast<GLint>(s.m_width),
                          s.m_bottom + static_cast<GLint>(s.m_height), d.m_left, d.m_bottom,
                          d.m_left + static_cast<GLint>(d.m_width),
                          d.m_bottom + static_cast<GLint>(d.m_height), GL_COLOR_BUFFER_BIT,
                          filter);
    }
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(savedRead));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(savedDraw));
    checkGLError("copyTexture");
    m_currentTarget = nullptr;
}

}  // namespace VRC
