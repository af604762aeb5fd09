#include "render_core/core/Material.h"

#include <cstring>

#include "foundation/log/VQELog.h"

namespace VRC {

void Technique::addRenderState(RenderState* state) { m_renderStates.emplace_back(state); }

RenderState* Technique::getRenderState(size_t i) const {
    return i < m_renderStates.size() ? m_renderStates[i].get() : nullptr;
}

RenderState* Technique::getRenderState(const std::string& name) const {
    for (const auto& s : m_renderStates)
        if (s && s->getName() == name) return s.get();
    return nullptr;
}

void Technique::setRenderState(RenderState* state, size_t i) {
    if (i < m_renderStates.size()) {
        m_renderStates[i] = state;
    } else {
        m_renderStates.emplace_back(state);
    }
}

void Technique::removeRenderState(size_t i) {
    if (i < m_renderStates.size()) m_renderStates.erase(m_renderStates.begin() + i);
}

Technique* Technique::clone() {
    auto* copy = new Technique();
    for (const auto& s : m_renderStates) copy->addRenderState(s ? s->clone() : nullptr);
    return copy;
}

void Material::addTechnique(Technique* technique) {
    m_techniques.emplace_back(technique);
    if (!m_currentTechnique) m_currentTechnique = technique;
}

Technique* Material::getTechnique(size_t i) const {
    return i < m_techniques.size() ? m_techniques[i].get() : nullptr;
}

Technique* Material::getTechnique(const std::string& name) const {
    for (const auto& t : m_techniques)
        if (t && t->getName() == name) return t.get();
    return nullptr;
}

void Material::removeTechnique(size_t i) {
    if (i >= m_techniques.size()) return;
    const bool wasCurrent = m_techniques[i].get() == m_currentTechnique;
    m_techniques.erase(m_techniques.begin() + i);
    if (m_techniques.empty()) {
        m_currentTechnique = nullptr;
    } else if (wasCurrent) {
        m_currentTechnique = m_techniques.front().get();
    }
}

Material* Material::clone() {
    auto* copy = new Material();
    for (const auto& t : m_techniques) copy->addTechnique(t ? t->clone() : nullptr);
    return copy;
}

float Material::getFloat(const std::string& name) const {
    if (m_techniques.empty() || !m_techniques[0]) return 0.0f;
    RenderState* state = m_techniques[0]->getRenderState(size_t{0});
    if (!state) return 0.0f;
    ShaderUniform* uniform = state->getShaderUniform(name);
    if (!uniform || !uniform->getData() || uniform->getDataSize() < sizeof(float)) return 0.0f;
    float value = 0.0f;
    std::memcpy(&value, uniform->getData(), sizeof(float));
    return value;
}

bool Material::setFloat(const std::string& name, float value) {
    if (m_techniques.empty() || !m_techniques[0]) return false;
    RenderState* state = m_techniques[0]->getRenderState(size_t{0});
    if (!state) return false;
    ShaderUniform* uniform = state->getShaderUniform(name);
    if (!uniform) return false;
    uniform->setData(value);
    return true;
}

void MaterialStore::addMaterial(Material* material) { m_materials.emplace_back(material); }

void MaterialStore::setMaterial(size_t i, Material* material) {
    if (i < m_materials.size()) m_materials[i] = material;
}

Material* MaterialStore::getMaterial(size_t i) const {
    return i < m_materials.size() ? m_materials[i].get() : nullptr;
}

Material* MaterialStore::getMaterial(const std::string& name) const {
    for (const auto& m : m_materials)
        if (m && m->getName() == name) return m.get();
    return nullptr;
}

}  // namespace VRC
