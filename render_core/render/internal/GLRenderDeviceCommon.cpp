#include "render_core/render/internal/GLRenderDeviceCommon.h"

#include <GLES3/gl3.h>

#include "foundation/log/VQELog.h"
#include "platform/gl/GLContext.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/render/gles20/GLFormat.h"
#include "render_core/render/gles30/GLFormat30.h"
#include "render_core/render/internal/GLFormatCommon.h"
#include "render_core/render/internal/GLFrameBufferCommon.h"
#include "render_core/render/internal/GLTextureCommon.h"
#include "render_core/util/debug/MemoryInfo.h"
#include "render_core/util/device/DeviceInfo.h"

namespace VRC {

GLRenderDeviceCommon::GLRenderDeviceCommon(RenderEngine* engine, bool gles3)
    : RenderDevice(engine), m_gles3(gles3) {
    m_defaultFramebuffer = new GLFrameBufferCommon(false, false, gles3);
    m_windowTarget = new GLRenderBufferTargetCommon("DefaultWindowRenderBufferTarget", false, gles3);
    if (CDeviceInfo::getDeviceName() == "R7Plus") setClearAllowed(false);
    glGenFramebuffers(2, m_fbo);
}

GLRenderDeviceCommon::~GLRenderDeviceCommon() {
    m_currentFramebuffer.reset();
    m_framebufferCache.clear();
    m_defaultFramebuffer.reset();
    glDeleteFramebuffers(2, m_fbo);
    // A program deleted while current lives on until it is unbound.
    if (m_currentProgramId >= 0) glUseProgram(0);
    releaseShareContext();
}

SharePtr<FrameBuffer> GLRenderDeviceCommon::newFrameBuffer(bool multisample) {
    return SharePtr<FrameBuffer>(new GLFrameBufferCommon(true, multisample, m_gles3));
}

unsigned GLRenderDeviceCommon::textureTarget(TextureType type) const {
    return m_gles3 ? GLFormat30::ToGLTextureType(type) : GLFormat::ToGLTextureType(type);
}

int GLRenderDeviceCommon::bindTextureForRead(unsigned texture) {
    GLint saved = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &saved);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo[0]);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    return saved;
}

void GLRenderDeviceCommon::readPixels(const Viewport& viewport, PixelFormat format, void* out,
                                      Texture* source) {
    if (!out) return;
    if (source && !source->isValid()) {
        VQE_LOG(6, "%s: Failed to read pixels from texture, id = [%d], texture is invalid!",
                "readPixels", static_cast<int>(source->getTextureId()));
        return;
    }
    int saved = 0;
    if (source) {
        // A texture drawn through another frame buffer may still be in the
        // rasteriser when it is read through the scratch one: llvmpipe was
        // seen to hand back its contents from before the last draw about once
        // in a hundred reads.  A read is a stall anyway; wait for every draw.
        glFinish();
        // A scratch read frame buffer leaves the drawing binding alone.
        saved = bindTextureForRead(source->getTextureId());
        m_currentTarget = nullptr;
    }
    const GLPixelFormat gl = glPixelFormat(m_gles3, format);
    glPixelStorei(GL_PACK_ALIGNMENT, gl.bits == 32 ? 4 : 1);
    // glReadPixels takes a pixel format, not an internal format.
    glReadPixels(viewport.m_left, viewport.m_bottom, static_cast<GLsizei>(viewport.m_width),
                 static_cast<GLsizei>(viewport.m_height), gl.format, gl.type, out);
    checkGLError("glReadPixels");
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (source) {
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(saved));
    }
}

void GLRenderDeviceCommon::getEnvContext() { m_envContext = platform::GLContext::current(); }

bool GLRenderDeviceCommon::checkEnvContext() { return platform::GLContext::current() != nullptr; }

bool GLRenderDeviceCommon::createSharedContext() {
    platform::GLContext* current = platform::GLContext::current();
    if (current != m_envContext) {
        if (m_envContext)
            VQE_LOG(6, "RenderDeviceGLES20::createSharedContext: Env gl context changed !!");
        m_envContext = current;
        releaseShareContext();
    }
    if (m_sharedContext) return true;
    if (!m_envContext) return false;
    m_sharedContext = platform::GLContext::create(
        m_gles3 ? platform::GLApi::ES3 : platform::GLApi::ES2, m_envContext->shareGroup());
    if (!m_sharedContext)
        VQE_LOG(6, "rendering_thread_init() failed in calling initWithAPI:sharegroup:()");
    return m_sharedContext != nullptr;
}

bool GLRenderDeviceCommon::makeShareContextCurrent() {
    if (!m_sharedContext) return false;
    if (platform::GLContext::current() == m_sharedContext.get()) return true;
    if (!platform::GLContext::setCurrent(m_sharedContext.get())) {
        VQE_LOG(6, "rendering_thread_init() failed in calling setCurrentContext:()");
        return false;
    }
    return true;
}

bool GLRenderDeviceCommon::doneShareContextCurrent() {
    if (m_sharedContext && platform::GLContext::current() == m_sharedContext.get()) {
        if (!platform::GLContext::setCurrent(nullptr)) {
            VQE_LOG(6, "doneShareContextCurrent failed in calling setCurrentContext:()");
            return false;
        }
    }
    return true;
}

void GLRenderDeviceCommon::releaseShareContext() { m_sharedContext.reset(); }

bool GLRenderDeviceCommon::checkTextureId(unsigned id) { return glIsTexture(id) == GL_TRUE; }
void GLRenderDeviceCommon::flush() { glFlush(); }
void GLRenderDeviceCommon::finish() { glFinish(); }

int GLRenderDeviceCommon::getMaxTextureUnits() {
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
    return units;
}

void GLRenderDeviceCommon::applyClearData(const Color& c, float depth, signed char stencil) {
    glClearColor(c.r, c.g, c.b, c.a);
    glClearDepthf(depth);
    glClearStencil(stencil);
}

void GLRenderDeviceCommon::applyViewport() {
    glViewport(m_viewport.m_left, m_viewport.m_bottom, static_cast<GLsizei>(m_viewport.m_width),
               static_cast<GLsizei>(m_viewport.m_height));
}

void GLRenderDeviceCommon::clear(unsigned mask) {
    if (mask & 2u) {
        glDepthMask(GL_TRUE);
        m_graphicsState.m_depthWrite = true;
    }
    if (m_clearEnabled) glClear(glformat::bufferMask(mask));
    checkGLError("RenderDevice::clear");
}

void GLRenderDeviceCommon::drawArrays(BeginMode mode, int first, unsigned count) {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDrawArrays(glformat::beginMode(mode), first, static_cast<GLsizei>(count));
    checkGLError("glDrawArrays");
    MemoryInfo::getInstance()->addADrawCallNum();
}

void GLRenderDeviceCommon::drawElements(BeginMode mode, unsigned count, DataType type,
                                        const void* indices) {
    const unsigned glType = m_gles3 ? GLFormat30::ToGLType(type) : GLFormat::ToGLType(type);
    glDrawElements(glformat::beginMode(mode), static_cast<GLsizei>(count), glType, indices);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    checkGLError("glDrawElements");
    MemoryInfo::getInstance()->addADrawCallNum();
}

void GLRenderDeviceCommon::applyUniform(ShaderUniform* uniform, Program* program) {
    if (!uniform || !program) return;
    const int location = program->getUniformId(uniform->getName());
    const void* data = uniform->getData();
    if (location == -1 || !data) {
        if (!m_gles3)
            VQE_LOG(3, "RenderDeviceGLES20::updateUniforms: warnning! program %s update uniform %s fail.",
                    program->getName().c_str(), uniform->getName().c_str());
        return;
    }
    const auto* f = static_cast<const GLfloat*>(data);
    const auto* i = static_cast<const GLint*>(data);
    const GLsizei n = static_cast<GLsizei>(uniform->getArraySize());
    switch (uniform->getType()) {
        case DT_INT: glUniform1i(location, i[0]); break;
        case DT_INTV: glUniform1iv(location, n, i); break;
        case DT_FLOAT: glUniform1f(location, f[0]); break;
        case DT_FLOAT2: glUniform2f(location, f[0], f[1]); break;
        case DT_FLOAT3: glUniform3f(location, f[0], f[1], f[2]); break;
        case DT_FLOAT4: glUniform4f(location, f[0], f[1], f[2], f[3]); break;
        case DT_FLOATV: glUniform1fv(location, n, f); break;
        case DT_FLOAT2V: glUniform2fv(location, n, f); break;
        case DT_FLOAT3V: glUniform3fv(location, n, f); break;
        case DT_FLOAT4V: glUniform4fv(location, n, f); break;
        case DT_MAT3: glUniformMatrix3fv(location, 1, GL_FALSE, f); break;
        case DT_MAT4: glUniformMatrix4fv(location, 1, GL_FALSE, f); break;
        case DT_MAT3V: glUniformMatrix3fv(location, n, GL_FALSE, f); break;
        case DT_MAT4V: glUniformMatrix4fv(location, n, GL_FALSE, f); break;
        case DT_FLOATNV: {
            // Elements of one to four floats are vector arrays, of nine or
            // sixteen matrix arrays; any other width is a plain float array.
            const unsigned k = uniform->getElementSize() / sizeof(GLfloat);
            if (k == 1) glUniform1fv(location, n, f);
            else if (k == 2) glUniform2fv(location, n, f);
            else if (k == 3) glUniform3fv(location, n, f);
            else if (k == 4) glUniform4fv(location, n, f);
            else if (k == 9) glUniformMatrix3fv(location, n, GL_FALSE, f);
            else if (k == 16) glUniformMatrix4fv(location, n, GL_FALSE, f);
            else glUniform1fv(location, static_cast<GLsizei>(n * k), f);
            break;
        }
        default: break;
    }
    checkGLError("applyUniform");
}

void GLRenderDeviceCommon::activeTexture(unsigned unit) { glActiveTexture(GL_TEXTURE0 + unit); }

void GLRenderDeviceCommon::applyTexture(TextureType type, unsigned id, int) {
    glBindTexture(textureTarget(type), id);
    checkGLError("glBindTexture");
}

void GLRenderDeviceCommon::applyTextureSampler(int unit, int location) {
    if (location >= 0) glUniform1i(location, unit);
}

void GLRenderDeviceCommon::applyTextureWrapping(TextureType type, WrapMode s, WrapMode t,
                                                WrapMode r) {
    const GLenum target = textureTarget(type);
    glTexParameterf(target, GL_TEXTURE_WRAP_S, static_cast<GLfloat>(glformat::wrapMode(s)));
    glTexParameterf(target, GL_TEXTURE_WRAP_T, static_cast<GLfloat>(glformat::wrapMode(t)));
    if (m_gles3 && type == TT_3D)
        glTexParameterf(target, GL_TEXTURE_WRAP_R, static_cast<GLfloat>(glformat::wrapMode(r)));
    checkGLError("applyTextureWrapping");
}

void GLRenderDeviceCommon::applyTextureFilter(TextureType type, FilterMode min, FilterMode mag,
                                              FilterMode) {
    const GLenum target = textureTarget(type);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(glformat::filterMode(min)));
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(glformat::filterMode(mag)));
    checkGLError("applyTextureFilter");
}

void GLRenderDeviceCommon::applyBlendState(const GraphicsState& s) {
    if (!s.m_blend) {
        glDisable(GL_BLEND);
        return;
    }
    const unsigned src = glformat::blendFactor(s.m_srcBlend);
    const unsigned dst = glformat::blendFactor(s.m_dstBlend);
    const unsigned srcA = glformat::blendFactor(s.m_srcAlphaBlend);
    const unsigned dstA = glformat::blendFactor(s.m_dstAlphaBlend);
    const unsigned eq = glformat::blendEquation(s.m_blendEquation);
    const unsigned eqA = glformat::blendEquation(s.m_alphaBlendEquation);
    // (ONE, ZERO) with ADD writes the source unchanged, and only then may
    // blending be skipped: the alpha factors and equation must agree too.
    const bool alphaPassThrough = !s.m_separateAlpha || (srcA == GL_ONE && dstA == GL_ZERO);
    const bool alphaEqAdd = !s.m_separateEquation || eqA == GL_FUNC_ADD;
    if (src == GL_ONE && dst == GL_ZERO && eq == GL_FUNC_ADD && alphaPassThrough && alphaEqAdd) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    if (s.m_separateAlpha) {
        glBlendFuncSeparate(src, dst, srcA, dstA);
    } else {
        glBlendFunc(src, dst);
    }
    if (s.m_separateEquation) {
        glBlendEquationSeparate(eq, eqA);
    } else {
        glBlendEquation(eq);
    }
    checkGLError("applyBlendState");
}

void GLRenderDeviceCommon::applyDepthState(const GraphicsState& s) {
    if (s.m_depthTest) {
        glEnable(GL_DEPTH_TEST);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthFunc(glformat::compareFunc(s.m_depthFunc));
    glDepthMask(s.m_depthWrite ? GL_TRUE : GL_FALSE);
}

void GLRenderDeviceCommon::applyCullState(const GraphicsState& s) {
    if (s.m_faceMode == RFM_FRONT_AND_BACK) {
        glDisable(GL_CULL_FACE);
        return;
    }
    glEnable(GL_CULL_FACE);
    glCullFace(s.m_faceMode == RFM_FRONT ? GL_BACK : GL_FRONT);
}

void GLRenderDeviceCommon::applyStencilState(const GraphicsState& s) {
    if (!s.m_stencilTest) {
        glDisable(GL_STENCIL_TEST);
        return;
    }
    glEnable(GL_STENCIL_TEST);
    glStencilMask(s.m_stencilWriteMask);
    glStencilOp(glformat::stencilOperation(s.m_stencilOp.sfail),
                glformat::stencilOperation(s.m_stencilOp.dpfail),
                glformat::stencilOperation(s.m_stencilOp.dppass));
    glStencilFunc(glformat::compareFunc(s.m_stencilFunc.func), s.m_stencilFunc.ref,
                  s.m_stencilFunc.mask);
}

void GLRenderDeviceCommon::getGLState(GraphicsState& s) {
    s.m_blend = glIsEnabled(GL_BLEND) == GL_TRUE;
    s.m_depthTest = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    GLboolean write = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &write);
    s.m_depthWrite = write == GL_TRUE;
    if (!glIsEnabled(GL_CULL_FACE)) {
        s.m_faceMode = RFM_FRONT_AND_BACK;
    } else {
        GLint mode = 0;
        glGetIntegerv(GL_CULL_FACE_MODE, &mode);
        s.m_faceMode = mode == GL_FRONT ? RFM_BACK : RFM_FRONT;
    }
}

}  // namespace VRC
