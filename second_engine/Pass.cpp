#include "second_engine/Pass.h"

#include "second_engine/RenderData.h"
#include "second_engine/UniformAutoBinding.h"

namespace QuorEngine {

Pass::Pass() : VRC::RenderState(std::string()), m_sourcePass(this) {}

Pass* Pass::clone() {
    auto* copy = new Pass();
    for (const auto& entry : shaderUniforms()) copy->addUniform(entry.second->clone());
    for (const auto& texture : textureStates()) copy->addUniform(texture->clone());
    copy->m_graphicsState = m_graphicsState;
    copy->m_program = m_program;
    copy->m_renderQueue = m_renderQueue;
    copy->m_renderTarget = m_renderTarget;
    copy->m_sourcePass = m_sourcePass;
    return copy;
}

bool Pass::addUniform(VRC::Uniform* uniform) {
    // Takes a count-0 uniform over even when refusing it, as the render state does.
    VRC::SharePtr<VRC::Uniform> keep(uniform);
    if (!uniform || getUniform(uniform->getName())) return false;
    if (!VRC::RenderState::addUniform(uniform)) return false;
    if (auto* binding = dynamic_cast<UniformAutoBinding*>(uniform)) m_autoBindings.emplace_back(binding);
    return true;
}

void Pass::removeUniform(const std::string& name) {
    VRC::Uniform* uniform = getUniform(name);
    if (!uniform) return;
    for (auto it = m_autoBindings.begin(); it != m_autoBindings.end(); ++it) {
        if (it->get() == uniform) {
            m_autoBindings.erase(it);
            break;
        }
    }
    VRC::RenderState::removeUniform(name);
}

void Pass::removeUniform(VRC::Uniform* uniform) {
    if (uniform) removeUniform(uniform->getName());
}

void Pass::apply(const RenderData& data) {
    for (const auto& binding : m_autoBindings) binding->bind(data);
}

}  // namespace QuorEngine
