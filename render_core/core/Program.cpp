#include "render_core/core/Program.h"

namespace VRC {

bool Program::prepare() {
    Shader* shaders[] = {m_vertexShader.get(), m_fragmentShader.get(), m_thirdShader.get()};
    bool changed = false;
    for (Shader* s : shaders)
        if (s && s->isChanged()) changed = true;
    if (changed) {
        m_relink = true;
        for (Shader* s : shaders)
            if (s) s->setChanged(false);
    }
    return true;
}

void Program::setShader(const SharePtr<Shader>& shader) {
    if (!shader) return;
    switch (shader->getType()) {
        case Shader::SHADER_VERTEX: m_vertexShader = shader; break;
        case Shader::SHADER_FRAGMENT: m_fragmentShader = shader; break;
        case Shader::SHADER_THIRD: m_thirdShader = shader; break;
        default: break;
    }
    m_linked = false;
}

SharePtr<Shader> Program::getShader(Shader::ShaderType type) const {
    switch (type) {
        case Shader::SHADER_VERTEX: return m_vertexShader;
        case Shader::SHADER_FRAGMENT: return m_fragmentShader;
        case Shader::SHADER_THIRD: return m_thirdShader;
        default: return SharePtr<Shader>();
    }
}

bool Program::apply() {
    const bool ok = prepare();
    doApply();
    return ok;
}

}  // namespace VRC
