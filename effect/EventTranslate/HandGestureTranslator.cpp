#include "effect/EventTranslate/HandGestureTranslator.h"

#include <algorithm>
#include <cmath>

#include "effect/effect_framework/event/VqeEventDefine.h"
#include "effect/effect_framework/event/VqeEvents.h"
#include "foundation/log/VQELog.h"

namespace VQS {

HandGestureTranslator::HandGestureTranslator() {
    for (auto& gesture : m_lastGesture) gesture = HAND_GESTURE_NO_HAND;
}

void HandGestureTranslator::InitEventSystem(VqeEventSystem* eventSystem) {
    IEventProducer::InitEventSystem(eventSystem);
    if (eventSystem) addConsumerFunc(&HandGestureTranslator::TranlateEvent);
}

bool HandGestureTranslator::TranlateEvent(const NtfEvent<algorithm_result_hand_st>* event) {
    const algorithm_result_hand_st& hands = event->m_data;
    const int count = std::max(hands.hand_count, 0);
    const int n = std::min(count, kMaxHands);
    uint32_t gesture[kMaxHands] = {HAND_GESTURE_NO_HAND, HAND_GESTURE_NO_HAND};
    uint32_t seq[kMaxHands] = {};
    for (int i = 0; i < n; ++i) {
        const int32_t action = hands.hands[i].info.action;
        // Codes past the last known gesture (and negative ones) only say a hand is there.
        gesture[i] = action < 0 || action > static_cast<int32_t>(HAND_GESTURE_AVENGERS)
                         ? uint32_t{HAND_GESTURE_APPEAR_HAND}
                         : static_cast<uint32_t>(action);
        seq[i] = static_cast<uint32_t>(hands.hands[i].info.seq_action);
    }

    auto postGesture = [this](int index, uint32_t action) {
        HandGestureEvent payload{index, action};
        ntfEvent(makeNtfEvent(payload));
    };
    for (int i = 0; i < kMaxHands; ++i) {
        const uint32_t g = gesture[i];
        const uint32_t p = m_lastGesture[i];
        if (g != p) {
            uint32_t last = g;
            if (g == HAND_GESTURE_NO_HAND) {
                last = HAND_GESTURE_DISAPPEAR_HAND;
                postGesture(i, last);
            } else {
                if (g != HAND_GESTURE_APPEAR_HAND && p == HAND_GESTURE_NO_HAND) {
                    postGesture(i, HAND_GESTURE_APPEAR_HAND);
                }
                postGesture(i, g);
            }
            m_lastGesture[i] = g;
            VQE_LOG(4, "actionid= %d", static_cast<int>(last));
        }
        if (seq[i] != m_lastSeqAction[i]) {
            HandSeqActionEvent payload{i, seq[i]};
            ntfEvent(makeNtfEvent(payload));
            m_lastSeqAction[i] = seq[i];
            VQE_LOG(4, "seq actionid= %d", static_cast<int>(seq[i]));
        }
    }

    if (count >= 2 && m_lastCount < 2) postGesture(0, HAND_GESTURE_APPEAR_2HAND);
    if (count <= 1 && m_lastCount >= 2) postGesture(0, HAND_GESTURE_DISAPPEAR_2HAND);
    m_lastCount = count;

    if (count >= 2) {
        const double width = getDisplayWidth();
        const double height = getDisplayHeight();
        auto centre = [&](const AIRect& r, float& x, float& y) {
            x = static_cast<float>(width != 0 ? (r.left + r.right) / 2.0 / width : 0.0);
            y = static_cast<float>(height != 0 ? (r.top + r.bottom) / 2.0 / height : 0.0);
        };
        float x0, y0, x1, y1;
        centre(hands.hands[0].info.rect, x0, y0);
        centre(hands.hands[1].info.rect, x1, y1);
        HandDistanceEvent payload{0, std::sqrt((x0 - x1) * (x0 - x1) + (y0 - y1) * (y0 - y1))};
        ntfEvent(makeNtfEvent(payload));
    }
    return true;
}

}  // namespace VQS
