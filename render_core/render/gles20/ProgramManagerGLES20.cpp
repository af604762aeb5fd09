#include "render_core/render/gles20/ProgramManagerGLES20.h"

#include "foundation/log/VQELog.h"
#include "render_core/render/gles20/ProgramGLES20.h"

namespace VRC {

Program* ProgramManagerGLES20::generateProgram(const std::string& name,
                                              const std::string& vertexSource,
                                              const std::string& fragmentSource) {
    auto* program = new ProgramGLES20(name);
    program->setShader(SharePtr<Shader>(Shader::create("", Shader::SHADER_VERTEX, vertexSource)));
    program->setShader(
        SharePtr<Shader>(Shader::create("", Shader::SHADER_FRAGMENT, fragmentSource)));
    return program;
}

Program* ProgramManagerGLES20::generateProgram(const std::string& name, SharePtr<Shader> vertex,
                                              SharePtr<Shader> fragment) {
    auto* program = new ProgramGLES20(name);
    if (!vertex) {
        VQE_LOGE("ProgramManagerGLES20: program setShader while vertex shader invalid ...");
        return program;
    }
    if (!fragment) {
        VQE_LOGE("ProgramManagerGLES20: program setShader while fragment shader invalid ...");
        return program;
    }
    program->setShader(vertex);
    program->setShader(fragment);
    return program;
}


}  // namespace VRC
