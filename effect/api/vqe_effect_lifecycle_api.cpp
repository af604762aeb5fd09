// App lifecycle lines, recording and capture broadcasts, numbered messages to
// an instance's effects and the instance's message callback.
#include <cstdio>
#include <cstring>
#include <string>

#include "effect/api/ApiFrame.h"
#include "effect/api/vqe_effect_lifecycle_api.h"
#include "effect/base/EffectManager.h"
#include "effect/base/EffectQuorerSetter.h"
#include "effect/base/RenderCache.h"
#include "effect/base/RenderManager.h"
#include "effect/effect_framework/event/VqeEvents.h"
#include "effect/effect_framework/event/VqeEventSystem.h"
#include "render_core/util/debug/MemoryInfo.h"

using namespace VQE;
using namespace VQE::api;

namespace {

constexpr uint32_t kMsgCaptureFeature = 37;
constexpr uint32_t kMsgClientDataLive = 40;
constexpr uint32_t kMsgClientData = 41;
constexpr uint32_t kMsgSegmentsStatus = 32776;
constexpr uint32_t kMsgSegmentsClip = 32777;
constexpr uint32_t kMsgClientDataAlias = 34952;
constexpr int32_t kArgTextureMemory = 36;

// Notices to effects travel in layer 5 and reach the scene engine too.
template <class T>
VQS::NtfEvent<T> notice(const T& payload) {
    VQS::NtfEvent<T> event(payload, VQS::EVENT_QUEUE_LAYER_5);
    event.m_forwardToEngine = 1;
    return event;
}

void post(EffectManager& manager, const VQS::IEvent& event) {
    if (VQS::VqeEventSystem* bus = manager.getEventSystem()) bus->outsideNtfEvent(event);
}

// Runs work(EffectManager&) for every initialised instance, one slot guard at
// a time, with that instance's context installed.
template <class Work>
void forEachInitialised(Work&& work) {
    const uint32_t capacity = effectManagers->capacity();
    for (uint32_t slot = 0; slot < capacity; ++slot) {
        HandleGuard<EffectManager> guard = effectManagers->getPointerHandleGuard(slot);
        if (!guard || !guard.info() || !guard.info()->m_initialized.load(std::memory_order_acquire)) continue;
        VQEContextSetter context(contextOf(*guard.get()));
        work(*guard.get());
    }
}

template <class Work>
void withEffect(vqe_effect_handle_t handle, Work&& work) {
    if (!handle) return;
    HandleGuard<EffectManager> guard = effectManagers->getPointerHandleGuard(slotOf(handle));
    if (!guard) return;
    VQEContextSetter context(contextOf(*guard.get()));
    runInsideCallHook(slotOf(handle));
    work(*guard.get());
}

// "name:::address" selects the feature whose picture the capture takes.
void selectCaptureFeature(EffectManager& manager, const char* text) {
    RenderManager* render = manager.renderManager();
    if (!render) return;
    const std::string whole(text);
    const size_t split = whole.find(":::");
    if (split == std::string::npos) return;
    render->setCaptureFeatureName(whole.substr(0, split));
    render->setCaptureFeatureAddress(whole.substr(split + 3));
}

void sendMessage(EffectManager& manager, uint32_t msgId, int64_t arg1, int64_t arg2, const char* text) {
    EffectQuorerSetter setter(manager.lustrinHost());
    if (msgId == kMsgCaptureFeature && arg1 == 1 && arg2 == 1) {
        // A null text selects nothing; the event still goes out.
        if (text) selectCaptureFeature(manager, text);
        else VQE_LOG(6, "vqe_effect_send_msg: message 37 without a feature text");
    }
    if (msgId == kMsgSegmentsStatus || msgId == kMsgSegmentsClip) {
        manager.setRenderCacheIntValue("muiti_segments_status", static_cast<int32_t>(msgId));
        manager.setRenderCacheIntValue("muiti_segments_clip", static_cast<int32_t>(arg1));
        return;
    }

    VQS::MsgEvent msg;
    std::memset(&msg, 0, sizeof msg);
    const bool alias = msgId == kMsgClientDataAlias && arg1 == kMsgClientData;
    msg.msgID = alias ? kMsgClientData : msgId;
    msg.arg1 = alias ? 0 : static_cast<int32_t>(arg1);
    msg.arg2 = static_cast<int32_t>(arg2);
    if (text) {
        if (msg.msgID == kMsgClientDataLive || msg.msgID == kMsgClientData) {
            const std::string key = "ClientInterfaceData" + std::to_string(msg.arg2);
            if (RenderCache* cache = manager.getRenderCache()) cache->setGeneralData(key, std::string(text));
            else VQE_LOG(6, "vqe_effect_send_msg: no render cache for %s", key.c_str());
            std::strncpy(msg.arg3, key.c_str(), sizeof msg.arg3 - 1);
            if (msg.msgID == kMsgClientDataLive) manager.addLiveInteractionCachedDataKey(key);
        } else {
            std::strncpy(msg.arg3, text, sizeof msg.arg3 - 1);
        }
        msg.arg3[sizeof msg.arg3 - 1] = '\0';
    }
    post(manager, notice(msg));

    if (msg.arg1 == kArgTextureMemory) VRC::MemoryInfo::getInstance()->setIsOpen(msg.arg2 == 1);
}

}  // namespace

VQE_EXPORT void vqe_effect_will_resign_active(void) {
    noThrowVoid(__func__, [] { VQE_LOG(4, "vqe_effect_will_resign_active"); });
}
VQE_EXPORT void vqe_effect_did_become_active(void) {
    noThrowVoid(__func__, [] { VQE_LOG(4, "vqe_effect_did_become_active"); });
}
VQE_EXPORT void vqe_effect_did_enter_back_ground(void) {
    noThrowVoid(__func__, [] { VQE_LOG(4, "vqe_effect_did_enter_back_ground"); });
}
VQE_EXPORT void vqe_effect_will_enter_foreground(void) {
    noThrowVoid(__func__, [] { VQE_LOG(4, "vqe_effect_will_enter_foreground"); });
}
VQE_EXPORT void vqe_effect_will_terminate(void) {
    noThrowVoid(__func__, [] { VQE_LOG(4, "vqe_effect_will_terminate"); });
}
VQE_EXPORT void vqe_effect_receive_memory_warning(void) {
    noThrowVoid(__func__, [] { VQE_LOG(4, "vqe_effect_receive_memory_warning"); });
}

VQE_EXPORT void vqe_effect_record_video_notify(bool recording) {
    noThrowVoid(__func__, [&] {
        trace(__func__, recording);
        VQS::RecodeVedioEvent payload{recording ? VQS::VQE_RECODE_VEDIO_START : VQS::VQE_RECODE_VEDIO_END};
        const VQS::NtfEvent<VQS::RecodeVedioEvent> event = notice(payload);
        forEachInitialised([&](EffectManager& manager) {
            EffectQuorerSetter setter(manager.lustrinHost());
            manager.notifyRecord(recording);
            post(manager, event);
        });
    });
}

VQE_EXPORT void vqe_effect_capture_notify(void) {
    noThrowVoid(__func__, [&] {
        trace(__func__);
        const VQS::NtfEvent<VQS::CaptureEvent> event = notice(VQS::CaptureEvent{VQS::VQE_CAPTURE_ONCE});
        forEachInitialised([&](EffectManager& manager) { post(manager, event); });
    });
}

VQE_EXPORT void vqe_effect_send_RecodeVedioEvent(vqe_effect_handle_t handle) {
    noThrowVoid(__func__, [&] {
        trace(__func__);
        withEffect(handle, [](EffectManager& manager) {
            post(manager, notice(VQS::RecodeVedioEvent{VQS::VQE_RECODE_VEDIO_START}));
        });
    });
}

VQE_EXPORT void vqe_effect_send_msg(vqe_effect_handle_t handle, uint32_t msgId, int64_t arg1, int64_t arg2,
                                    const char* text) {
    noThrowVoid(__func__, [&] {
        withEffect(handle, [&](EffectManager& manager) { sendMessage(manager, msgId, arg1, arg2, text); });
    });
}

VQE_EXPORT int add_effect_msg_receive_func(vqe_effect_handle_t handle, vqe_effect_msg_receive_func func,
                                           void* userData) {
    return noThrow(__func__, [&] {
        // A null handle names no instance: it is answered like an unknown one.
        if (!handle) {
            VQE_LOG(6, "add_effect_msg_receive_func: null handle");
            return int{kApiUnknownHandle};
        }
        return callEffect(handle, [&](EffectManager& manager) {
            manager.setAppMessageFunc(func, userData);
            return int{kApiOk};
        });
    });
}

VQE_EXPORT int remove_effect_msg_receive_func(vqe_effect_handle_t handle) {
    return add_effect_msg_receive_func(handle, nullptr, nullptr);
}

VQE_EXPORT int vqe_effect_clear_event(vqe_effect_handle_t handle) {
    UsageEvent usage(__func__);
    trace(__func__, handle);
    return usage.result(noThrow(__func__, [&] {
        return callEffect(handle, [](EffectManager& manager) {
            manager.clearEvents();
            return int{kApiOk};
        });
    }));
}
