#include "render_core/render/internal/GLFrameBufferCommon.h"

#include <GLES3/gl3.h>

#include <vector>

#include "foundation/log/VQELog.h"
#include "render_core/render/gles20/GLFormat.h"
#include "render_core/render/gles30/GLFormat30.h"

namespace VRC {

namespace {
void check(const char* label) { checkGLError(label); }

// Render buffers need sized formats; the texture tables give unsized ones for 8-bit colour.
unsigned sizedColorFormat(PixelFormat format) {
    switch (format) {
        case PF_RGBA8:
        case PF_BGRA8: return GL_RGBA8;
        case PF_RGB8: return GL_RGB8;
        case PF_RGBA4: return GL_RGBA4;
        case PF_RGBA_HALF_FLOAT:
        case PF_RGBA_FLOAT: return GL_RGBA16F;
        default: return 0;
    }
}
}  // namespace

GLFrameBufferCommon::GLFrameBufferCommon(bool own, bool multisample, bool gles3)
    : FrameBuffer(own, multisample), m_own(own), m_gles3(gles3) {
    if (own) {
        glGenFramebuffers(1, &m_fbo);
        check("glGenFramebuffers");
    } else {
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        m_fbo = static_cast<unsigned>(bound);
    }
    m_renderPass.m_colorTargets.resize(gles3 ? 8 : 1);
}

GLFrameBufferCommon::~GLFrameBufferCommon() {
    if (m_fbo != 0 && m_own) {
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        if (static_cast<unsigned>(bound) == m_fbo) glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &m_fbo);
        m_fbo = 0;
    }
    deleteMultisampleFBOIfNeeded();
}

void GLFrameBufferCommon::makeCurrent() {
    glBindFramebuffer(GL_FRAMEBUFFER, (m_multisample && m_msaa_fbo) ? m_msaa_fbo : m_fbo);
}

void GLFrameBufferCommon::attach(unsigned index, SharePtr<RenderTarget> target) {
    if (!target || (index != 0 && index != 8)) return;
    FrameBuffer::attach(index, target);
}

void GLFrameBufferCommon::detach(unsigned index) {
    if (index != 0 && index != 8) return;
    FrameBuffer::detach(index);
}

bool GLFrameBufferCommon::bind(unsigned) {
    if (m_gles3 && m_dirty) glFlush();
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    if (m_gles3 && m_fbo != 0 && !glIsFramebuffer(m_fbo)) {
        VQE_LOG(6, "FrameBufferGLES30::bind: error invalid framebuffer id");
        return false;
    }
    if (!m_own) return true;  // the host's frame buffer keeps its own attachments
    const size_t slots = m_gles3 ? m_renderPass.m_colorTargets.size()
                                 : std::min<size_t>(1, m_renderPass.m_colorTargets.size());
    unsigned k = 0;
    for (size_t i = 0; i < slots; ++i) {
        RenderTarget* target = m_renderPass.m_colorTargets[i].get();
        if (!target) continue;
        const GLenum attachment = GL_COLOR_ATTACHMENT0 + k;
        if (target->getType() == TARGET_RENDER_BUFFER) {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER,
                                      static_cast<RenderBufferTarget*>(target)->getBuffer());
        } else if (target->getType() == TARGET_TEXTURE) {
            auto* tt = static_cast<TextureTarget*>(target);
            Texture* texture = tt->getTexture();
            if (!texture || !texture->isValid()) return false;
            const GLint level = (m_gles3 && texture->isMipmapped()) ? tt->getLevel() : 0;
            glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D,
                                   texture->getTextureId(), level);
        } else {
            return false;
        }
        ++k;
    }
    // Attachments left over from a wider pass would keep receiving nothing but
    // still hold their targets' GL objects; drop them.
    for (unsigned i = k; i < m_attachedColorCount; ++i) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, 0, 0);
    }
    m_attachedColorCount = k;
    if (m_gles3 && k > 0) {
        GLenum buffers[8];
        for (unsigned i = 0; i < k; ++i) buffers[i] = GL_COLOR_ATTACHMENT0 + i;
        glDrawBuffers(static_cast<GLsizei>(k), buffers);
    }
    RenderTarget* ds = m_renderPass.m_depthStencilTarget.get();
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    if (ds && ds->getType() == TARGET_TEXTURE) {
        Texture* texture = static_cast<TextureTarget*>(ds)->getTexture();
        if (texture)
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D,
                                   texture->getTextureId(), 0);
    } else if (ds && ds->getType() == TARGET_RENDER_BUFFER) {
        auto* rb = static_cast<RenderBufferTarget*>(ds);
        const GLuint buffer = rb->getBuffer();
        switch (rb->getStorageKind()) {
            case BUFFER_DEPTH:
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                          buffer);
                break;
            case BUFFER_STENCIL:
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                          buffer);
                break;
            case BUFFER_DEPTH_STENCIL:
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                          buffer);
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                          buffer);
                break;
            default: break;
        }
    }
    check("FrameBuffer::bind");
    createMultisampleFBOIfNeeded();
    return true;
}

bool GLFrameBufferCommon::unbind() {
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    if (m_own) {
        for (unsigned i = 0; i < m_attachedColorCount; ++i)
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, 0, 0);
        m_attachedColorCount = 0;
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

bool GLFrameBufferCommon::createMultisampleFBOIfNeeded() {
    RenderTarget* color = m_renderPass.m_colorTargets.empty()
                              ? nullptr
                              : m_renderPass.m_colorTargets[0].get();
    if (!m_multisample || !color) {
        deleteMultisampleFBOIfNeeded();
        return false;
    }
    const GLsizei w = static_cast<GLsizei>(color->getWidth());
    const GLsizei h = static_cast<GLsizei>(color->getHeight());
    if (m_msaa_fbo && m_msaa_colorID && m_msaa_depthID) {
        GLint oldRb = 0, rw = 0, rh = 0;
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &oldRb);
        glBindRenderbuffer(GL_RENDERBUFFER, m_msaa_colorID);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &rw);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &rh);
        glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(oldRb));
        if (rw == w && rh == h) {
            glBindFramebuffer(GL_FRAMEBUFFER, m_msaa_fbo);
            // The samples of earlier draws of this frame stay: no clear here.
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return true;
            if (!m_gles3) VQE_LOG(3, "Could not create FBO_MSAA.");
        }
    }
    deleteMultisampleFBOIfNeeded();
    glGenFramebuffers(1, &m_msaa_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, m_msaa_fbo);
    glGenRenderbuffers(1, &m_msaa_colorID);
    glBindRenderbuffer(GL_RENDERBUFFER, m_msaa_colorID);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_RGBA8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              m_msaa_colorID);
    glGenRenderbuffers(1, &m_msaa_depthID);
    glBindRenderbuffer(GL_RENDERBUFFER, m_msaa_depthID);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_DEPTH_COMPONENT16, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                              m_msaa_depthID);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    check("createMultisampleFBO");
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        // A new sample buffer starts cleared (the viewport is the device's business).
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return true;
    }
    if (!m_gles3) VQE_LOG(3, "Could not create FBO_MSAA.");
    deleteMultisampleFBOIfNeeded();
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);  // render without multisampling
    return false;
}

bool GLFrameBufferCommon::resolveMultisampleIfNeeded() {
    if (!m_msaa_fbo) return false;
    GLint saved = 0, oldRb = 0, w = 0, h = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &saved);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &oldRb);
    glBindRenderbuffer(GL_RENDERBUFFER, m_msaa_colorID);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &w);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &h);
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(oldRb));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_fbo);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_msaa_fbo);
    // A pass with several colour targets resolves into the first.
    if (m_gles3 && m_attachedColorCount > 1) {
        GLenum first = GL_COLOR_ATTACHMENT0;
        glDrawBuffers(1, &first);
    }
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    if (m_gles3 && m_attachedColorCount > 1) {
        GLenum buffers[8];
        for (unsigned i = 0; i < m_attachedColorCount; ++i) buffers[i] = GL_COLOR_ATTACHMENT0 + i;
        glDrawBuffers(static_cast<GLsizei>(m_attachedColorCount), buffers);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(saved));
    check("resolveMultisample");
    return true;
}

bool GLFrameBufferCommon::deleteMultisampleFBOIfNeeded() {
    if (m_msaa_fbo) glDeleteFramebuffers(1, &m_msaa_fbo), m_msaa_fbo = 0;
    if (m_msaa_colorID) glDeleteRenderbuffers(1, &m_msaa_colorID), m_msaa_colorID = 0;
    if (m_msaa_depthID) glDeleteRenderbuffers(1, &m_msaa_depthID), m_msaa_depthID = 0;
    return true;
}

// ---- render-buffer targets ---------------------------------------------------

GLRenderBufferTargetCommon::GLRenderBufferTargetCommon(const std::string& name, bool own,
                                                       bool gles3)
    : RenderBufferTarget(name, own), m_format(GL_RGBA8), m_gles3(gles3) {
    if (own) glGenRenderbuffers(1, &m_buffer);
}

GLRenderBufferTargetCommon::~GLRenderBufferTargetCommon() {
    if (m_ownsBuffer && m_buffer && glIsRenderbuffer(m_buffer)) glDeleteRenderbuffers(1, &m_buffer);
}

bool GLRenderBufferTargetCommon::setRange(unsigned width, unsigned height) {
    if (width == 0 || height == 0 || (width == m_width && height == m_height)) return false;
    m_width = width;
    m_height = height;
    m_dirty = true;
    StorageBuffer();
    return true;
}

bool GLRenderBufferTargetCommon::setColorFormat(PixelFormat format) {
    if (format == m_colorFormat || m_width == 0 || m_height == 0) return false;
    if (m_kind != BUFFER_NONE && m_kind != BUFFER_COLOR) return false;
    const unsigned gl = sizedColorFormat(format);
    if (gl == 0) {
        VQE_LOG(6, "RenderBufferTarget::setColorFormat: format %d has no render-buffer storage",
                static_cast<int>(format));
        return false;
    }
    m_kind = BUFFER_COLOR;
    m_colorFormat = format;
    m_format = gl;
    StorageBuffer();
    return true;
}

bool GLRenderBufferTargetCommon::setDepthFormat(DepthFormat format) {
    if (format == m_depthFormat || m_width == 0 || m_height == 0 || m_kind != BUFFER_NONE)
        return false;
    m_kind = (format == 4 || format == 5) ? BUFFER_DEPTH_STENCIL : BUFFER_DEPTH;
    m_depthFormat = format;
    m_format = m_gles3 ? GLFormat30::ToGLDepthFormat(format) : GLFormat::ToGLDepthFormat(format);
    StorageBuffer();
    return true;
}

bool GLRenderBufferTargetCommon::setStencilFormat(StencilFormat format) {
    if (format == m_stencilFormat || m_width == 0 || m_height == 0) return false;
    if (m_kind != BUFFER_NONE && m_kind != BUFFER_STENCIL) return false;
    m_kind = BUFFER_STENCIL;
    m_stencilFormat = format;
    m_format = m_gles3 ? GLFormat30::ToGLStencilFormat(format) : GLFormat::ToGLStencilFormat(format);
    StorageBuffer();
    return true;
}

void GLRenderBufferTargetCommon::StorageBuffer() {
    if (m_buffer == 0 || m_format == 0) return;
    GLint saved = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &saved);
    glBindRenderbuffer(GL_RENDERBUFFER, m_buffer);
    glRenderbufferStorage(GL_RENDERBUFFER, m_format, static_cast<GLsizei>(m_width),
                          static_cast<GLsizei>(m_height));
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(saved));
    check("glRenderbufferStorage");
}

}  // namespace VRC
