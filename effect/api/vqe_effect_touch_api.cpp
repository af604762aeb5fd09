// Device attitude, camera pose, AR tracking state, touches and gestures, and
// the duet destination size.  The device setters store into the instance's
// "DeviceInfoCap"; gestures become events on the instance's bus and
// algorithm messages; in duet mode touches on forbidden regions are dropped
// and the others mapped into the effect's coordinates first.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>

#include "effect/Mosa/Cap/DeviceInfoCap.h"
#include "effect/Mosa/Cap/DuetCap.h"
#include "effect/api/ApiFrame.h"
#include "effect/api/TouchInput.h"
#include "effect/api/vqe_effect_api.h"
#include "effect/base/CapabilityNames.h"
#include "effect/base/EffectManager.h"
#include "effect/base/EffectQuorerSetter.h"
#include "effect/base/LustrinEffectManager.h"
#include "effect/base/SceneEnginePort.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "effect/effect_framework/event/VqeEventSystem.h"

using namespace VQE;
using namespace VQE::api;

namespace {

// ---------------------------------------------------------------- capabilities of the current context

DeviceInfoCap* currentDeviceInfo() {
    VQEContext* ctx = VQEContext::instance();
    return ctx ? dynamic_cast<DeviceInfoCap*>(ctx->getCapAs<DeviceInfoCapInterface>(kDeviceInfoCap)) : nullptr;
}

DuetCap* currentDuet() {
    VQEContext* ctx = VQEContext::instance();
    return ctx ? dynamic_cast<DuetCap*>(ctx->getCapAs<DuetCapInterface>(kDuetCap)) : nullptr;
}

// The duet layout when the instance runs in duet mode, else null.
DuetCap* activeDuet() {
    DuetCap* duet = currentDuet();
    return duet && duet->getDuetMode() != 0 ? duet : nullptr;
}

bool inForbiddenRegion(DuetCap& duet, float x, float y) {
    for (const VRC::Vec4& r : duet.getDuetStickerForbid())
        if (r.x <= x && x <= r.z && r.y <= y && y <= r.w) return true;
    return false;
}

// Passes when there is no duet layout, duet mode is off, or the point is in no forbidden rectangle.
bool passesDuetCheck(float x, float y) {
    DuetCap* duet = activeDuet();
    return !duet || !inForbiddenRegion(*duet, x, y);
}

// Column-major 3x3 times (x, y, 1), or (x, y, 0) for a vector.
void mapPoint(const VRC::Mat3& m, float& x, float& y) {
    const float nx = m.m[0] * x + m.m[3] * y + m.m[6];
    const float ny = m.m[1] * x + m.m[4] * y + m.m[7];
    x = nx;
    y = ny;
}
void mapVector(const VRC::Mat3& m, float& x, float& y) {
    const float nx = m.m[0] * x + m.m[3] * y;
    const float ny = m.m[1] * x + m.m[4] * y;
    x = nx;
    y = ny;
}

template <class T>
void sendToBus(EffectManager& manager, const T& payload) {
    VQS::VqeEventSystem* bus = manager.getEventSystem();
    if (!bus) return;
    EffectQuorerSetter setter(manager.lustrinHost());
    VQS::NtfEvent<T> event(payload, VQS::EVENT_QUEUE_LAYER_5);
    event.m_forwardToEngine = 1;
    bus->outsideNtfEvent(event);
}

// The instance's engine manager when it runs on the scene engine, else null.
LustrinEngine::LustrinManager* sceneEngineManager(EffectManager& manager, SceneEnginePort*& port) {
    port = manager.getSceneEnginePort();
    if (!port || !manager.getUseLustrin()) return nullptr;
    LustrinEffectManager* bridge = manager.getLustrinEffectManager();
    return bridge ? bridge->getLustrinManager() : nullptr;
}

// Runs work(EffectManager&) with the slot held and the context installed;
// nothing for a null or unknown handle.
template <class Work>
void withEffect(void* handle, Work&& work) {
    if (!handle) return;
    HandleGuard<EffectManager> guard = effectManagers->getPointerHandleGuard(slotOf(handle));
    if (!guard) return;
    VQEContextSetter context(contextOf(*guard.get()));
    runInsideCallHook(slotOf(handle));
    work(*guard.get());
}

std::atomic<DirectorEventDispatch> g_directorDispatch{nullptr};

template <class T>
void toDirector(void* handle, const T& payload) {
    DirectorEventDispatch dispatch = g_directorDispatch.load();
    if (!dispatch) return;
    VQS::NtfEvent<T> event(payload, VQS::EVENT_QUEUE_LAYER_5);
    event.m_forwardToEngine = 1;
    dispatch(handle, event);
}

// ---------------------------------------------------------------- double click

int64_t steadyMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::atomic<TouchClock> g_touchClock{nullptr};

int64_t touchNow() {
    TouchClock clock = g_touchClock.load();
    return clock ? clock() : steadyMicroseconds();
}

// Shared by every handle; one pointer is followed at a time.  Touches may
// come from more than one thread, so the state is under a mutex.
struct DoubleClickDetector {
    std::mutex mutex;
    int32_t trackedId = -1;
    float downX = 0.0f, downY = 0.0f;
    bool moved = false;
    uint8_t tapCount = 0;
    int64_t lastRelease = 0;

    // True when this touch completes a double click.
    bool onTouch(int32_t pointerId, int32_t type, float x, float y) {
        std::lock_guard<std::mutex> lock(mutex);
        if (type == 0 && trackedId == -1) {
            trackedId = pointerId;
            downX = x;
            downY = y;
            return false;
        }
        if (pointerId != trackedId) return false;
        if (type == 1) {
            if (std::fabs(x - downX) > 0.001f || std::fabs(y - downY) > 0.001f) moved = true;
            return false;
        }
        if (type != 3) return false;
        const int64_t now = touchNow();
        bool doubleClick = false;
        if (moved) {
            moved = false;
            tapCount = 0;
        } else if (tapCount != 1) {
            tapCount = 1;
        } else if (now - lastRelease < kDoubleClickMicroseconds) {
            doubleClick = true;
            tapCount = 0;
        }
        trackedId = -1;
        lastRelease = now;
        return doubleClick;
    }
    void reset() {
        std::lock_guard<std::mutex> lock(mutex);
        trackedId = -1;
        downX = downY = 0.0f;
        moved = false;
        tapCount = 0;
        lastRelease = 0;
    }
};

DoubleClickDetector& detector() {
    static DoubleClickDetector instance;
    return instance;
}

vqe_manipulate_data_st manipulation(int32_t type, float x, float y, float dx = 0.0f, float dy = 0.0f,
                                    float factor = 0.0f, int32_t value = 0) {
    vqe_manipulate_data_st r{};
    r.type = type;
    r.x = x;
    r.y = y;
    r.dx = dx;
    r.dy = dy;
    r.factor = factor;
    r.value = value;
    return r;
}

// Device setters that keep the rotation only while the app owns the sensors.
int setRotation(const char* function, void* handle, const float* rotation, const double* timestamp) {
    return noThrow(function, [&]() {
        return callEffect(handle, [&](EffectManager& manager) -> int {
            if (!rotation) {
                VQE_LOG(6, "%s: null rotation", function);
                return kApiNullArgument;
            }
            SceneEnginePort* port = nullptr;
            if (LustrinEngine::LustrinManager* engine = sceneEngineManager(manager, port))
                port->setDeviceRotation(engine, rotation);
            DeviceInfoCap* device = currentDeviceInfo();
            if (device && !device->isEnableBuildInSensor()) {
                if (timestamp)
                    device->setDeviceRotation(rotation, *timestamp);
                else
                    device->setDeviceRotation(rotation);
            }
            return kApiOk;
        });
    });
}

}  // namespace

namespace VQE::api {

void setTouchClockForTest(TouchClock clock) { g_touchClock.store(clock); }
void resetDoubleClickDetector() { detector().reset(); }
void setDirectorEventDispatch(DirectorEventDispatch dispatch) { g_directorDispatch.store(dispatch); }

}  // namespace VQE::api

// ---------------------------------------------------------------- device and tracking facts

VQE_EXPORT int vqe_effect_set_device_rotation_available(void* handle, int available) {
    return noThrow("vqe_effect_set_device_rotation_available", [&]() {
        return callEffect(handle, [&](EffectManager&) {
            DeviceInfoCap* device = currentDeviceInfo();
            if (device && !device->isEnableBuildInSensor()) device->setDeviceRotationAvailable(available != 0);
            return static_cast<int>(kApiOk);
        });
    });
}

VQE_EXPORT int vqe_effect_set_device_rotation(void* handle, const float* rotation) {
    return setRotation("vqe_effect_set_device_rotation", handle, rotation, nullptr);
}

VQE_EXPORT int vqe_effect_set_device_rotation_timestamp(void* handle, const float* rotation, double timestamp) {
    return setRotation("vqe_effect_set_device_rotation_timestamp", handle, rotation, &timestamp);
}

VQE_EXPORT int vqe_effect_set_camera_pose(void* handle, const vqe_matrix4x4 pose) {
    return noThrow("vqe_effect_set_camera_pose", [&]() {
        return callEffect(handle, [&](EffectManager&) -> int {
            if (!pose) {
                VQE_LOG(6, "vqe_effect_set_camera_pose: null pose");
                return kApiNullArgument;
            }
            if (DeviceInfoCap* device = currentDeviceInfo()) device->setCameraPose(pose);
            return kApiOk;
        });
    });
}

VQE_EXPORT int vqe_set_tracking_status(void* handle, int status) {
    return noThrow("vqe_set_tracking_status", [&]() {
        return callEffect(handle, [&](EffectManager&) {
            if (DeviceInfoCap* device = currentDeviceInfo()) device->setTrackingStatus(status);
            return static_cast<int>(kApiOk);
        });
    });
}

VQE_EXPORT int vqe_set_raw_feature_points_count(void* handle, int count) {
    return noThrow("vqe_set_raw_feature_points_count", [&]() {
        return callEffect(handle, [&](EffectManager&) {
            if (DeviceInfoCap* device = currentDeviceInfo()) device->setRawFeaturePointsCount(count);
            return static_cast<int>(kApiOk);
        });
    });
}

// ---------------------------------------------------------------- touches and gestures

VQE_EXPORT int vqe_effect_touch_event(void* handle, int pointerId, int touchType, int pointerCount, float x, float y,
                                      float force, float size) {
    return noThrow(
        "vqe_effect_touch_event",
        [&]() -> int {
            // The detector looks at every touch, before the handle.
            if (detector().onTouch(pointerId, touchType, x, y))
                vqe_effect_update_manipulation(handle, manipulation(VQE_MANIPULATE_DOUBLE_CLICK, x, y));
            // 1, not a negative code, for a handle that names nothing.
            if (!handle) return 1;
            return callEffect(
                handle,
                [&](EffectManager& manager) -> int {
                    if (!passesDuetCheck(x, y)) return 0;
                    float mx = x, my = y;
                    if (DuetCap* duet = activeDuet()) mapPoint(duet->getDuetTouchTransform(), mx, my);
                    SceneEnginePort* port = nullptr;
                    LustrinEngine::LustrinManager* engine = sceneEngineManager(manager, port);
                    if (!engine) return 0;
                    return port->onTouchEvent(engine, pointerId, touchType, pointerCount, mx, my, force, size);
                },
                1);
        },
        1);
}

VQE_EXPORT void vqe_effect_update_manipulation(void* handle, vqe_manipulate_data_st r) {
    noThrowVoid("vqe_effect_update_manipulation", [&]() {
        toDirector(handle, r);
        withEffect(handle, [&](EffectManager& manager) {
            vqe_manipulate_duet_data_st copy{r.type, r.x, r.y, r.dx, r.dy, r.factor, r.value};
            sendToBus(manager, copy);
            vqe_manipulate_data_st mapped = r;
            if (DuetCap* duet = activeDuet()) {
                if (inForbiddenRegion(*duet, r.x, r.y)) return;
                const VRC::Mat3 transform = duet->getDuetTouchTransform();
                mapPoint(transform, mapped.x, mapped.y);
                mapVector(transform, mapped.dx, mapped.dy);
            }
            sendToBus(manager, mapped);
        });
    });
}

VQE_EXPORT void vqe_effect_process_pan_event(void* handle, float x, float y, float dx, float dy, float factor) {
    noThrowVoid("vqe_effect_process_pan_event", [&]() {
        vqe_effect_update_manipulation(handle, manipulation(VQE_MANIPULATE_PAN, x, y, dx, dy, factor));
        withEffect(handle, [&](EffectManager& manager) {
            if (!passesDuetCheck(x, y)) return;
            float mdx = dx, mdy = dy;
            if (DuetCap* duet = activeDuet()) mapVector(duet->getDuetTouchTransform(), mdx, mdy);
            manager.processPanEvent(mdx, mdy, factor);
        });
    });
}

VQE_EXPORT void vqe_effect_process_panEvent(void* handle, float x, float y, float factor) {
    vqe_effect_process_pan_event(handle, x, y, 0.0f, 0.0f, factor);
}

VQE_EXPORT void vqe_effect_process_scaleEvent(void* handle, float scale, float factor) {
    noThrowVoid("vqe_effect_process_scaleEvent", [&]() {
        vqe_effect_update_manipulation(handle, manipulation(VQE_MANIPULATE_SCALE, scale, 0.0f, 0.0f, 0.0f, factor));
        withEffect(handle, [&](EffectManager& manager) { manager.processScaleEvent(scale, factor); });
    });
}

VQE_EXPORT void vqe_effect_process_rotationEvent(void* handle, float rotation, float factor) {
    noThrowVoid("vqe_effect_process_rotationEvent", [&]() {
        vqe_effect_update_manipulation(handle,
                                       manipulation(VQE_MANIPULATE_ROTATION, rotation, 0.0f, 0.0f, 0.0f, factor));
        withEffect(handle, [&](EffectManager& manager) { manager.processRotationEvent(rotation, factor); });
    });
}

VQE_EXPORT void vqe_effect_process_long_press_event(void* handle, float x, float y) {
    noThrowVoid("vqe_effect_process_long_press_event",
                [&]() { vqe_effect_update_manipulation(handle, manipulation(VQE_MANIPULATE_LONG_PRESS, x, y)); });
}

VQE_EXPORT void vqe_effect_process_touch_down_event(void* handle, int value, float x, float y) {
    noThrowVoid("vqe_effect_process_touch_down_event", [&]() {
        vqe_effect_update_manipulation(handle,
                                       manipulation(VQE_MANIPULATE_TOUCH_DOWN, x, y, 0.0f, 0.0f, 0.0f, value));
        withEffect(handle, [&](EffectManager& manager) {
            if (passesDuetCheck(x, y)) manager.processTouchDownEvent();
        });
    });
}

VQE_EXPORT void vqe_effect_process_touch_up_event(void* handle, int value, float x, float y) {
    noThrowVoid("vqe_effect_process_touch_up_event", [&]() {
        vqe_effect_update_manipulation(handle, manipulation(VQE_MANIPULATE_TOUCH_UP, x, y, 0.0f, 0.0f, 0.0f, value));
        withEffect(handle, [&](EffectManager& manager) {
            if (passesDuetCheck(x, y)) manager.processTouchUpEvent();
        });
    });
}

VQE_EXPORT void vqe_effect_process_touchDownEvent(void* handle, float x, float y) {
    vqe_effect_process_touch_down_event(handle, 0, x, y);
}

VQE_EXPORT void vqe_effect_process_touchUpEvent(void* handle, float x, float y) {
    vqe_effect_process_touch_up_event(handle, 0, x, y);
}

VQE_EXPORT void vqe_effect_process_touchEvent(void* handle, float x, float y) {
    noThrowVoid("vqe_effect_process_touchEvent", [&]() {
        vqe_touchs_t touches{};
        touches.type = 2;
        touches.count = 1;
        touches.touches[0].x = x;
        touches.touches[0].y = y;
        toDirector(handle, touches);
        withEffect(handle, [&](EffectManager& manager) {
            vqe_duet_touchs_t copy{};
            static_assert(sizeof(copy) == sizeof(touches), "the duet copy has the touches layout");
            std::memcpy(&copy, &touches, sizeof(copy));
            sendToBus(manager, copy);
            if (!passesDuetCheck(x, y)) return;
            vqe_touchs_t mapped = touches;
            if (DuetCap* duet = activeDuet()) {
                const VRC::Mat3 transform = duet->getDuetTouchTransform();
                for (vqe_touch_point_st& t : mapped.touches) mapPoint(transform, t.x, t.y);
            }
            sendToBus(manager, mapped);
            // The algorithms get the untransformed point; a refused touch still reaches them.
            if (manager.processTouchEvent(x, y) != 0) manager.processTouchEvent2(x, y);
        });
    });
}

VQE_EXPORT void vqe_effect_process_double_click_event(void*, float, float) {}
VQE_EXPORT void vqe_effect_update_touches(void*, const vqe_touchs_t*) {}
VQE_EXPORT int vqe_effect_is_gesture_registered(void*, int) { return 0; }
VQE_EXPORT int vqe_effect_suspend_gesture_recognizer(void*, int, bool) { return 0; }

// ---------------------------------------------------------------- simplified interface

VQE_EXPORT int vqe_effect_ai_set_device_rotation(void* handle, const float* rotation) {
    return vqe_effect_set_device_rotation(handle, rotation);
}

VQE_EXPORT int vqe_effect_ai_process_touch(void* handle, int touchType, int pointerId, int pointerCount, float x,
                                           float y, float force, float size) {
    return noThrow("vqe_effect_ai_process_touch", [&]() -> int {
        if (!handle) return kApiNullHandle;
        if (touchType < 0 || touchType > 4) return kApiOk;
        if (touchType == 0) vqe_effect_process_touchDownEvent(handle, x, y);
        if (touchType == 3 || touchType == 4) vqe_effect_process_touchUpEvent(handle, x, y);
        vqe_effect_touch_event(handle, pointerId, touchType, pointerCount, x, y, force, size);
        return kApiOk;
    });
}

VQE_EXPORT int vqe_effect_ai_process_gesture(void* handle, int gestureType, float x, float y, float dx, float dy,
                                             float factor) {
    return noThrow("vqe_effect_ai_process_gesture", [&]() -> int {
        if (!handle) return kApiNullHandle;
        switch (gestureType) {
            case 0: vqe_effect_process_touchEvent(handle, x, y); break;
            case 1: vqe_effect_process_pan_event(handle, x, y, dx, dy, factor); break;
            case 2: vqe_effect_process_rotationEvent(handle, x, factor); break;
            case 3: vqe_effect_process_scaleEvent(handle, x, factor); break;
            case 4: vqe_effect_process_long_press_event(handle, x, y); break;
            case 5: vqe_effect_process_double_click_event(handle, x, y); break;
            default: break;
        }
        return kApiOk;
    });
}

// ---------------------------------------------------------------- duet size

VQE_EXPORT int vqe_effect_get_duet_dst_texture_resolution(void* handle, int* width, int* height) {
    return noThrow("vqe_effect_get_duet_dst_texture_resolution", [&]() {
        return callEffect(handle, [&](EffectManager&) {
            DuetCap* duet = currentDuet();
            if (width && height && duet) {
                *width = duet->getDuetWidthExternal();
                *height = duet->getDuetHeightExternal();
            }
            return static_cast<int>(kApiOk);
        });
    });
}
