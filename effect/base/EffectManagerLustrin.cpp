// The effect manager's side of the scene-engine bridge: what the bridge asks
// of its owner, answered from the manager's own state.

#include "effect/base/CapabilityNames.h"
#include "effect/base/EffectManager.h"
#include "effect/base/VQEContext.h"
#include "effect/base/LustrinBridgeHost.h"
#include "effect/base/LustrinEffectManager.h"
#include "effect/ZaskAlgorithm/AlgorithmManager.h"
#include "effect/effect_framework/event/VqeEventSystem.h"

namespace VQE {

namespace {

class EffectManagerBridgeHost : public LustrinBridgeHost {
public:
    explicit EffectManagerBridgeHost(EffectManager& owner) : m_owner(owner) {}

    bool useSceneEngine() override { return m_owner.getUseLustrin(); }
    SceneEnginePort* sceneEnginePort() override { return m_owner.getSceneEnginePort(); }
    LustrinEffectManager* lustrinBridge() override { return m_owner.getLustrinEffectManager(); }
    int32_t currentAlgorithmPipelineIndex() override {
        AlgorithmManager* algorithms = m_owner.getAlgorithmManager();
        return algorithms ? algorithms->getCurrentPipelineIndex() : 0;
    }
    bool algorithmGraphRan(int32_t type) override {
        AlgorithmManager* algorithms = m_owner.getAlgorithmManager();
        return algorithms && algorithms->isZaskAlgorithmExecuted(type, algorithms->getCurrentPipelineIndex());
    }
    void displayMetric(int32_t& width, int32_t& height) override { m_owner.getDisplayMetric(width, height); }
    bool notifyEvent(const VQS::IEvent& event) override {
        VQS::VqeEventSystem* events = m_owner.getEventSystem();
        return events && events->ntfEvent(event);
    }

private:
    EffectManager& m_owner;
};

}  // namespace

bool currentSceneEngine(SceneEnginePort*& port, LustrinEngine::Quorer*& instance) {
    port = nullptr;
    instance = nullptr;
    VQEContext* context = VQEContext::instance();
    EffectManager* manager = context ? context->getManagerAs<EffectManager>(kEffectManagerCap) : nullptr;
    if (!manager || !manager->getUseLustrin()) return false;
    port = manager->getSceneEnginePort();
    instance = port->currentInstance();
    return true;
}

LustrinBridgeHost* EffectManager::lustrinHost() {
    if (!m_lustrinHost) m_lustrinHost.reset(new EffectManagerBridgeHost(*this));
    return m_lustrinHost.get();
}

LustrinEffectManager* EffectManager::getLustrinEffectManager() {
    if (!m_lustrin) m_lustrin.reset(new LustrinEffectManager(lustrinHost()));
    return m_lustrin.get();
}

}  // namespace VQE
