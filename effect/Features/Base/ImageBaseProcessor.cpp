#include "effect/Features/Base/ImageBaseProcessor.h"

#include <cstring>

#include "effect/base/NtfEffectEvent.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "effect/effect_framework/event/VqeEvents.h"

namespace VQE {

namespace {
void copyName(char (&dst)[VQS::kEventTextSize], const std::string& src) {
    std::strncpy(dst, src.c_str(), sizeof(dst) - 1);
    dst[sizeof(dst) - 1] = '\0';
}
}  // namespace

void ImageBaseProcessor::setTag(const char* featureTag, const char* entityName, const char* clipName) {
    m_featureTag = featureTag ? featureTag : "";
    m_entityName = entityName ? entityName : "";
    m_animationClipName = clipName ? clipName : "";
}

void ImageBaseProcessor::emitAnimEvent(VQS::VQE_ANIMATION_EVENT_CODE code) {
    if (m_animEventCallback &&
        m_animEventCallback(m_featureTag.c_str(), m_entityName.c_str(), m_animationClipName.c_str(), code)) {
        return;
    }
    VQS::AnimationEvent payload{};
    copyName(payload.featureTag, m_featureTag);
    copyName(payload.entityName, m_entityName);
    copyName(payload.animationClipName, m_animationClipName);
    payload.eventCode = code;
    ntfEffectEvent(VQS::NtfEvent<VQS::AnimationEvent>(payload));
}

}  // namespace VQE
