#include "curve_engine/src/foundation2D/Pass2D.h"

#include <algorithm>

#include "curve_engine/src/foundation2D/UniformAutoBinding2D.h"

namespace CurveEngine {

Pass2D* Pass2D::clone() {
    auto* copy = new Pass2D();
    for (const auto& entry : shaderUniforms()) {
        VRC::Uniform* u = entry.second->clone();
        copy->addUniform(u);
        if (auto* b = dynamic_cast<UniformAutoBinding2D*>(u)) copy->addUniformAutoBinding2D(b);
    }
    for (const auto& texture : textureStates()) copy->addUniform(texture->clone());
    copy->m_graphicsState = m_graphicsState;
    copy->m_program = m_program;
    return copy;
}

bool Pass2D::addUniform(VRC::Uniform* uniform) {
    // A count-0 uniform is taken over even when refused.
    VRC::SharePtr<VRC::Uniform> keep(uniform);
    if (!uniform || getUniform(uniform->getName())) return false;
    return VRC::RenderState::addUniform(uniform);
}

void Pass2D::removeUniform(const std::string& name) {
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

void Pass2D::removeUniform(VRC::Uniform* uniform) {
    if (uniform) removeUniform(uniform->getName());
}

void Pass2D::addUniformAutoBinding2D(UniformAutoBinding2D* binding) {
    if (!binding) return;
    for (const auto& b : m_autoBindings)
        if (b.get() == binding) return;
    m_autoBindings.emplace_back(binding);
}

void Pass2D::updateAutoBindingUniform(const RenderData2D& data) {
    for (const auto& b : m_autoBindings) b->bind(data);
}

}  // namespace CurveEngine
