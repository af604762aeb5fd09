#include "graphics_device/RenderLib/GLES2/FenceGLES2.h"

#include "graphics_device/RenderLib/GLES2/GLFunctions.h"

namespace LustrinEngine::GL {

FenceGLES2::~FenceGLES2() {
    if (m_sync) glf().glDeleteSync(m_sync);
}

void FenceGLES2::adhere() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Placing twice would leak the first sync object; the later one also
        // follows all the work the earlier one did.
        if (m_sync) glf().glDeleteSync(m_sync);
        m_sync = glf().glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    }
    m_placed.notify_all();
}

bool FenceGLES2::done() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_done) return true;
    if (!m_sync) return false;
    GLint status = 0;
    glf().glGetSynciv(m_sync, GL_SYNC_STATUS, 1, nullptr, &status);
    m_done = status == GL_SIGNALED;
    return m_done;
}

void FenceGLES2::wait() {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_done) return;
    m_placed.wait(lock, [this] { return m_sync != nullptr; });
    glf().glClientWaitSync(m_sync, GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
    m_done = true;
}

bool FenceGLES2::placed() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sync != nullptr;
}

}  // namespace LustrinEngine::GL
