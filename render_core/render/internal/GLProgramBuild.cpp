#include "render_core/render/internal/GLProgramBuild.h"

#include <GLES2/gl2.h>

#include <string>
#include <vector>

#include "foundation/log/VQELog.h"
#include "render_core/core/Shader.h"
#include "render_core/render/gles20/GLFormat.h"

namespace VRC::glprogram {

namespace {
void logInfoLog(bool shader, unsigned int object) {
    GLint length = 0;
    if (shader)
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1) return;
    std::vector<char> log(static_cast<size_t>(length));
    if (shader)
        glGetShaderInfoLog(object, length, nullptr, log.data());
    else
        glGetProgramInfoLog(object, length, nullptr, log.data());
    VQE_LOGE("%s log: %s", shader ? "shader compile" : "program link", log.data());
}
}  // namespace

unsigned int compileShader(unsigned int type, const char* text) {
    const GLuint shader = glCreateShader(type);
    checkGLError("glCreateShader");
    if (shader == 0) return 0;
    glShaderSource(shader, 1, &text, nullptr);
    checkGLError("glShaderSource");
    glCompileShader(shader);
    checkGLError("glCompileShader");
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    checkGLError("glGetShaderiv");
    if (status == GL_TRUE) return shader;
    logInfoLog(true, shader);
    // A shader that failed is of no further use: free it here.
    glDeleteShader(shader);
    checkGLError("glDeleteShader");
    return 0;
}

unsigned int buildProgram(const GLProgramFlavor& flavor, const Shader* vertex,
                          const Shader* fragment) {
    const std::string vertexText = vertex->getFullSource();
    const std::string fragmentText = fragment->getFullSource();
    const GLuint vs = compileShader(GL_VERTEX_SHADER, vertexText.c_str());
    const GLuint fs = compileShader(GL_FRAGMENT_SHADER, fragmentText.c_str());
    if (vs == 0 || fs == 0) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        checkGLError("glDeleteShader");
        if (!flavor.gles3) {
            VQE_LOGE("vertexShader or vertexShader is invalid");
        } else {
            if (vs == 0) VQE_LOGE("%s: invalid vertex shader %s", "buildProgram", vertexText.c_str());
            if (fs == 0)
                VQE_LOGE("%s: invalid fragment shader %s", "buildProgram", fragmentText.c_str());
        }
        return 0;
    }
    const GLuint program = glCreateProgram();
    checkGLError("glCreateProgram");
    glAttachShader(program, vs);
    checkGLError("glAttachShader");
    glAttachShader(program, fs);
    checkGLError("glAttachShader");
    glLinkProgram(program);
    checkGLError("glLinkProgram");
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    checkGLError("glGetProgramiv");
    glDeleteShader(vs);
    glDeleteShader(fs);
    checkGLError("glDeleteShader");
    if (linked == GL_TRUE) return program;
    logInfoLog(false, program);
    glDeleteProgram(program);
    checkGLError("glDeleteProgram");
    if (!flavor.gles3)
        VQE_LOGE("ProgramGLES20:buildProgram: unlinked: %d\n", program);
    else
        VQE_LOGE("ProgramGLES30:buildProgram: unlinked: %d", program);
    return 0;
}

int location(const GLProgramFlavor& flavor, bool uniform, std::map<std::string, int>& cache,
             unsigned int programId, const std::string& name) {
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    // Without a GL program there is nothing to ask (and GL would raise an error).
    if (programId == 0) return -1;
    const int loc = uniform ? glGetUniformLocation(programId, name.c_str())
                            : glGetAttribLocation(programId, name.c_str());
    checkGLError(uniform ? "glGetUniformLocation" : "glGetAttribLocation");
    if (loc == -1) {
        const int level = flavor.missingLocationLevel;
        if (!flavor.gles3) {
            if (uniform)
                VQE_LOG(level, "ProgramGLES20::getUniformId: Error in getting uniform: %s, programId: %u",
                        name.c_str(), programId);
            else
                VQE_LOG(level,
                        "ProgramGLES20::getAttributeId: Error in getting attribute: %s, programId: %u",
                        name.c_str(), programId);
        } else {
            if (uniform)
                VQE_LOG(level, "%s: Error in getting uniform: %s, programId: %u", "getUniformId",
                        name.c_str(), programId);
            else
                VQE_LOG(level, "%s: Error in getting attribute: %s, programId: %u", "getAttributeId",
                        name.c_str(), programId);
        }
    }
    cache[name] = loc;
    return loc;
}

void deleteProgram(unsigned int& programId) {
    if (programId != 0 && glIsProgram(programId)) {
        glDeleteProgram(programId);
        checkGLError("glDeleteProgram");
    }
    programId = 0;
}

}  // namespace VRC::glprogram
