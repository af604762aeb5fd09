// The effect manager's detection side: the framework's own algorithm system
// (the default algorithm side), the result provider and the network manager.

#include <memory>

#include "effect/ZaskAlgorithm/AlgorithmManager.h"
#include "effect/base/EffectManager.h"
#include "effect/base/RenderManager.h"
#include "effect/effect_framework/algorithm/AlgorithmFactory.h"
#include "effect/effect_framework/algorithm/AlgorithmResultProvider.h"
#include "effect/effect_framework/algorithm/AlgorithmSystem.h"
#include "effect/effect_framework/algorithm/NetworkManager.h"

namespace VQE {

void EffectManager::setUpDetection() {
    if (!m_algorithmFactory) {
        m_algorithmFactory = []() -> std::unique_ptr<AlgorithmSystemInterface> {
            return std::make_unique<AlgorithmSystem>();
        };
    }
    m_networkManager = std::make_shared<NetworkManager>();
    m_networkManager->init(this);
    m_resultProvider = std::make_shared<AlgorithmResultProvider>();
}

void EffectManager::attachDetection() {
    registerBuiltInAlgorithm();
    if (auto* system = dynamic_cast<AlgorithmSystem*>(m_algorithmSystem.get())) {
        system->attachEffectManager(this);
        system->setRenderManager(m_renderManager.get());
        // Wrappers share vision-module handles with the graph's nodes while the graph runs.
        if (m_algorithmManager && m_algorithmManager->isActivated())
            system->setHandleManager(m_algorithmManager->getZaskAlgorithmHandleManager());
        system->attachZaskAlgorithmManager(m_algorithmManager.get());
        system->setDisplayMetric(m_displayWidth, m_displayHeight);
    }
    if (m_resultProvider) m_resultProvider->attachAlgorithmSystem(m_algorithmSystem.get());
}

void EffectManager::detachDetection() {
    if (m_resultProvider) m_resultProvider->detachAlgorithmSystem();
}

int EffectManager::getGeneralAlgorithmResult(vqe_base_effect_info_st* output, int bit, int extra) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (!m_renderManager || !m_algorithmSystem || !m_resultProvider) return -11;
    return m_resultProvider->getGeneralAlgorithmResult(output, bit, extra);
}

}  // namespace VQE
