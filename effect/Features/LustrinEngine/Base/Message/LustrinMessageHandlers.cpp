#include "effect/Features/LustrinEngine/Base/Message/LustrinMessageHandlers.h"

#include <vector>

#include "effect/Features/LustrinEngine/Base/Manager/LTGLustrinManager.h"
#include "effect/Features/LustrinEngine/Base/Message/LustrinMessageDefine.pb.h"
#include "effect/base/vqe_safe_area.h"
#include "foundation/Message/MessageCenter.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Script/ScriptManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Event.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/EventCenter.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"

namespace LustrinEngine {

LustrinInterface* currentLustrinManager() {
    Quorer* q = Quorer::current();
    return q ? static_cast<LustrinInterface*>(q->m_owner) : nullptr;
}

namespace {

// A handler that calls the manager with its message's fields.
template <class Msg, void (*Call)(LustrinInterface&, const Msg&)>
class ManagerCallHandler : public MessageHandler {
public:
    using MessageHandler::MessageHandler;
    void onHandle() override {
        if (LustrinInterface* manager = currentLustrinManager()) Call(*manager, message<Msg>());
    }
};

// A handler that keeps the pointer given as user data and calls the manager with it.
template <void (*Call)(LustrinInterface&, void*)>
class PointerCallHandler : public MessageHandler {
public:
    using MessageHandler::MessageHandler;
    void onUserData(void* context) override { m_pointer = context; }
    void onHandle() override {
        if (LustrinInterface* manager = currentLustrinManager()) Call(*manager, m_pointer);
    }

private:
    void* m_pointer = nullptr;
};

void perform(LustrinInterface& m, const msg_effect_init& msg) { m.init(msg.sharedir(), msg.devicename(), msg.config()); }
void perform(LustrinInterface& m, const msg_on_pause& msg) { m.onPause(msg.type()); }
void perform(LustrinInterface& m, const msg_on_resume& msg) { m.onResume(msg.type()); }
void perform(LustrinInterface& m, const msg_set_device_orientation& msg) { m.setDeviceOrientation(msg.orientation()); }
void perform(LustrinInterface& m, const msg_set_device_rotation& msg) {
    float q[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 4 && i < msg.quaternion_size(); ++i) q[i] = msg.quaternion(i);
    m.setDeviceRotation(q);
}
void perform(LustrinInterface& m, const msg_set_camera_position& msg) { m.setCameraPosition(msg.position()); }
void perform(LustrinInterface& m, const msg_set_memory_manager_enable& msg) { m.setMemoryManagerEnabled(msg.enable()); }
void perform(LustrinInterface& m, const msg_set_rt_share_enable& msg) { m.setRTShareEnabled(msg.enable()); }
void perform(LustrinInterface& m, const msg_on_touch_event& msg) {
    m.onTouchEvent(msg.pointerid(), msg.x(), msg.y(), msg.force(), msg.majorraduis(), msg.type(),
                   msg.pointercount());
}
void perform(LustrinInterface& m, const msg_set_width_height& msg) { m.onResize(msg.width(), msg.height()); }
void perform(LustrinInterface& m, const msg_set_render_chain_reconstruction_enable& msg) { m.setRenderChainReconstructionEnabled(msg.enable()); }
void perform(LustrinInterface& m, const msg_set_multi_renderer_device_enable& msg) { m.setMultiRendererDeviceEnabled(msg.enable()); }
void perform(LustrinInterface& m, const msg_set_renderobjectlist_separation_enable& msg) { m.setRenderObjectListSeparationEnabled(msg.enable()); }
void perform(LustrinInterface& m, const msg_set_safe_area& msg) {
    const int n = msg.arealist_size();
    if (n == 0) {
        m.setSafeArea(msg.viewtype(), nullptr, 0);
        return;
    }
    std::vector<vqe_safe_area_st> areas(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const msg_safe_area& a = msg.arealist(i);
        areas[i].style = a.style();
        areas[i].left = a.frame().left();
        areas[i].top = a.frame().top();
        areas[i].right = a.frame().right();
        areas[i].bottom = a.frame().bottom();
    }
    m.setSafeArea(msg.viewtype(), areas.data(), unsigned(n));
}

using EffectInitHandler = ManagerCallHandler<msg_effect_init, &perform>;

class EffectDestroyHandler : public MessageHandler {
public:
    using MessageHandler::MessageHandler;
    void onHandle() override {
        Quorer* q = Quorer::current();
        auto* manager = q ? static_cast<LustrinManager*>(static_cast<LustrinInterface*>(q->m_owner)) : nullptr;
        if (!manager) return;
        // Hold the centre: the manager drops its reference in release.
        SharePtr<MessageCenter> center = manager->getMessageCenter();
        if (center) center->onDestroy();
        manager->release();
        delete manager;
    }
};

void attachAlgorithm(LustrinInterface& m, void* p) { m.attachAlgorithm(p); }
void attachPhotoAlgorithm(LustrinInterface& m, void* p) { m.attachPhotoAlgorithm(p); }
using AttachAlgorithmHandler = PointerCallHandler<&attachAlgorithm>;
using AttachPhotoAlgorithmHandler = PointerCallHandler<&attachPhotoAlgorithm>;

class AttachResourceFinderHandler : public MessageHandler {
public:
    using MessageHandler::MessageHandler;
    void onUserData(void* context) override {
        if (context) {
            m_finder = *static_cast<const le_resource_finder_st*>(context);
            m_hasFinder = true;
        }
    }
    void onHandle() override {
        LustrinInterface* manager = currentLustrinManager();
        if (manager && m_hasFinder) manager->attacheResourceFinder(&m_finder);
    }

private:
    le_resource_finder_st m_finder{};
    bool m_hasFinder = false;
};

using OnPauseHandler = ManagerCallHandler<msg_on_pause, &perform>;
using OnResumeHandler = ManagerCallHandler<msg_on_resume, &perform>;

class MessageWaittingHandler : public MessageHandler {
public:
    using MessageHandler::MessageHandler;
};

using SetDeviceOrientationHandler = ManagerCallHandler<
    msg_set_device_orientation,
    &perform>;

// Copies only the values present; a short message leaves the rest 0.
using SetDeviceRotationHandler = ManagerCallHandler<msg_set_device_rotation, &perform>;

using SetCameraPositionHandler = ManagerCallHandler<
    msg_set_camera_position, &perform>;
using SetMemoryManagerHandler =
    ManagerCallHandler<msg_set_memory_manager_enable,
                       &perform>;
using SetRTShareHandler = ManagerCallHandler<msg_set_rt_share_enable,
                                             &perform>;
using OnTouchEventHandler = ManagerCallHandler<msg_on_touch_event, &perform>;
using SetWidthHeightHandler =
    ManagerCallHandler<msg_set_width_height, &perform>;

class ScriptManagerDeinitHandler : public MessageHandler {
public:
    using MessageHandler::MessageHandler;
    void onHandle() override {
        Quorer* q = Quorer::current();
        if (ScriptManager* scripts = q ? q->getScriptManager() : nullptr) scripts->deinit();
    }
};

class PostEventHandler : public MessageHandler {
public:
    using MessageHandler::MessageHandler;
    void onUserData(void* context) override { m_event = static_cast<Event*>(context); }
    void onHandle() override {
        Quorer* q = Quorer::current();
        if (q && m_event) q->postEvent(m_event.get());
    }

private:
    SharePtr<Event> m_event;
};

template <bool Add>
class EventCallbackHandler : public MessageHandler {
public:
    using MessageHandler::MessageHandler;
    void onUserData(void* context) override {
        if (context) m_pair = *static_cast<const LustrinListenerPair*>(context);
    }
    void onHandle() override {
        Quorer* q = Quorer::current();
        EventCenter* events = q ? q->getEventCenter() : nullptr;
        if (!events || !m_pair.callback) return;
        if (Add)
            events->addListener(m_pair.callback, m_pair.user);
        else
            events->removeListener(m_pair.callback, m_pair.user);
    }

private:
    LustrinListenerPair m_pair{nullptr, nullptr};
};
using AddEventCallbackHandler = EventCallbackHandler<true>;
using RemoveEventCallbackHandler = EventCallbackHandler<false>;

using SetRenderChainReconstructionHandler = ManagerCallHandler<
    msg_set_render_chain_reconstruction_enable,
    &perform>;
using SetMultiRendererDeviceHandler = ManagerCallHandler<
    msg_set_multi_renderer_device_enable,
    &perform>;
using SetRenderObjectListSeparationHandler = ManagerCallHandler<
    msg_set_renderobjectlist_separation_enable,
    &perform>;

// A frame without areas passes no array; an area without frame reads as zeros.
using SetSafeAreaHandler = ManagerCallHandler<msg_set_safe_area, &perform>;

template <class Msg, class H>
void registerOne(MessageCenter* center) {
    center->registerMessageHandler<H>(Msg().GetTypeName());
}

}  // namespace

void LustrinManager::registerAllMessages(MessageCenter* center) {
    if (!center) return;
    registerOne<msg_effect_init, EffectInitHandler>(center);
    registerOne<msg_effect_destroy, EffectDestroyHandler>(center);
    registerOne<msg_attach_algorithm, AttachAlgorithmHandler>(center);
    registerOne<msg_attach_photo_algorithm, AttachPhotoAlgorithmHandler>(center);
    registerOne<msg_attach_resource_finder, AttachResourceFinderHandler>(center);
    registerOne<msg_on_pause, OnPauseHandler>(center);
    registerOne<msg_on_resume, OnResumeHandler>(center);
    registerOne<msg_wait_for_processed, MessageWaittingHandler>(center);
    registerOne<msg_set_device_orientation, SetDeviceOrientationHandler>(center);
    registerOne<msg_set_device_rotation, SetDeviceRotationHandler>(center);
    registerOne<msg_set_camera_position, SetCameraPositionHandler>(center);
    registerOne<msg_set_memory_manager_enable, SetMemoryManagerHandler>(center);
    registerOne<msg_set_rt_share_enable, SetRTShareHandler>(center);
    registerOne<msg_on_touch_event, OnTouchEventHandler>(center);
    registerOne<msg_set_width_height, SetWidthHeightHandler>(center);
    registerOne<msg_script_manager_deinit, ScriptManagerDeinitHandler>(center);
    registerOne<msg_post_event, PostEventHandler>(center);
    registerOne<msg_add_event_listener, AddEventCallbackHandler>(center);
    registerOne<msg_remove_event_listener, RemoveEventCallbackHandler>(center);
    registerOne<msg_set_render_chain_reconstruction_enable, SetRenderChainReconstructionHandler>(center);
    registerOne<msg_set_multi_renderer_device_enable, SetMultiRendererDeviceHandler>(center);
    registerOne<msg_set_renderobjectlist_separation_enable, SetRenderObjectListSeparationHandler>(center);
    registerOne<msg_set_safe_area, SetSafeAreaHandler>(center);
}

}  // namespace LustrinEngine
