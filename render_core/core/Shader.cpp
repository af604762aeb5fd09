#include "render_core/core/Shader.h"

namespace VRC {

Shader* Shader::create(const std::string& name, ShaderType type, const std::string& source) {
    auto* shader = new Shader(name, type);
    shader->m_source = source;
    return shader;
}

Shader* Shader::create(const char* name, ShaderType type, const char* source) {
    return create(std::string(name ? name : ""), type, std::string(source ? source : ""));
}

void Shader::setSource(const std::string& text) {
    m_source = text;
    m_changed = true;
}

void Shader::setSourceHeader(const std::string& text) {
    m_sourceHeader = text;
    m_changed = true;
}

}  // namespace VRC
