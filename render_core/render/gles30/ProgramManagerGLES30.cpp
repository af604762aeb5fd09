#include "render_core/render/gles30/ProgramManagerGLES30.h"

#include "foundation/log/VQELog.h"
#include "render_core/render/gles30/ProgramGLES30.h"

namespace VRC {

Program* ProgramManagerGLES30::generateProgram(const std::string& name,
                                              const std::string& vertexSource,
                                              const std::string& fragmentSource) {
    auto* program = new ProgramGLES30(name);
    program->setShader(SharePtr<Shader>(Shader::create("", Shader::SHADER_VERTEX, vertexSource)));
    program->setShader(
        SharePtr<Shader>(Shader::create("", Shader::SHADER_FRAGMENT, fragmentSource)));
    return program;
}

Program* ProgramManagerGLES30::generateProgram(const std::string& name, SharePtr<Shader> vertex,
                                              SharePtr<Shader> fragment) {
    auto* program = new ProgramGLES30(name);
    if (!vertex) {
        VQE_LOGE("ProgramManagerGLES30: program setShader while vertex shader invalid ...");
        return program;
    }
    if (!fragment) {
        VQE_LOGE("ProgramManagerGLES30: program setShader while fragment shader invalid ...");
        return program;
    }
    program->setShader(vertex);
    program->setShader(fragment);
    return program;
}

Program* ProgramManagerGLES30::generateProgram(const char* name, const char* vertexSource,
                                              const char* fragmentSource) {
    return generateProgram(std::string(name ? name : ""),
                           std::string(vertexSource ? vertexSource : ""),
                           std::string(fragmentSource ? fragmentSource : ""));
}

}  // namespace VRC
