#include "platform/gl/GLErrorStash.h"

#include <GLES3/gl3.h>

namespace platform {

namespace {

// Issues a call that GL refuses with exactly this error and no other effect.
bool raise(GLenum code, bool es3) {
    switch (code) {
        case GL_INVALID_ENUM:
            glEnable(GL_NONE);
            return true;
        case GL_INVALID_VALUE:
            glViewport(0, 0, -1, -1);
            return true;
        case GL_INVALID_OPERATION: {
            // A program name is no shader name.
            const GLuint program = glCreateProgram();
            GLint kind = 0;
            glGetShaderiv(program, GL_SHADER_TYPE, &kind);
            glDeleteProgram(program);
            return true;
        }
        case GL_INVALID_FRAMEBUFFER_OPERATION: {
            // Clearing through a framebuffer without attachments.
            GLint draw = 0, read = 0;
            glGetIntegerv(GL_FRAMEBUFFER_BINDING, &draw);
            if (es3) glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
            GLuint empty = 0;
            glGenFramebuffers(1, &empty);
            glBindFramebuffer(GL_FRAMEBUFFER, empty);
            glClear(GL_COLOR_BUFFER_BIT);
            glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(draw));
            if (es3) glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
            glDeleteFramebuffers(1, &empty);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

void GLErrorStash::take() {
    m_count = 0;
    for (GLenum code = glGetError(); code != GL_NO_ERROR && m_count < kMaxErrors; code = glGetError())
        m_codes[m_count++] = code;
}

int GLErrorStash::restore(bool es3) {
    int lost = 0;
    for (int i = 0; i < m_count; ++i)
        if (!raise(m_codes[i], es3)) ++lost;
    m_count = 0;
    return lost;
}

}  // namespace platform
