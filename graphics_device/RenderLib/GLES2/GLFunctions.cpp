#include "graphics_device/RenderLib/GLES2/GLFunctions.h"

#include <EGL/egl.h>

#include <cstring>
#include <mutex>

namespace LustrinEngine {
namespace {

GLFunctions g_defaults;

// KHR_debug names, declared here to keep the extension header out.
constexpr GLenum kDebugSourceApplication = 0x824A;
constexpr GLenum kDebugTypeMarker = 0x8268;
constexpr GLenum kDebugSeverityNotification = 0x826B;
using PFNGLPUSHDEBUGGROUPKHRPROC = void (*)(GLenum, GLuint, GLsizei, const GLchar*);
using PFNGLPOPDEBUGGROUPKHRPROC = void (*)();
using PFNGLDEBUGMESSAGEINSERTKHRPROC = void (*)(GLenum, GLenum, GLuint, GLenum, GLsizei, const GLchar*);

PFNGLPUSHDEBUGGROUPKHRPROC g_pushGroup = nullptr;
PFNGLPOPDEBUGGROUPKHRPROC g_popGroup = nullptr;
PFNGLDEBUGMESSAGEINSERTKHRPROC g_insertMessage = nullptr;

// A zero length means a NUL-terminated string in the EXT markers; KHR_debug
// takes a negative length for that.
GLsizei markerLength(GLsizei length) { return length > 0 ? length : -1; }

void insertEventMarker(GLsizei length, const GLchar* marker) {
    if (g_insertMessage && marker)
        g_insertMessage(kDebugSourceApplication, kDebugTypeMarker, 0,
                        kDebugSeverityNotification, markerLength(length), marker);
}
void pushGroupMarker(GLsizei length, const GLchar* marker) {
    if (g_pushGroup) g_pushGroup(kDebugSourceApplication, 0, markerLength(length), marker ? marker : "");
}
void popGroupMarker() {
    if (g_popGroup) g_popGroup();
}
// Resolves the bound read framebuffer into the bound draw framebuffer at full
// size: the size of the read side's colour renderbuffer (a multisample twin's
// attachments are renderbuffers), else the viewport's extent.
void resolveMultisample() {
    const GLFunctions& gl = GLFunctions::current();
    GLint viewport[4] = {0, 0, 0, 0};
    gl.glGetIntegerv(GL_VIEWPORT, viewport);
    GLint w = viewport[0] + viewport[2], h = viewport[1] + viewport[3];
    GLint readFb = 0, objectType = GL_NONE, object = 0;
    gl.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFb);
    if (readFb != 0) {
        glGetFramebufferAttachmentParameteriv(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &objectType);
        if (objectType == GL_RENDERBUFFER) {
            glGetFramebufferAttachmentParameteriv(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                  GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &object);
            GLint previous = 0, rw = 0, rh = 0;
            gl.glGetIntegerv(GL_RENDERBUFFER_BINDING, &previous);
            glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(object));
            glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &rw);
            glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &rh);
            glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previous));
            if (rw > 0 && rh > 0) w = rw, h = rh;
        }
    }
    gl.glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

// Multisample storage with the count clamped to what the driver has.
void renderbufferStorageMultisample(GLenum target, GLsizei samples, GLenum internalFormat, GLsizei width,
                                    GLsizei height) {
    GLint most = 0;
    GLFunctions::current().glGetIntegerv(GL_MAX_SAMPLES, &most);
    if (samples > most) samples = most;
    glRenderbufferStorageMultisample(target, samples, internalFormat, width, height);
}

void fillDefaults() {
    // Core entry points are linked directly; the four extension names get adapters.
    g_defaults.glActiveTexture = &::glActiveTexture;
    g_defaults.glBindBuffer = &::glBindBuffer;
    g_defaults.glBindFramebuffer = &::glBindFramebuffer;
    g_defaults.glBindRenderbuffer = &::glBindRenderbuffer;
    g_defaults.glBindTexture = &::glBindTexture;
    g_defaults.glBlendColor = &::glBlendColor;
    g_defaults.glBlendEquationSeparate = &::glBlendEquationSeparate;
    g_defaults.glBlendFuncSeparate = &::glBlendFuncSeparate;
    g_defaults.glClear = &::glClear;
    g_defaults.glClearColor = &::glClearColor;
    g_defaults.glClearDepthf = &::glClearDepthf;
    g_defaults.glClearStencil = &::glClearStencil;
    g_defaults.glColorMask = &::glColorMask;
    g_defaults.glCullFace = &::glCullFace;
    g_defaults.glDepthFunc = &::glDepthFunc;
    g_defaults.glDepthMask = &::glDepthMask;
    g_defaults.glDepthRangef = &::glDepthRangef;
    g_defaults.glDisable = &::glDisable;
    g_defaults.glDisableVertexAttribArray = &::glDisableVertexAttribArray;
    g_defaults.glDrawArrays = &::glDrawArrays;
    g_defaults.glDrawElements = &::glDrawElements;
    g_defaults.glEnable = &::glEnable;
    g_defaults.glEnableVertexAttribArray = &::glEnableVertexAttribArray;
    g_defaults.glFramebufferTexture2D = &::glFramebufferTexture2D;
    g_defaults.glFrontFace = &::glFrontFace;
    g_defaults.glGenerateMipmap = &::glGenerateMipmap;
    g_defaults.glGetBooleanv = &::glGetBooleanv;
    g_defaults.glGetFloatv = &::glGetFloatv;
    g_defaults.glGetIntegerv = &::glGetIntegerv;
    g_defaults.glGetVertexAttribiv = &::glGetVertexAttribiv;
    g_defaults.glIsEnabled = &::glIsEnabled;
    g_defaults.glPixelStorei = &::glPixelStorei;
    g_defaults.glReadPixels = &::glReadPixels;
    g_defaults.glPolygonOffset = &::glPolygonOffset;
    g_defaults.glScissor = &::glScissor;
    g_defaults.glStencilFuncSeparate = &::glStencilFuncSeparate;
    g_defaults.glStencilMaskSeparate = &::glStencilMaskSeparate;
    g_defaults.glStencilOpSeparate = &::glStencilOpSeparate;
    g_defaults.glTexParameteri = &::glTexParameteri;
    g_defaults.glUniform1fv = &::glUniform1fv;
    g_defaults.glUniform2fv = &::glUniform2fv;
    g_defaults.glUniform3fv = &::glUniform3fv;
    g_defaults.glUniform4fv = &::glUniform4fv;
    g_defaults.glUniform1iv = &::glUniform1iv;
    g_defaults.glUniform2iv = &::glUniform2iv;
    g_defaults.glUniform3iv = &::glUniform3iv;
    g_defaults.glUniform4iv = &::glUniform4iv;
    g_defaults.glUniformMatrix2fv = &::glUniformMatrix2fv;
    g_defaults.glUniformMatrix3fv = &::glUniformMatrix3fv;
    g_defaults.glUniformMatrix4fv = &::glUniformMatrix4fv;
    g_defaults.glUseProgram = &::glUseProgram;
    g_defaults.glVertexAttribPointer = &::glVertexAttribPointer;
    g_defaults.glViewport = &::glViewport;
    g_defaults.glInsertEventMarkerEXT = &insertEventMarker;
    g_defaults.glPushGroupMarkerEXT = &pushGroupMarker;
    g_defaults.glPopGroupMarkerEXT = &popGroupMarker;
    g_defaults.glResolveMultisampleFramebufferAPPLE = &resolveMultisample;
    g_defaults.glRenderbufferStorageMultisampleAPPLE = &renderbufferStorageMultisample;
    g_defaults.glUniformMatrix2x3fv = &::glUniformMatrix2x3fv;
    g_defaults.glUniformMatrix3x2fv = &::glUniformMatrix3x2fv;
    g_defaults.glUniformMatrix2x4fv = &::glUniformMatrix2x4fv;
    g_defaults.glUniformMatrix4x2fv = &::glUniformMatrix4x2fv;
    g_defaults.glUniformMatrix3x4fv = &::glUniformMatrix3x4fv;
    g_defaults.glUniformMatrix4x3fv = &::glUniformMatrix4x3fv;
    g_defaults.glUniform1uiv = &::glUniform1uiv;
    g_defaults.glUniform2uiv = &::glUniform2uiv;
    g_defaults.glUniform3uiv = &::glUniform3uiv;
    g_defaults.glUniform4uiv = &::glUniform4uiv;
    g_defaults.glBlitFramebuffer = &::glBlitFramebuffer;
    g_defaults.glBindVertexArray = &::glBindVertexArray;
    g_defaults.glBindBufferRange = &::glBindBufferRange;
    g_defaults.glBindBufferBase = &::glBindBufferBase;
    g_defaults.glVertexAttribIPointer = &::glVertexAttribIPointer;
    g_defaults.glDrawArraysInstanced = &::glDrawArraysInstanced;
    g_defaults.glDrawElementsInstanced = &::glDrawElementsInstanced;
    g_defaults.glBindSampler = &::glBindSampler;
    g_defaults.glVertexAttribDivisor = &::glVertexAttribDivisor;
    g_defaults.glDrawBuffers = &::glDrawBuffers;
    g_defaults.glReadBuffer = &::glReadBuffer;
    g_defaults.glFenceSync = &::glFenceSync;
    g_defaults.glClientWaitSync = &::glClientWaitSync;
    g_defaults.glGetSynciv = &::glGetSynciv;
    g_defaults.glDeleteSync = &::glDeleteSync;
    g_defaults.glFlush = &::glFlush;
    g_defaults.glFinish = &::glFinish;

    g_pushGroup = reinterpret_cast<PFNGLPUSHDEBUGGROUPKHRPROC>(eglGetProcAddress("glPushDebugGroupKHR"));
    g_popGroup = reinterpret_cast<PFNGLPOPDEBUGGROUPKHRPROC>(eglGetProcAddress("glPopDebugGroupKHR"));
    g_insertMessage =
        reinterpret_cast<PFNGLDEBUGMESSAGEINSERTKHRPROC>(eglGetProcAddress("glDebugMessageInsertKHR"));
    // Use the markers only as a set: a driver with a push but no pop would unbalance groups.
    if (!g_pushGroup || !g_popGroup) g_pushGroup = nullptr, g_popGroup = nullptr;
}

std::once_flag g_once;

}  // namespace

const GLFunctions* GLFunctions::s_current = &g_defaults;

void GLFunctions::initOnce() { std::call_once(g_once, fillDefaults); }

const GLFunctions& GLFunctions::defaults() {
    initOnce();
    return g_defaults;
}

const GLFunctions* GLFunctions::install(const GLFunctions* table) {
    initOnce();
    const GLFunctions* previous = s_current;
    s_current = table ? table : &g_defaults;
    return previous;
}

}  // namespace LustrinEngine
