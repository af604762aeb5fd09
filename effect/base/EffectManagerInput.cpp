// Device-motion samples, touch gestures and the camera position: each sensor
// or gesture call becomes one message to the instance's algorithm system;
// a camera change goes to "DeviceInfoCap" and onto the event bus.
#include <algorithm>
#include <cstring>

#include "effect/Mosa/Cap/DeviceInfoCap.h"
#include "effect/Mosa/Cap/DuetCap.h"
#include "effect/ZaskAlgorithm/AlgorithmManager.h"
#include "effect/base/AlgorithmSystemInterface.h"
#include "effect/base/CapabilityNames.h"
#include "effect/base/DeviceEventRecords.h"
#include "effect/base/EffectManager.h"
#include "effect/base/EffectQuorerSetter.h"
#include "effect/base/InputEventRecords.h"
#include "effect/base/VQEBaseFeature.h"
#include "effect/effect_framework/config/EffectConfig.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "effect/effect_framework/event/VqeEventSystem.h"
#include "foundation/log/VQELog.h"

namespace VQE {

namespace {

// Copies `count` values only when the caller gave exactly `expected`.
void copyExact(double* out, const double* values, int count, int expected) {
    if (values && count == expected) std::memcpy(out, values, sizeof(double) * static_cast<size_t>(expected));
}

}  // namespace

int EffectManager::dispatchAlgorithmMessage(int32_t type, const char* key, void* payload, bool withSceneEngine) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (!m_algorithmSystem) return kEffectNotInitialised;
    std::unique_ptr<EffectQuorerSetter> setter;
    if (withSceneEngine) setter.reset(new EffectQuorerSetter(lustrinHost()));
    AlgorithmMessage message;
    message.type = type;
    message.bundle.SetHandle(key, payload);
    m_algorithmSystem->dispatchMessage(message);
    return kEffectOk;
}

int EffectManager::processIMU(double* first, int firstCount, double* second, int secondCount, double* rotation,
                              int rotationCount, double timestamp) {
    SlamIMURecord record{};
    copyExact(record.first, first, firstCount, 3);
    copyExact(record.second, second, secondCount, 3);
    copyExact(record.rotation, rotation, rotationCount, 9);
    record.timestamp = timestamp;
    return dispatchAlgorithmMessage(kMessageIMU, "slam_key_imu", &record, true);
}

int EffectManager::processAcc(double x, double y, double z, double timestamp) {
    SlamAxisRecord record{x, y, z, timestamp};
    return dispatchAlgorithmMessage(kMessageAcc, "slam_imu_acc", &record, false);
}

int EffectManager::processGry(double x, double y, double z, double timestamp) {
    SlamAxisRecord record{x, y, z, timestamp};
    return dispatchAlgorithmMessage(kMessageGyr, "slam_imu_gyr", &record, false);
}

int EffectManager::processGra(double x, double y, double z, double timestamp) {
    SlamAxisRecord record{x, y, z, timestamp};
    return dispatchAlgorithmMessage(kMessageGra, "slam_imu_gra", &record, false);
}

int EffectManager::processWRb(double* values, int count, double timestamp) {
    SlamWRbRecord record{};
    // A negative count would be a negative copy length.
    const int used = values ? std::min(std::max(count, 0), 9) : 0;
    if (used > 0) std::memcpy(record.values, values, sizeof(double) * static_cast<size_t>(used));
    record.timestamp = timestamp;
    return dispatchAlgorithmMessage(kMessageWRb, "slam_imu_wrb", &record, false);
}

bool EffectManager::touchRefused() {
    // An AR scene takes the touch itself.  The class decides, not the type
    // name a package gives.  A scene-engine 3D sticker that takes touches is
    // refused the same way; this engine has no such script entry.
    VQEBaseFeature* ar = getFeaturePointerWithType("ARV3");
    return ar && std::strcmp(ar->getClassName(), "ARV3Feature") == 0;
}

int EffectManager::processTouchEvent(float x, float y) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (!m_algorithmSystem) return kEffectNotInitialised;
    if (touchRefused()) return -3;
    SlamTouchRecord record{x, y, 1, 0};
    return dispatchAlgorithmMessage(kMessageTouch, "slam_touch", &record, true);
}

void EffectManager::processTouchEvent2(float x, float y) {
    SlamTouchRecord record{x, y, 1, 0};
    dispatchAlgorithmMessage(kMessageTouch, "slam_touch", &record, false);
}

int EffectManager::processPanEvent(float x, float y, float factor) {
    SlamPanRecord record{x, y, factor, 0, 0};
    return dispatchAlgorithmMessage(kMessagePan, "slam_pan", &record, false);
}

int EffectManager::processScaleEvent(float scale, float factor) {
    SlamGestureRecord record{scale, factor, 0};
    return dispatchAlgorithmMessage(kMessageScale, "slam_scale", &record, false);
}

int EffectManager::processRotationEvent(float rotation, float factor) {
    SlamGestureRecord record{rotation, factor, 0};
    return dispatchAlgorithmMessage(kMessageRotation, "slam_rotation", &record, false);
}

int EffectManager::processTouchDownEvent() {
    SlamFlagRecord record{0};
    return dispatchAlgorithmMessage(kMessageTouchDown, "slam_touch_down", &record, false);
}

int EffectManager::processTouchUpEvent() {
    SlamFlagRecord record{0};
    return dispatchAlgorithmMessage(kMessageTouchUp, "slam_touch_up", &record, false);
}

// ---------------------------------------------------------------- camera position

int EffectManager::setCameraDevicePostion(int32_t position) {
    EffectQuorerSetter setter(lustrinHost());
    if (VQEContext* ctx = getContext()) {
        if (auto* device = dynamic_cast<DeviceInfoCap*>(ctx->getCapAs<DeviceInfoCapInterface>(kDeviceInfoCap)))
            device->setCameraDevicePostion(position);
    }
    std::function<void()> drain;
    {
        std::lock_guard<std::mutex> lock(m_cameraMutex);
        if (position == m_cameraPosition) return kEffectOk;
        m_cameraPosition = position;
        if (m_eventSystem) {
            device_oriented_changed_st changed{position != 0, getTimeStamp()};
            VQS::NtfEvent<device_oriented_changed_st> event(changed, VQS::EVENT_QUEUE_LAYER_5);
            event.m_forwardToEngine = 1;
            m_eventSystem->outsideNtfEvent(event);
        }
        drain = m_pipelineDrain;
    }
    // Frames queued in the pipeline were detected for the other camera.  The
    // drain waits for the frame thread to give its frame back, so no lock
    // that the frame may take (the camera position) is held meanwhile.
    if (drain) {
        drain();
        cleanPipelineProcessorTask(false);
    }
    return kEffectOk;
}

int EffectManager::getCameraPosition() {
    std::lock_guard<std::mutex> lock(m_cameraMutex);
    return m_cameraPosition;
}

void EffectManager::setPipelineDrainHook(std::function<void()> drain) {
    std::lock_guard<std::mutex> lock(m_cameraMutex);
    m_pipelineDrain = std::move(drain);
}

// ---------------------------------------------------------------- duet configuration

namespace {
DuetCap* duetOf(VQEContext* ctx) {
    return ctx ? dynamic_cast<DuetCap*>(ctx->getCapAs<DuetCapInterface>(kDuetCap)) : nullptr;
}
}  // namespace

void EffectManager::duetInit() {
    if (DuetCap* duet = duetOf(getContext())) duet->init();
}

void EffectManager::duetReset() {
    if (DuetCap* duet = duetOf(getContext())) duet->resetDuetConfig();
}

void EffectManager::duetUpdate(const std::shared_ptr<vqe_effect_st>& config) {
    DuetCap* duet = duetOf(getContext());
    if (duet && config) duet->updateDuetConfig(*config);
}

void EffectManager::duetParsedSize(double& width, double& height) {
    width = height = 0.0;
    if (DuetCap* duet = duetOf(getContext())) {
        const vqe_duet_config_st config = duet->getDuetConfig();
        width = config.scaleX;
        height = config.scaleY;
    }
}

}  // namespace VQE
