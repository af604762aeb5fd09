#include "effect/ZaskAlgorithm/ZaskAlgorithmEffectInterface.h"

#include "effect/base/VQEEffect.h"
#include "effect/effect_framework/config/EffectConfig.h"
#include "effect/effect_framework/config/EffectConfigManager.h"

namespace VQE {

std::string AlgorithmEffect::getEffectName() const { return m_effect ? m_effect->getName() : std::string(); }

std::string AlgorithmEffect::getEffectPath() const { return m_effect ? m_effect->getResRoot() : std::string(); }

std::map<std::string, bool> AlgorithmEffect::getEffectTagInfos() const {
    if (!m_effect || !m_effect->getConfig()) return {};
    if (m_configManager) return m_configManager->getSwitchSettings(*m_effect->getConfig()).stickerEngineSwitches;
    return m_effect->getConfig()->stickerEngineSwitches;
}

VqeRequirement AlgorithmEffect::getRequirement() const {
    return m_effect ? m_effect->getAllRequirement() : VqeRequirement();
}

bool AlgorithmEffect::getUseZaskAlg() { return m_effect && m_effect->getConfig() && m_effect->getConfig()->zaskConfig; }

}  // namespace VQE
