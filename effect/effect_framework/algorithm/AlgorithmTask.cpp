#include "effect/effect_framework/algorithm/AlgorithmTask.h"

#include "effect/base/AlgorithmSystemInterface.h"
#include "effect/base/EffectManager.h"
#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"
#include "effect/effect_framework/event/VqeEventSystem.h"

namespace VQE {

namespace {

EffectManager* effectManagerOf(EffectInterface* effect) { return dynamic_cast<EffectManager*>(effect); }

}  // namespace

void AlgorithmTask::execute() {
    EffectManager* manager = effectManagerOf(m_effect);
    if (!m_effect) {
        doExecute();
    } else {
        AlgorithmSystemInterface* system = manager ? manager->algorithmSystem() : nullptr;
        if (!m_pipeline && system) system->lockAsyn();
        if (!isCanceled()) doExecute();
        if (!m_pipeline) {
            if (system) system->unlockAsyn();
            if (manager) manager->swapDetectDataDec();
        }
    }
    if (m_result) m_result->timestamp = m_timestamp;
}

void AlgorithmTask::onCancel() {
    if (EffectManager* manager = effectManagerOf(m_effect)) manager->swapDetectDataDec();
}

void AlgorithmTask::outsideNtfEvent(const VQS::IEvent* event) {
    VQS::VqeEventSystem* bus = m_effect ? m_effect->getEventSystem() : nullptr;
    if (bus && event) bus->outsideNtfEvent(*event);
}

}  // namespace VQE
