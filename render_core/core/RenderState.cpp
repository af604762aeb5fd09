#include "render_core/core/RenderState.h"

#include <string_view>

#include "foundation/log/VQELog.h"

namespace VRC {

RenderState* RenderState::clone() {
    auto* copy = new RenderState();
    copy->m_program = m_program;
    copy->m_graphicsState = m_graphicsState;
    for (const auto& entry : m_shaderUniforms) copy->addUniform(entry.second->clone());
    for (const auto& binding : m_textureStates) copy->addUniform(binding->clone());
    return copy;
}

bool RenderState::addUniform(Uniform* uniform) {
    // Takes ownership of a count-0 uniform even when refusing it.
    SharePtr<Uniform> keep(uniform);
    if (!uniform || getUniform(uniform->getName())) {
        VQE_LOG(3, "RenderState::addUniform: uniform %s is not valid or already exsit",
                uniform ? uniform->getName().c_str() : "");
        return false;
    }
    if (uniform->getType() != DT_TEXTURE) {
        auto* shaderUniform = dynamic_cast<ShaderUniform*>(uniform);
        if (!shaderUniform) return false;
        m_shaderUniforms.emplace(uniform->getName(), shaderUniform);
        return true;
    }
    if (m_textureStates.size() >= m_maxTextureUnits) {
        VQE_LOG(6, "RenderState::addUniform: max texture unit = %u",
                static_cast<unsigned>(m_textureStates.size()));
        return false;
    }
    m_textureStates.emplace_back(static_cast<TextureState*>(uniform));
    return true;
}

void RenderState::removeUniform(const std::string& name) {
    auto it = m_shaderUniforms.find(name);
    if (it != m_shaderUniforms.end()) {
        m_shaderUniforms.erase(it);
        return;
    }
    for (auto t = m_textureStates.begin(); t != m_textureStates.end(); ++t) {
        if ((*t)->getName() == name) {
            m_textureStates.erase(t);
            return;
        }
    }
}

void RenderState::removeUniform(Uniform* uniform) {
    if (uniform) removeUniform(uniform->getName());
}

Uniform* RenderState::getUniform(const char* name) const {
    if (Uniform* u = getShaderUniform(name)) return u;
    return getTextureState(name);
}

ShaderUniform* RenderState::getShaderUniform(const std::string& name) const {
    auto it = m_shaderUniforms.find(name);
    return it == m_shaderUniforms.end() ? nullptr : it->second.get();
}

ShaderUniform* RenderState::getShaderUniform(const char* name) const {
    if (!name) return nullptr;
    auto it = m_shaderUniforms.find(std::string_view(name));
    return it == m_shaderUniforms.end() ? nullptr : it->second.get();
}

TextureState* RenderState::getTextureState(const char* name) const {
    if (!name) return nullptr;
    for (const auto& t : m_textureStates) {
        if (t->getName() == name) return t.get();
    }
    return nullptr;
}

void RenderState::clearUniforms() {
    m_shaderUniforms.clear();
    m_textureStates.clear();
}

}  // namespace VRC
