#include "platform/gl/testing/UniformVectors.h"

#include <GLES2/gl2.h>

#include <regex>

namespace platform::testing {

namespace {

int vectorsPerElement(GLenum type) {
    switch (type) {
        case GL_FLOAT_MAT2: return 2;
        case GL_FLOAT_MAT3: return 3;
        case GL_FLOAT_MAT4: return 4;
        default: return 1;
    }
}

std::string sourceOf(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &length);
    if (length <= 1) return std::string();
    std::string text(static_cast<size_t>(length), '\0');
    glGetShaderSource(shader, length, nullptr, &text[0]);
    text.resize(static_cast<size_t>(length - 1));
    return text;
}

bool declares(const std::string& source, const std::string& name) {
    const std::regex declaration("uniform\\s+(\\w+\\s+)?\\w+\\s+" + name + "\\s*[\\[;]");
    return std::regex_search(source, declaration);
}

}  // namespace

StageVectors uniformVectors(unsigned program) {
    StageVectors out;
    out.program = program;
    GLuint shaders[4] = {};
    GLsizei count = 0;
    glGetAttachedShaders(program, 4, &count, shaders);
    std::string vertexSource, fragmentSource;
    for (GLsizei i = 0; i < count; ++i) {
        GLint type = 0;
        glGetShaderiv(shaders[i], GL_SHADER_TYPE, &type);
        (type == GL_VERTEX_SHADER ? vertexSource : fragmentSource) += sourceOf(shaders[i]);
    }
    GLint active = 0, longest = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &active);
    glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
    std::vector<char> buffer(static_cast<size_t>(longest > 0 ? longest : 1) + 1);
    for (GLint i = 0; i < active; ++i) {
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, static_cast<GLuint>(i), static_cast<GLsizei>(buffer.size()), nullptr, &size,
                           &type, buffer.data());
        std::string name(buffer.data());
        const size_t bracket = name.find('[');
        if (bracket != std::string::npos) name.resize(bracket);
        const int vectors = size * vectorsPerElement(type);
        if (declares(vertexSource, name)) out.vertex += vectors;
        if (declares(fragmentSource, name)) out.fragment += vectors;
    }
    return out;
}

std::vector<StageVectors> liveProgramUniformVectors(unsigned maxName) {
    std::vector<StageVectors> out;
    for (unsigned name = 1; name <= maxName; ++name) {
        GLint linked = GL_FALSE;
        if (!glIsProgram(name)) continue;
        glGetProgramiv(name, GL_LINK_STATUS, &linked);
        if (linked == GL_TRUE) out.push_back(uniformVectors(name));
    }
    return out;
}

}  // namespace platform::testing
