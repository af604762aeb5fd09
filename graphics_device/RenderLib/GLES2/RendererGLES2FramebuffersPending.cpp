// Framebuffers, render passes, clears, frames and windows are the next step
// on this device; until then these operations log that and do nothing.

#include "graphics_device/RenderLib/GLES2/RendererGLES2.h"

namespace LustrinEngine {

handle_DeviceFramebuffer_t* RendererGLES2::createFramebuffer(const RenderTargetDesc*) {
    logNotBuilt("createFramebuffer");
    return nullptr;
}
void RendererGLES2::destroyFramebuffer(handle_DeviceFramebuffer_t*) { logNotBuilt("destroyFramebuffer"); }
void RendererGLES2::deleteFramebuffer(GL::Framebuffer* framebuffer) { delete framebuffer; }
void RendererGLES2::attachColor(handle_DeviceFramebuffer_t*, DeviceTexture, LTGMSAAMode) { logNotBuilt("attachColor"); }
void RendererGLES2::bindAttachment(GLenum, const AttachmentDesc*) {}
void RendererGLES2::beginRender(handle_DeviceFramebuffer_t*, const framebuffer_clear_info*, handle_DeviceSequence_t*) {
    logNotBuilt("beginRender");
}
void RendererGLES2::endRender(handle_DeviceSequence_t*) { logNotBuilt("endRender"); }
void RendererGLES2::clearFramebuffer(const framebuffer_clear_info*, handle_DeviceSequence_t*) {
    logNotBuilt("clearFramebuffer");
}
handle_DeviceWindow_t* RendererGLES2::createWindow(void*) {
    logNotBuilt("createWindow");
    return nullptr;
}
void RendererGLES2::destroyWindow(handle_DeviceWindow_t*) { logNotBuilt("destroyWindow"); }
void RendererGLES2::beginFrame(handle_DeviceWindow_t* window) { beginFrame(true, window); }
void RendererGLES2::beginFrame(bool, handle_DeviceWindow_t*) { logNotBuilt("beginFrame"); }
void RendererGLES2::endFrame() { logNotBuilt("endFrame"); }

}  // namespace LustrinEngine
