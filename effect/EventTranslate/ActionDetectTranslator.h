#pragma once
// Body actions: reports a person's known static and sequence actions when
// they change, one person per notification.

#include <cstdint>

#include "effect/effect_framework/algorithm/AlgorithmResultActionDetect.h"
#include "effect/effect_framework/event/IEventProducer.h"

namespace VQS {

class ActionDetectTranslator : public IEventProducer {
public:
    void InitEventSystem(VqeEventSystem* eventSystem) override;
    virtual bool TranslateEvent(const NtfEvent<algorithm_result_action_detect_st>* event);

    static constexpr int kMaxPersons = 5;

private:
    uint64_t m_lastStatic[kMaxPersons] = {};
    uint64_t m_lastSequence[kMaxPersons] = {};
};

}  // namespace VQS
