#include "effect/EventTranslate/ExpressDetectTranslator.h"

#include <algorithm>
#include <cstring>

namespace VQS {

ExpressDetectTranslator::ExpressDetectTranslator() { std::memset(&m_last, 0, sizeof(m_last)); }

void ExpressDetectTranslator::InitEventSystem(VqeEventSystem* eventSystem) {
    IEventProducer::InitEventSystem(eventSystem);
    if (eventSystem) addConsumerFunc(&ExpressDetectTranslator::TranlateEvent);
}

bool ExpressDetectTranslator::TranlateEvent(const NtfEvent<FaceAttributeEvent>* event) {
    const FaceAttributeEvent& attributes = event->m_data;
    ExpressionEvent current;
    std::memset(&current, 0, sizeof(current));
    for (float& prob : current.boyProb) prob = -1.0f;
    // Counts beyond the ten entries are capped.
    const int n = std::min(std::max(attributes.faceCount, 0), kEventMaxFaces);
    current.faceCount = n;
    for (int i = 0; i < n; ++i) {
        const FaceAttributeEntry& face = attributes.faces[i];
        current.happyScore[i] = face.happyScore;
        current.expType[i] = face.expType;
        current.boyProb[i] = face.boyProb;
        std::copy(face.expProbs, face.expProbs + VQE_FACE_EXPRESS_TYPE_COUNT, current.expProbs[i]);
    }
    ntfEvent(makeNtfEvent(current));
    for (int i = 0; i < kEventMaxFaces; ++i) {
        if (current.expType[i] == m_last.expType[i]) continue;
        FaceActionEvent change;
        change.faceIndex = i;
        // Types outside the known range have no expression bit.
        const int32_t type = current.expType[i];
        change.actionId = type >= 0 && type < VQE_FACE_EXPRESS_TYPE_COUNT ? uint32_t{VQE_FACE_EXPRESS_BASE} << type : 0;
        change.extActionId = 0;
        ntfEvent(makeNtfEvent(change));
    }
    m_last = current;
    return true;
}

}  // namespace VQS
