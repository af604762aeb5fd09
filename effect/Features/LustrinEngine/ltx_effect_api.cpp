#include "effect/Features/LustrinEngine/ltx_effect_api.h"

#include <pthread.h>

#include <atomic>
#include <cstring>
#include <exception>
#include <string>

#include "effect/Features/LustrinEngine/Base/Manager/LTGLustrinManager.h"
#include "effect/Features/LustrinEngine/Base/Message/LustrinMessageDefine.pb.h"
#include "effect/Features/LustrinEngine/Base/Message/LustrinMessageHandlers.h"
#include "effect/base/vqe_safe_area.h"
#include "foundation/Message/MessageCenter.h"
#include "foundation/Message/MessageProxy.h"
#include "foundation/log/LELogSystem.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Script/ScriptManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerManager.h"

using LustrinEngine::LustrinManager;
using LustrinEngine::MessageCenter;
using LustrinEngine::QuorerManager;
using LustrinEngine::SharePtr;

namespace {

// Process-wide lock over every liveness check and the removal of a handle.
// Recursive: an engine callback run inside a direct call may call back in.
class MessageLock {
public:
    MessageLock() {
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
        pthread_mutex_init(&m_mutex, &attr);
        pthread_mutexattr_destroy(&attr);
    }
    ~MessageLock() { pthread_mutex_destroy(&m_mutex); }
    MessageLock(const MessageLock&) = delete;
    MessageLock& operator=(const MessageLock&) = delete;
    void lock() { pthread_mutex_lock(&m_mutex); }
    void unlock() { pthread_mutex_unlock(&m_mutex); }

private:
    pthread_mutex_t m_mutex;
};

class MessageLockGuard {
public:
    explicit MessageLockGuard(MessageLock* lock) : m_lock(lock) {
        if (m_lock) m_lock->lock();
    }
    ~MessageLockGuard() {
        if (m_lock) m_lock->unlock();
    }
    MessageLockGuard(const MessageLockGuard&) = delete;
    MessageLockGuard& operator=(const MessageLockGuard&) = delete;

private:
    MessageLock* m_lock;
};

MessageLock g_messageLock;

// 0 not chosen yet; 1 direct; 2 API messages.  The first switch call latches it.
std::atomic<int> g_messageSwitch{0};

bool apiMessageEnabled() { return g_messageSwitch.load(std::memory_order_acquire) == 2; }

// Call with the message lock held.
bool isAlive(void* handle) {
    QuorerManager* qm = QuorerManager::instance();
    return handle && qm && qm->isQuorerExist(static_cast<LustrinEngine::LustrinInterface*>(
                                 static_cast<LustrinManager*>(handle)));
}

LustrinManager* managerOf(void* handle) { return static_cast<LustrinManager*>(handle); }

SharePtr<MessageCenter> GetMessageCenter(void* handle) {
    MessageLockGuard guard(&g_messageLock);
    if (!isAlive(handle)) return SharePtr<MessageCenter>();
    return managerOf(handle)->getMessageCenter();
}

// False for a null or destroyed handle, or when the post was refused.
bool LTG_PROCESS_API(void* handle, const google::protobuf::MessageLite& message, std::function<void()> before,
                     std::function<void()> after, void* userData) {
    if (!handle) return false;
    SharePtr<MessageCenter> center = GetMessageCenter(handle);
    LE_ASSERT_RETURN(center, false);
    LustrinEngine::MessageProxy proxy(center, message, std::move(before), std::move(after), userData);
    return proxy.postMessage();
}

// Runs fn on a live handle with the lock held; false for a null or dead one.
template <class F>
bool withLiveManager(void* handle, F&& fn) {
    if (!handle) return false;
    MessageLockGuard guard(&g_messageLock);
    if (!isAlive(handle)) return false;
    fn(*managerOf(handle));
    return true;
}

// Runs fn at a rendezvous: after every earlier message, on the caller's thread.
template <class F>
bool rendezvous(void* handle, F fn) {
    LustrinEngine::msg_wait_for_processed msg;
    return LTG_PROCESS_API(handle, msg, nullptr, [handle, fn]() { fn(*managerOf(handle)); }, nullptr);
}

// Nothing thrown inside the engine leaves through the C interface.
template <class R, class F>
R guarded(const char* name, R onError, F&& fn) {
    try {
        return fn();
    } catch (const std::exception& e) {
        LE_LOGE("%s: %s", name, e.what());
    } catch (...) {
        LE_LOGE("%s: unknown failure", name);
    }
    return onError;
}

template <class Msg>
void postSwitch(void* handle, bool on) {
    Msg msg;
    msg.set_enable(on);
    LTG_PROCESS_API(handle, msg, nullptr, nullptr, nullptr);
}

// The listener pair travels as user data; the handler copies it while posting.
template <class Msg>
void postListener(const char* name, void* handle, lustrinef_event_listener listener, void* user) {
    LustrinEngine::LustrinListenerPair pair{listener, user};
    guarded(name, 0, [&]() {
        Msg msg;
        LTG_PROCESS_API(handle, msg, nullptr, nullptr, &pair);
        return 0;
    });
}

// ---- message twins

int lustrinef_effect_init_message(void* handle, const std::string& shareDir, const std::string& deviceName,
                                  uint64_t config) {
    return rendezvous(handle, [shareDir, deviceName, config](LustrinManager& m) { m.init(shareDir, deviceName, config); })
               ? 0
               : -5;
}

int lustrinef_effect_attach_algorithm_message(void* handle, void* algorithm) {
    LustrinEngine::msg_attach_algorithm msg;
    return LTG_PROCESS_API(handle, msg, nullptr, nullptr, algorithm) ? 0 : -5;
}

int lustrinef_effect_attach_photo_algorithm_message(void* handle, void* algorithm) {
    LustrinEngine::msg_attach_photo_algorithm msg;
    return LTG_PROCESS_API(handle, msg, nullptr, nullptr, algorithm) ? 0 : -5;
}

int lustrinef_effect_attach_resource_finder_message(void* handle, le_resource_finder_st* finder) {
    LustrinEngine::msg_attach_resource_finder msg;
    return LTG_PROCESS_API(handle, msg, nullptr, nullptr, finder) ? 0 : -5;
}

void lustrinef_effect_onPause_message(void* handle, int flags) {
    LustrinEngine::msg_on_pause msg;
    msg.set_type(flags);
    LTG_PROCESS_API(handle, msg, nullptr, nullptr, nullptr);
}

void lustrinef_effect_onResume_message(void* handle, int flags) {
    LustrinEngine::msg_on_resume msg;
    msg.set_type(flags);
    std::function<void()> before;
    // A fully paused engine has its message thread paused too: wake it first.
    if (flags == -1) {
        before = [handle]() {
            SharePtr<MessageCenter> center = GetMessageCenter(handle);
            if (center) center->onResume();
        };
    }
    LTG_PROCESS_API(handle, msg, std::move(before), nullptr, nullptr);
}

void lustrinef_effect_set_device_rotation_message(void* handle, const float* q) {
    LustrinEngine::msg_set_device_rotation msg;
    for (int i = 0; i < 4; ++i) msg.add_quaternion(q[i]);
    LTG_PROCESS_API(handle, msg, nullptr, nullptr, nullptr);
}

void lustrinef_effect_set_camera_position_message(void* handle, int position) {
    LustrinEngine::msg_set_camera_position msg;
    msg.set_position(position);
    LTG_PROCESS_API(handle, msg, nullptr, nullptr, nullptr);
}

void lustrinef_effect_set_device_orientation_message(void* handle, int orientation) {
    LustrinEngine::msg_set_device_orientation msg;
    msg.set_orientation(orientation);
    LTG_PROCESS_API(handle, msg, nullptr, nullptr, nullptr);
}

int lustrinef_effect_on_touch_event_message(void* handle, unsigned pointerId, float x, float y, float force,
                                            float majorRadius, int type, int pointerCount) {
    LustrinEngine::msg_on_touch_event msg;
    msg.set_pointerid(pointerId);
    msg.set_x(x);
    msg.set_y(y);
    msg.set_force(force);
    msg.set_majorraduis(majorRadius);
    msg.set_type(type);
    msg.set_pointercount(pointerCount);
    return LTG_PROCESS_API(handle, msg, nullptr, nullptr, nullptr) ? 1 : 0;
}

int lustrinef_effect_set_width_height_message(void* handle, int width, int height) {
    LustrinEngine::msg_set_width_height msg;
    msg.set_width(width);
    msg.set_height(height);
    return LTG_PROCESS_API(handle, msg, nullptr, nullptr, nullptr) ? 0 : -5;
}

int lustrinef_effect_set_safe_area_message(void* handle, int viewType, const vqe_safe_area_st* areas,
                                           unsigned count) {
    LustrinEngine::msg_set_safe_area msg;
    msg.set_viewtype(viewType);
    for (unsigned i = 0; areas && i < count; ++i) {
        LustrinEngine::msg_safe_area* area = msg.add_arealist();
        area->set_style(areas[i].style);
        LustrinEngine::msg_rect* frame = area->mutable_frame();
        frame->set_left(areas[i].left);
        frame->set_top(areas[i].top);
        frame->set_right(areas[i].right);
        frame->set_bottom(areas[i].bottom);
    }
    return LTG_PROCESS_API(handle, msg, nullptr, nullptr, nullptr) ? 0 : -5;
}

int lustrinef_effect_process_texture_message(void* handle, unsigned in, unsigned out, double timestamp) {
    return rendezvous(handle, [in, out, timestamp](LustrinManager& m) { m.processTexture(in, out, timestamp); }) ? 0
                                                                                                                  : -5;
}

int lustrinef_effect_process_nativeBuffer_message(void* handle, void* in, void* out, double timestamp) {
    return rendezvous(handle, [in, out, timestamp](LustrinManager& m) { m.processNativeBuffer(in, out, timestamp); })
               ? 0
               : -5;
}

void lustrinef_effect_destroy_message(void* handle) {
    // GL objects are freed here, with the caller's context, not on the context-less message thread.
    rendezvous(handle, [](LustrinManager& m) {
        LustrinEngine::Quorer* q = m.getQuorer();
        if (q && q->isLoaded()) m.onUnload();
    });
    SharePtr<MessageCenter> center;
    {
        MessageLockGuard guard(&g_messageLock);
        if (!isAlive(handle)) return;
        center = managerOf(handle)->getMessageCenter();
        // Dead from here on: later calls find no centre, even before the message runs.
        QuorerManager::instance()->removeQuorer(static_cast<LustrinEngine::LustrinInterface*>(managerOf(handle)));
    }
    LustrinEngine::msg_effect_destroy msg;
    // Waited for: once destroy returns the engine is gone, so a host may unload
    // the library or exit without the release still running on the message thread.
    LustrinEngine::MessageProxy proxy(center, msg, nullptr, [] {}, nullptr);
    if (!proxy.postMessage()) {
        // No message thread to run it: release here rather than leak the engine.
        LE_LOGE("lustrinef_effect_destroy: destroy message refused; releasing on the caller's thread");
        managerOf(handle)->release();
        delete managerOf(handle);
    }
}

void lustrinef_effect_post_event_message(void* handle, LustrinEngine::Event* event) {
    LustrinEngine::msg_post_event msg;
    LTG_PROCESS_API(handle, msg, nullptr, nullptr, event);
}

void lustrinef_effect_script_manager_deinit_message(void* handle) {
    LustrinEngine::msg_script_manager_deinit msg;
    LTG_PROCESS_API(handle, msg, nullptr, nullptr, nullptr);
}

}  // namespace

// ---- algorithm managers

int lustrinef_algorithm_create(lustrinef_algorithm_handle_t* out) {
    if (!out) return -5;
    return guarded("lustrinef_algorithm_create", -5, [&]() {
        auto* manager = new LustrinEngine::LEAlgorithmManager();
        manager->retain();
        manager->init();
        *out = manager;
        return 0;
    });
}

int lustrinef_algorithm_init(lustrinef_algorithm_handle_t handle, const char* name, int isPhoto) {
    if (!handle) return -5;
    return guarded("lustrinef_algorithm_init", -5, [&]() {
        return static_cast<LustrinEngine::LEAlgorithmManager*>(handle)->init(name ? name : "", isPhoto != 0);
    });
}

void lustrinef_algorithm_destroy(lustrinef_algorithm_handle_t handle) {
    if (!handle) return;
    guarded("lustrinef_algorithm_destroy", 0, [&]() {
        static_cast<LustrinEngine::LEAlgorithmManager*>(handle)->release();
        return 0;
    });
}

// ---- mode and version

void lustrinef_effect_set_api_message_enabled(bool enabled) {
    int expected = 0;
    g_messageSwitch.compare_exchange_strong(expected, enabled ? 2 : 1, std::memory_order_acq_rel);
}

bool lustrinef_effect_get_api_message_enabled() { return apiMessageEnabled(); }

int lustrinef_effect_get_sdk_version(char* buffer, int length) {
    const std::string& version = LustrinManager::getVersion();
    if (!buffer || length <= 0 || static_cast<size_t>(length) < version.size() + 1) return -1;
    std::memcpy(buffer, version.c_str(), version.size() + 1);
    return 0;
}

// ---- engine lifecycle

int lustrinef_effect_create(lustrinef_effect_handle_t* out, void* opaque1, void* opaque2, unsigned width,
                            unsigned height, bool viewerFlag, LustrinEngine::PerformanceCap* cap) {
    if (!out) return -5;
    return guarded("lustrinef_effect_create", -5, [&]() {
        *out = new LustrinManager(opaque2, opaque1, width, height, viewerFlag, "test", 1.0f, apiMessageEnabled(), cap);
        return 0;
    });
}

int lustrinef_effect_init(lustrinef_effect_handle_t handle, int, int, const char* shareDir, const char* deviceName,
                          uint64_t config) {
    const std::string dir = shareDir ? shareDir : "";
    const std::string device = deviceName ? deviceName : "";
    return guarded("lustrinef_effect_init", -5, [&]() {
        if (apiMessageEnabled()) return lustrinef_effect_init_message(handle, dir, device, config);
        int result = -5;
        withLiveManager(handle, [&](LustrinManager& m) { result = m.init(dir, device, config); });
        return result;
    });
}

int lustrinef_effect_attach_algorithm(lustrinef_effect_handle_t handle, lustrinef_algorithm_handle_t algorithm) {
    return guarded("lustrinef_effect_attach_algorithm", -5, [&]() {
        if (apiMessageEnabled()) return lustrinef_effect_attach_algorithm_message(handle, algorithm);
        return withLiveManager(handle, [&](LustrinManager& m) { m.attachAlgorithm(algorithm); }) ? 0 : -5;
    });
}

int lustrinef_effect_attach_photo_algorithm(lustrinef_effect_handle_t handle, lustrinef_algorithm_handle_t algorithm) {
    return guarded("lustrinef_effect_attach_photo_algorithm", -5, [&]() {
        if (apiMessageEnabled()) return lustrinef_effect_attach_photo_algorithm_message(handle, algorithm);
        return withLiveManager(handle, [&](LustrinManager& m) { m.attachPhotoAlgorithm(algorithm); }) ? 0 : -5;
    });
}

int lustrinef_effect_attach_resource_finder(lustrinef_effect_handle_t handle, void* user,
                                            lustrinef_path_finder pathFinder, lustrinef_buffer_finder bufferFinder) {
    le_resource_finder_st finder{user, reinterpret_cast<void*>(pathFinder), reinterpret_cast<void*>(bufferFinder)};
    return guarded("lustrinef_effect_attach_resource_finder", -5, [&]() {
        if (apiMessageEnabled()) return lustrinef_effect_attach_resource_finder_message(handle, &finder);
        return withLiveManager(handle, [&](LustrinManager& m) { m.attacheResourceFinder(&finder); }) ? 0 : -5;
    });
}

// The void functions share one shape: message twin or direct call on a live handle.
#define LUSTRINEF_VOID(name, twinCall, directCall)                                 \
    guarded(name, 0, [&]() {                                                       \
        if (apiMessageEnabled()) {                                                 \
            twinCall;                                                              \
        } else {                                                                   \
            withLiveManager(handle, [&](LustrinManager& m) { directCall; });       \
        }                                                                          \
        return 0;                                                                  \
    })

void lustrinef_effect_onPause(lustrinef_effect_handle_t handle, int flags) {
    LUSTRINEF_VOID("lustrinef_effect_onPause", lustrinef_effect_onPause_message(handle, flags), m.onPause(flags));
}

void lustrinef_effect_onResume(lustrinef_effect_handle_t handle, int flags) {
    LUSTRINEF_VOID("lustrinef_effect_onResume", lustrinef_effect_onResume_message(handle, flags), m.onResume(flags));
}

void lustrinef_effect_onLoad(lustrinef_effect_handle_t handle) {
    LUSTRINEF_VOID("lustrinef_effect_onLoad", rendezvous(handle, [](LustrinManager& r) { r.onLoad(); }), m.onLoad());
}

void lustrinef_effect_onUnload(lustrinef_effect_handle_t handle) {
    LUSTRINEF_VOID("lustrinef_effect_onUnload", rendezvous(handle, [](LustrinManager& r) { r.onUnload(); }),
                   m.onUnload());
}

void lustrinef_effect_set_device_rotation(lustrinef_effect_handle_t handle, const float* quaternion) {
    if (!quaternion) return;
    LUSTRINEF_VOID("lustrinef_effect_set_device_rotation",
                   lustrinef_effect_set_device_rotation_message(handle, quaternion), m.setDeviceRotation(quaternion));
}

void lustrinef_effect_set_camera_position(lustrinef_effect_handle_t handle, int position) {
    LUSTRINEF_VOID("lustrinef_effect_set_camera_position", lustrinef_effect_set_camera_position_message(handle, position),
                   m.setCameraPosition(position));
}

void lustrinef_effect_set_device_orientation(lustrinef_effect_handle_t handle, int orientation) {
    LUSTRINEF_VOID("lustrinef_effect_set_device_orientation",
                   lustrinef_effect_set_device_orientation_message(handle, orientation),
                   m.setDeviceOrientation(orientation));
}

void lustrinef_effect_set_memory_manager_enable(lustrinef_effect_handle_t handle, bool on) {
    LUSTRINEF_VOID("lustrinef_effect_set_memory_manager_enable",
                   postSwitch<LustrinEngine::msg_set_memory_manager_enable>(handle, on), m.setMemoryManagerEnabled(on));
}

void lustrinef_effect_set_render_chain_reconstruction_enable(lustrinef_effect_handle_t handle, bool on) {
    LUSTRINEF_VOID("lustrinef_effect_set_render_chain_reconstruction_enable",
                   postSwitch<LustrinEngine::msg_set_render_chain_reconstruction_enable>(handle, on),
                   m.setRenderChainReconstructionEnabled(on));
}

void lustrinef_effect_set_rt_share_enable(lustrinef_effect_handle_t handle, bool on) {
    LUSTRINEF_VOID("lustrinef_effect_set_rt_share_enable",
                   postSwitch<LustrinEngine::msg_set_rt_share_enable>(handle, on), m.setRTShareEnabled(on));
}

void lustrinef_effect_set_multi_renderer_device_enable(lustrinef_effect_handle_t handle, bool on) {
    LUSTRINEF_VOID("lustrinef_effect_set_multi_renderer_device_enable",
                   postSwitch<LustrinEngine::msg_set_multi_renderer_device_enable>(handle, on),
                   m.setMultiRendererDeviceEnabled(on));
}

void lustrinef_effect_set_renderobjectlist_separation_enable(lustrinef_effect_handle_t handle, bool on) {
    LUSTRINEF_VOID("lustrinef_effect_set_renderobjectlist_separation_enable",
                   postSwitch<LustrinEngine::msg_set_renderobjectlist_separation_enable>(handle, on),
                   m.setRenderObjectListSeparationEnabled(on));
}

#undef LUSTRINEF_VOID

void lustrinef_effect_set_unified_shader_enable(lustrinef_effect_handle_t handle, bool on) {
    withLiveManager(handle, [&](LustrinManager& m) { m.setUnifiedShaderEnabled(on); });
}

void lustrinef_effect_set_new_metal_backend_enable(lustrinef_effect_handle_t handle, bool on) {
    withLiveManager(handle, [&](LustrinManager& m) { m.setNewMetalBackendEnabled(on); });
}

void lustrinef_effect_set_flipPatch_cube_3d_enable(lustrinef_effect_handle_t handle, bool on) {
    withLiveManager(handle, [&](LustrinManager& m) { m.setFlipPatchCube3dEnable(on); });
}

void lustrinef_effect_set_refact_calibrate_enable(lustrinef_effect_handle_t handle, bool on) {
    withLiveManager(handle, [&](LustrinManager& m) { m.setRefactCalibrateEnable(on); });
}

int lustrinef_effect_on_touch_event(lustrinef_effect_handle_t handle, unsigned pointerId, float x, float y,
                                    float force, float majorRadius, int type, int pointerCount) {
    return guarded("lustrinef_effect_on_touch_event", 0, [&]() {
        if (apiMessageEnabled())
            return lustrinef_effect_on_touch_event_message(handle, pointerId, x, y, force, majorRadius, type,
                                                           pointerCount);
        int result = 0;
        withLiveManager(handle, [&](LustrinManager& m) {
            result = m.onTouchEvent(pointerId, x, y, force, majorRadius, type, pointerCount);
        });
        return result;
    });
}

int lustrinef_effect_set_width_height(lustrinef_effect_handle_t handle, int width, int height) {
    return guarded("lustrinef_effect_set_width_height", -5, [&]() {
        if (apiMessageEnabled()) return lustrinef_effect_set_width_height_message(handle, width, height);
        return withLiveManager(handle, [&](LustrinManager& m) { m.onResize(width, height); }) ? 0 : -5;
    });
}

int lustrinef_effect_set_safe_area(lustrinef_effect_handle_t handle, int viewType, vqe_safe_area_st* areas,
                                   unsigned count) {
    if (!areas) count = 0;
    return guarded("lustrinef_effect_set_safe_area", -5, [&]() {
        if (apiMessageEnabled()) return lustrinef_effect_set_safe_area_message(handle, viewType, areas, count);
        return withLiveManager(handle, [&](LustrinManager& m) { m.setSafeArea(viewType, areas, count); }) ? 0 : -5;
    });
}

int lustrinef_effect_process_texture(lustrinef_effect_handle_t handle, unsigned* in, unsigned* out,
                                     double timestamp) {
    const unsigned inId = in ? *in : 0u;
    const unsigned outId = out ? *out : 0u;
    return guarded("lustrinef_effect_process_texture", -5, [&]() {
        if (apiMessageEnabled()) return lustrinef_effect_process_texture_message(handle, inId, outId, timestamp);
        int result = -5;
        withLiveManager(handle, [&](LustrinManager& m) { result = m.processTexture(inId, outId, timestamp); });
        return result;
    });
}

int lustrinef_effect_process_nativeBuffer(lustrinef_effect_handle_t handle, void* in, void* out, double timestamp) {
    return guarded("lustrinef_effect_process_nativeBuffer", -5, [&]() {
        if (apiMessageEnabled()) return lustrinef_effect_process_nativeBuffer_message(handle, in, out, timestamp);
        int result = -5;
        withLiveManager(handle, [&](LustrinManager& m) { result = m.processNativeBuffer(in, out, timestamp); });
        return result;
    });
}

void lustrinef_effect_destroy(lustrinef_effect_handle_t handle) {
    if (!handle) return;
    guarded("lustrinef_effect_destroy", 0, [&]() {
        if (apiMessageEnabled()) {
            lustrinef_effect_destroy_message(handle);
            return 0;
        }
        {
            MessageLockGuard guard(&g_messageLock);
            if (!isAlive(handle)) return 0;
            QuorerManager::instance()->removeQuorer(static_cast<LustrinEngine::LustrinInterface*>(managerOf(handle)));
        }
        managerOf(handle)->release();
        delete managerOf(handle);
        return 0;
    });
}

void lustrinef_effect_update(lustrinef_effect_handle_t handle, const std::function<void()>& fn) {
    guarded("lustrinef_effect_update", 0, [&]() {
        LustrinEngine::msg_wait_for_processed msg;
        LTG_PROCESS_API(handle, msg, nullptr, fn ? fn : std::function<void()>([] {}), nullptr);
        return 0;
    });
}

void lustrinef_effect_post_event(lustrinef_effect_handle_t handle, LustrinEngine::Event* event) {
    if (!event) return;
    guarded("lustrinef_effect_post_event", 0, [&]() {
        if (apiMessageEnabled())
            lustrinef_effect_post_event_message(handle, event);
        else
            withLiveManager(handle, [&](LustrinManager& m) {
                if (m.getQuorer()) m.getQuorer()->postEvent(event);
            });
        return 0;
    });
}

void lustrinef_effect_script_manager_deinit(lustrinef_effect_handle_t handle) {
    guarded("lustrinef_effect_script_manager_deinit", 0, [&]() {
        if (apiMessageEnabled())
            lustrinef_effect_script_manager_deinit_message(handle);
        else
            withLiveManager(handle, [&](LustrinManager& m) {
                LustrinEngine::Quorer* q = m.getQuorer();
                if (LustrinEngine::ScriptManager* scripts = q ? q->getScriptManager() : nullptr) scripts->deinit();
            });
        return 0;
    });
}

void lustrinef_effect_add_event_callback(lustrinef_effect_handle_t handle, lustrinef_event_listener listener,
                                         void* user) {
    postListener<LustrinEngine::msg_add_event_listener>("lustrinef_effect_add_event_callback", handle, listener, user);
}

void lustrinef_effect_remove_event_callback(lustrinef_effect_handle_t handle, lustrinef_event_listener listener,
                                            void* user) {
    postListener<LustrinEngine::msg_remove_event_listener>("lustrinef_effect_remove_event_callback", handle, listener,
                                                           user);
}

void lustrinef_effect_set_thread_quorer(lustrinef_effect_handle_t handle) {
    withLiveManager(handle, [&](LustrinManager& m) { QuorerManager::instance()->setThreadQuorer(m.getQuorer()); });
}
