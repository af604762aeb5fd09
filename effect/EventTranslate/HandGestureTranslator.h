#pragma once
// Hand gestures: turns each hand record into edge-triggered gesture and
// sequence-action notifications per hand, the two-hand appear/disappear
// pair, and the distance between two hands on every frame that has them.

#include <cstdint>

#include "effect/effect_framework/algorithm/AlgorithmResultHand.h"
#include "effect/effect_framework/event/IEventProducer.h"

namespace VQS {

class HandGestureTranslator : public IEventProducer {
public:
    HandGestureTranslator();
    void InitEventSystem(VqeEventSystem* eventSystem) override;
    virtual bool TranlateEvent(const NtfEvent<algorithm_result_hand_st>* event);

    static constexpr int kMaxHands = 2;

private:
    uint32_t m_lastGesture[kMaxHands];
    uint32_t m_lastSeqAction[kMaxHands] = {};
    int32_t m_lastCount = 0;
};

}  // namespace VQS
