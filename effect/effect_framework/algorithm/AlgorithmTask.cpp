#include "effect/effect_framework/algorithm/AlgorithmTask.h"

#include "effect/base/AlgorithmSystemInterface.h"
#include "effect/effect_framework/algorithm/AlgorithmFrameHost.h"
#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"
#include "effect/effect_framework/event/VqeEventSystem.h"
#include "effect/effect_framework/protocol/EffectInterface.h"

namespace VQE {

namespace {

AlgorithmFrameHost* frameHostOf(EffectInterface* effect) { return dynamic_cast<AlgorithmFrameHost*>(effect); }

}  // namespace

void AlgorithmTask::execute() {
    AlgorithmFrameHost* manager = frameHostOf(m_effect);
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
    if (AlgorithmFrameHost* manager = frameHostOf(m_effect)) manager->swapDetectDataDec();
}

void AlgorithmTask::outsideNtfEvent(const VQS::IEvent* event) {
    VQS::VqeEventSystem* bus = m_effect ? m_effect->getEventSystem() : nullptr;
    if (bus && event) bus->outsideNtfEvent(*event);
}

}  // namespace VQE
