#include "second_engine/MaterialSystem.h"

#include "render_core/core/Material.h"
#include "render_core/core/Program.h"
#include "second_engine/MaterialComponent.h"

namespace QuorEngine {

namespace {
bool shaderMentions(const VRC::SharePtr<VRC::Shader>& shader, const std::string& name) {
    if (!shader) return false;
    return shader->getSource().find(name) != std::string::npos ||
           shader->getSourceHeader().find(name) != std::string::npos;
}
}  // namespace

bool checkHasUniform(VRC::Program* program, const std::string& name) {
    if (!program) return false;
    return shaderMentions(program->getShader(VRC::Shader::SHADER_VERTEX), name) ||
           shaderMentions(program->getShader(VRC::Shader::SHADER_FRAGMENT), name);
}

void MaterialSystem::addUniform(VRC::Uniform* uniform) {
    VRC::SharePtr<VRC::Uniform> keep(uniform);
    if (!uniform || getUniform(uniform->getName())) return;
    m_uniforms.push_back(keep);
    m_changed = true;
}

VRC::Uniform* MaterialSystem::getUniform(const std::string& name) const {
    for (const auto& u : m_uniforms) {
        if (u->getName() == name) return u.get();
    }
    return nullptr;
}

void MaterialSystem::removeUniformBy(const std::string& name) {
    for (auto it = m_uniforms.begin(); it != m_uniforms.end(); ++it) {
        if ((*it)->getName() != name) continue;
        m_removedUniforms.push_back(*it);
        m_uniforms.erase(it);
        m_changed = true;
        return;
    }
}

template <class F>
void MaterialSystem::eachState(MaterialComponent* component, F f) {
    VRC::Material* material = component->getMaterial();
    if (!material) return;
    for (size_t t = 0; t < material->getTechniqueCount(); ++t) {
        VRC::Technique* technique = material->getTechnique(t);
        if (!technique) continue;
        for (size_t p = 0; p < technique->getRenderStateCount(); ++p) {
            if (VRC::RenderState* state = technique->getRenderState(p)) f(state);
        }
    }
}

void MaterialSystem::detachRemoved(MaterialComponent* component) {
    if (m_removedUniforms.empty()) return;
    eachState(component, [&](VRC::RenderState* state) {
        for (const auto& removed : m_removedUniforms) {
            // Only that object: a pass's own uniform of the same name stays.
            if (state->getUniform(removed->getName()) == removed.get())
                state->removeUniform(removed->getName());
        }
    });
}

void MaterialSystem::onUpdate(unsigned int layer, double deltaTime) {
    (void)deltaTime;
    if (m_uniforms.empty() && m_removedUniforms.empty()) return;
    m_materialComponents.forEach([&](MaterialComponent* component) {
        if (!component->isActiveOn(layer)) return;
        if (component->m_uniformsApplied && !m_changed) return;
        detachRemoved(component);
        eachState(component, [&](VRC::RenderState* state) {
            for (const auto& uniform : m_uniforms) {
                if (!checkHasUniform(state->m_program.get(), uniform->getName())) continue;
                if (state->getUniform(uniform->getName())) continue;  // its own stays
                state->addUniform(uniform.get());
            }
        });
        component->m_uniformsApplied = true;
    });
}

void MaterialSystem::onPostUpdate(double deltaTime) {
    (void)deltaTime;
    // Components not updated this frame (other layers, disabled) lose the
    // removed uniforms too.
    if (!m_removedUniforms.empty())
        m_materialComponents.forEach([&](MaterialComponent* c) { detachRemoved(c); });
    m_removedUniforms.clear();
    m_changed = false;
}

void MaterialSystem::onNotifyComponentAdded(Component* component) {
    if (component && component->getClassType() == MaterialComponent::classTypeStatic())
        m_materialComponents.add(static_cast<MaterialComponent*>(component));
}

void MaterialSystem::onNotifyComponentRemoved(Component* component) {
    if (component && component->getClassType() == MaterialComponent::classTypeStatic())
        m_materialComponents.remove(static_cast<MaterialComponent*>(component));
}

}  // namespace QuorEngine
