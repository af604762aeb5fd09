#pragma once
// The GL entry points the state cache and the command-buffer players call.
//
// Every GL call of the cache and the players goes through one table, so a test
// can swap in a table that forwards to real GL and records each call.  The
// default table is filled once (GLFunctions::initOnce, run by the first cache);
// names this GL lacks are served by small adapters over core OpenGL ES 3:
// the EXT debug markers become KHR_debug groups (or nothing when the driver
// has none), the APPLE multisample resolve is a full-size blit between the
// bound read and draw framebuffers, and the APPLE multisample storage is the
// core call with the sample count clamped to GL_MAX_SAMPLES.

#include <GLES3/gl3.h>

// X(return type, name, (parameters), (arguments))
#define CALV_GL_FUNCTIONS(X)                                                                                  \
    X(void, glActiveTexture, (GLenum a), (a))                                                                 \
    X(void, glBindBuffer, (GLenum a, GLuint b), (a, b))                                                       \
    X(void, glBindFramebuffer, (GLenum a, GLuint b), (a, b))                                                  \
    X(void, glBindRenderbuffer, (GLenum a, GLuint b), (a, b))                                                 \
    X(void, glBindTexture, (GLenum a, GLuint b), (a, b))                                                      \
    X(void, glBlendColor, (GLfloat a, GLfloat b, GLfloat c, GLfloat d), (a, b, c, d))                         \
    X(void, glBlendEquationSeparate, (GLenum a, GLenum b), (a, b))                                            \
    X(void, glBlendFuncSeparate, (GLenum a, GLenum b, GLenum c, GLenum d), (a, b, c, d))                      \
    X(void, glClear, (GLbitfield a), (a))                                                                     \
    X(void, glClearColor, (GLfloat a, GLfloat b, GLfloat c, GLfloat d), (a, b, c, d))                         \
    X(void, glClearDepthf, (GLfloat a), (a))                                                                  \
    X(void, glClearStencil, (GLint a), (a))                                                                   \
    X(void, glColorMask, (GLboolean a, GLboolean b, GLboolean c, GLboolean d), (a, b, c, d))                  \
    X(void, glCullFace, (GLenum a), (a))                                                                      \
    X(void, glDepthFunc, (GLenum a), (a))                                                                     \
    X(void, glDepthMask, (GLboolean a), (a))                                                                  \
    X(void, glDepthRangef, (GLfloat a, GLfloat b), (a, b))                                                    \
    X(void, glDisable, (GLenum a), (a))                                                                       \
    X(void, glDisableVertexAttribArray, (GLuint a), (a))                                                      \
    X(void, glDrawArrays, (GLenum a, GLint b, GLsizei c), (a, b, c))                                          \
    X(void, glDrawElements, (GLenum a, GLsizei b, GLenum c, const void* d), (a, b, c, d))                     \
    X(void, glEnable, (GLenum a), (a))                                                                        \
    X(void, glEnableVertexAttribArray, (GLuint a), (a))                                                       \
    X(void, glFramebufferTexture2D, (GLenum a, GLenum b, GLenum c, GLuint d, GLint e), (a, b, c, d, e))       \
    X(void, glFrontFace, (GLenum a), (a))                                                                     \
    X(void, glGenerateMipmap, (GLenum a), (a))                                                                \
    X(void, glGetBooleanv, (GLenum a, GLboolean* b), (a, b))                                                  \
    X(void, glGetFloatv, (GLenum a, GLfloat* b), (a, b))                                                      \
    X(void, glGetIntegerv, (GLenum a, GLint* b), (a, b))                                                      \
    X(void, glGetVertexAttribiv, (GLuint a, GLenum b, GLint* c), (a, b, c))                                   \
    X(GLboolean, glIsEnabled, (GLenum a), (a))                                                                \
    X(void, glPixelStorei, (GLenum a, GLint b), (a, b))                                                       \
    X(void, glPolygonOffset, (GLfloat a, GLfloat b), (a, b))                                                  \
    X(void, glReadPixels, (GLint a, GLint b, GLsizei c, GLsizei d, GLenum e, GLenum f, void* g),              \
      (a, b, c, d, e, f, g))                                                                                  \
    X(void, glScissor, (GLint a, GLint b, GLsizei c, GLsizei d), (a, b, c, d))                                \
    X(void, glStencilFuncSeparate, (GLenum a, GLenum b, GLint c, GLuint d), (a, b, c, d))                     \
    X(void, glStencilMaskSeparate, (GLenum a, GLuint b), (a, b))                                              \
    X(void, glStencilOpSeparate, (GLenum a, GLenum b, GLenum c, GLenum d), (a, b, c, d))                      \
    X(void, glTexParameteri, (GLenum a, GLenum b, GLint c), (a, b, c))                                        \
    X(void, glUniform1fv, (GLint a, GLsizei b, const GLfloat* c), (a, b, c))                                  \
    X(void, glUniform2fv, (GLint a, GLsizei b, const GLfloat* c), (a, b, c))                                  \
    X(void, glUniform3fv, (GLint a, GLsizei b, const GLfloat* c), (a, b, c))                                  \
    X(void, glUniform4fv, (GLint a, GLsizei b, const GLfloat* c), (a, b, c))                                  \
    X(void, glUniform1iv, (GLint a, GLsizei b, const GLint* c), (a, b, c))                                    \
    X(void, glUniform2iv, (GLint a, GLsizei b, const GLint* c), (a, b, c))                                    \
    X(void, glUniform3iv, (GLint a, GLsizei b, const GLint* c), (a, b, c))                                    \
    X(void, glUniform4iv, (GLint a, GLsizei b, const GLint* c), (a, b, c))                                    \
    X(void, glUniformMatrix2fv, (GLint a, GLsizei b, GLboolean c, const GLfloat* d), (a, b, c, d))            \
    X(void, glUniformMatrix3fv, (GLint a, GLsizei b, GLboolean c, const GLfloat* d), (a, b, c, d))            \
    X(void, glUniformMatrix4fv, (GLint a, GLsizei b, GLboolean c, const GLfloat* d), (a, b, c, d))            \
    X(void, glUseProgram, (GLuint a), (a))                                                                    \
    X(void, glVertexAttribPointer, (GLuint a, GLint b, GLenum c, GLboolean d, GLsizei e, const void* f),      \
      (a, b, c, d, e, f))                                                                                     \
    X(void, glViewport, (GLint a, GLint b, GLsizei c, GLsizei d), (a, b, c, d))                               \
    X(void, glInsertEventMarkerEXT, (GLsizei a, const GLchar* b), (a, b))                                     \
    X(void, glPushGroupMarkerEXT, (GLsizei a, const GLchar* b), (a, b))                                       \
    X(void, glPopGroupMarkerEXT, (), ())                                                                      \
    X(void, glResolveMultisampleFramebufferAPPLE, (), ())                                                     \
    X(void, glRenderbufferStorageMultisampleAPPLE, (GLenum a, GLsizei b, GLenum c, GLsizei d, GLsizei e),     \
      (a, b, c, d, e))                                                                                        \
    X(void, glUniformMatrix2x3fv, (GLint a, GLsizei b, GLboolean c, const GLfloat* d), (a, b, c, d))          \
    X(void, glUniformMatrix3x2fv, (GLint a, GLsizei b, GLboolean c, const GLfloat* d), (a, b, c, d))          \
    X(void, glUniformMatrix2x4fv, (GLint a, GLsizei b, GLboolean c, const GLfloat* d), (a, b, c, d))          \
    X(void, glUniformMatrix4x2fv, (GLint a, GLsizei b, GLboolean c, const GLfloat* d), (a, b, c, d))          \
    X(void, glUniformMatrix3x4fv, (GLint a, GLsizei b, GLboolean c, const GLfloat* d), (a, b, c, d))          \
    X(void, glUniformMatrix4x3fv, (GLint a, GLsizei b, GLboolean c, const GLfloat* d), (a, b, c, d))          \
    X(void, glUniform1uiv, (GLint a, GLsizei b, const GLuint* c), (a, b, c))                                  \
    X(void, glUniform2uiv, (GLint a, GLsizei b, const GLuint* c), (a, b, c))                                  \
    X(void, glUniform3uiv, (GLint a, GLsizei b, const GLuint* c), (a, b, c))                                  \
    X(void, glUniform4uiv, (GLint a, GLsizei b, const GLuint* c), (a, b, c))                                  \
    X(void, glBlitFramebuffer,                                                                                \
      (GLint a, GLint b, GLint c, GLint d, GLint e, GLint f, GLint g, GLint h, GLbitfield i, GLenum j),       \
      (a, b, c, d, e, f, g, h, i, j))                                                                         \
    X(void, glBindVertexArray, (GLuint a), (a))                                                               \
    X(void, glBindBufferRange, (GLenum a, GLuint b, GLuint c, GLintptr d, GLsizeiptr e), (a, b, c, d, e))    \
    X(void, glBindBufferBase, (GLenum a, GLuint b, GLuint c), (a, b, c))                                      \
    X(void, glVertexAttribIPointer, (GLuint a, GLint b, GLenum c, GLsizei d, const void* e), (a, b, c, d, e)) \
    X(void, glDrawArraysInstanced, (GLenum a, GLint b, GLsizei c, GLsizei d), (a, b, c, d))                   \
    X(void, glDrawElementsInstanced, (GLenum a, GLsizei b, GLenum c, const void* d, GLsizei e),               \
      (a, b, c, d, e))                                                                                        \
    X(void, glBindSampler, (GLuint a, GLuint b), (a, b))                                                      \
    X(void, glVertexAttribDivisor, (GLuint a, GLuint b), (a, b))                                              \
    X(void, glDrawBuffers, (GLsizei a, const GLenum* b), (a, b))                                              \
    X(void, glReadBuffer, (GLenum a), (a))                                                                    \
    X(GLsync, glFenceSync, (GLenum a, GLbitfield b), (a, b))                                                  \
    X(GLenum, glClientWaitSync, (GLsync a, GLbitfield b, GLuint64 c), (a, b, c))                              \
    X(void, glGetSynciv, (GLsync a, GLenum b, GLsizei c, GLsizei * d, GLint * e), (a, b, c, d, e))            \
    X(void, glDeleteSync, (GLsync a), (a))                                                                    \
    X(void, glFlush, (), ())                                                                                  \
    X(void, glFinish, (), ())

namespace LustrinEngine {

struct GLFunctions {
#define CALV_GL_MEMBER(ret, name, params, args) ret(*name) params = nullptr;
    CALV_GL_FUNCTIONS(CALV_GL_MEMBER)
#undef CALV_GL_MEMBER

    // The process-wide one-time initialisation: fills the default table.
    static void initOnce();
    // The table in use (the default one unless a test installed its own).
    static const GLFunctions& current() { return *s_current; }
    // The table that calls this GL directly.
    static const GLFunctions& defaults();
    // Makes `table` current (null: back to the default); returns the previous one.
    static const GLFunctions* install(const GLFunctions* table);

private:
    static const GLFunctions* s_current;
};

// Shorthand for the calls of the cache and the players.
inline const GLFunctions& glf() { return GLFunctions::current(); }

}  // namespace LustrinEngine
