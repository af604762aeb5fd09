#include "effect/Features/Brush2D/filter/Brush2DInteraction.h"

#include "effect/Features/Brush2D/filter/Brush2DFilter.h"
#include "effect/Features/Brush2D/model/Brush2DStrokeManager.h"
#include "effect/api/vqe_effect_touch.h"
#include "foundation/log/VQELog.h"

namespace VQE {

Brush2DInteraction::~Brush2DInteraction() { InitEventSystem(nullptr); }

void Brush2DInteraction::InitEventSystem(VQS::VqeEventSystem* eventSystem) {
    IEventProducer::InitEventSystem(eventSystem);
    if (!eventSystem) return;
    addConsumerFunc(&Brush2DInteraction::handleTouchEvent);
    addConsumerFunc(&Brush2DInteraction::handleManipulateEvent);
}

bool Brush2DInteraction::usable(const char* operation) const {
    if (!m_enabled) {
        VQE_LOGE("Error %s disabled interaction", operation);
        return false;
    }
    if (!m_manager) {
        VQE_LOGE("Error %s manager is null", operation);
        return false;
    }
    return true;
}

void Brush2DInteraction::startStroke(float x, float y) {
    m_manager->createStrokeOnActiveLayer();
    m_manager->appendPointOnLastStroke(toStroke(x, y));
}

bool Brush2DInteraction::handleTouchEvent(const VQS::NtfEvent<vqe_touchs_t>* event) {
    if (!usable("handleTouchEvent") || !event) return false;
    const vqe_touchs_t& touches = event->data();
    if (touches.type == Brush2DFilter::TOUCH_ENDED) startStroke(touches.touches[0].x, touches.touches[0].y);
    return true;
}

bool Brush2DInteraction::handleManipulateEvent(const VQS::NtfEvent<vqe_manipulate_data_st>* event) {
    if (!usable("handleManipulateEvent") || !event) return false;
    const vqe_manipulate_data_st& m = event->data();
    if (m.type == Brush2DFilter::MANIPULATE_DOWN && (m.value == 0 || m.value == 2 || m.value == 5))
        startStroke(m.x, m.y);
    else if (m.type == Brush2DFilter::MANIPULATE_PAN || m.type == Brush2DFilter::MANIPULATE_LONG_PRESS)
        m_manager->appendPointOnLastStroke(toStroke(m.x, m.y));
    return true;
}

}  // namespace VQE
