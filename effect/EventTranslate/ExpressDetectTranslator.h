#pragma once
// Expressions: re-posts each face attribute notification as an
// ExpressionEvent and reports changed expressions per face as FaceActionEvent.

#include "effect/effect_framework/event/IEventProducer.h"
#include "effect/effect_framework/event/VqeEvents.h"

namespace VQS {

class ExpressDetectTranslator : public IEventProducer {
public:
    ExpressDetectTranslator();
    void InitEventSystem(VqeEventSystem* eventSystem) override;
    virtual bool TranlateEvent(const NtfEvent<FaceAttributeEvent>* event);

private:
    ExpressionEvent m_last;
};

}  // namespace VQS
