#include "effect/Mosa/Cap/DeviceInfoCap.h"


#include "effect/base/CapabilityNames.h"
#include "effect/base/VQEContext.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "effect/effect_framework/event/VqeEventSystem.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"

namespace VQE {

DeviceInfoCap::DeviceInfoCap() : m_agent(DeviceSensorService::instance()->requestAgent(false)) {}

DeviceInfoCap::~DeviceInfoCap() {
    VQE_LOG(8, "~DeviceInfoCap");
    if (m_agent) m_agent->shutdown();
}

int DeviceInfoCap::addDelegate(SensorDataDelegate* delegate) {
    std::lock_guard<std::mutex> lock(m_delegateMutex);
    m_delegates.insert(delegate);
    return 1;
}

int DeviceInfoCap::removeDelegate(SensorDataDelegate* delegate) {
    std::lock_guard<std::mutex> lock(m_delegateMutex);
    m_delegates.erase(delegate);
    return 1;
}

size_t DeviceInfoCap::delegateCount() {
    std::lock_guard<std::mutex> lock(m_delegateMutex);
    return m_delegates.size();
}

int DeviceInfoCap::enableSensors(const SensorRequirement& requirement) {
    return m_agent ? m_agent->enableSensorsWithRequirement(requirement) : 0;
}

int DeviceInfoCap::disableSensors(const SensorRequirement& requirement) {
    return m_agent ? m_agent->disableSensorsWithRequirement(requirement) : 0;
}

bool DeviceInfoCap::isEnableBuildInSensor() { return m_agent && m_agent->isEnableBuildInSensor(); }

// ---------------------------------------------------------------- rotations

void DeviceInfoCap::queueRotation(const float* rotation, double timestamp, bool timed) {
    if (!rotation) {
        VQE_LOG(6, "DeviceInfoCap::setDeviceRotation without values");
        return;
    }
    // The app gives x, y, z, w; the record keeps w first.
    const float quaternion[4] = {rotation[3], rotation[0], rotation[1], rotation[2]};
    if (timed)
        m_motion.setDeviceRotation(quaternion, timestamp);
    else
        m_motion.setDeviceRotation(quaternion);
}

void DeviceInfoCap::setDeviceRotation(const float* rotation) { queueRotation(rotation, 0.0, false); }

void DeviceInfoCap::setDeviceRotation(const float* rotation, double timestamp) {
    queueRotation(rotation, timestamp, true);
}

size_t DeviceInfoCap::motionQueueSize() { return m_motion.rotationCount(); }

void DeviceInfoCap::setDeviceRotationAvailable(bool available) {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_rotationAvailable = available;
}

bool DeviceInfoCap::isRotationDataAvailable() {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_rotationAvailable;
}

// ---------------------------------------------------------------- camera

void DeviceInfoCap::setCameraDevicePostion(int32_t position) { m_motion.setCameraPosition(position); }

int32_t DeviceInfoCap::getCameraDevicePosition() { return m_motion.getCameraPosition(); }

bool DeviceInfoCap::isCameraPositionChanged() { return m_motion.isCameraPositionChanged(); }

bool DeviceInfoCap::isForward() { return m_motion.isForward(); }

// ---------------------------------------------------------------- AR state and device

void DeviceInfoCap::setCameraPose(const float* pose) {
    if (!pose) {
        VQE_LOG(6, "DeviceInfoCap::setCameraPose without a matrix");
        return;
    }
    m_motion.setCameraPose(pose);
}

void DeviceInfoCap::setTrackingStatus(int32_t status) {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_trackingStatus = status;
}

void DeviceInfoCap::setRawFeaturePointsCount(int32_t count) {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_rawFeaturePointsCount = count;
}

void DeviceInfoCap::setDeviceName(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_deviceName = name;
}

std::string DeviceInfoCap::getDeviceName() {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_deviceName;
}

// ---------------------------------------------------------------- per frame

device_orientation_st DeviceInfoCap::getDeviceRotation(double timestamp) {
    if (!isEnableBuildInSensor()) return m_motion.getDeviceRotation(timestamp);
    // The agent owns the sensors: its sample nearest the frame time.
    device_orientation_st result{};
    DeviceMotionService::loadDefaultOrtaWithIsFront(!isForward(), result);
    result.timestamp = timestamp;
    bool ok = false;
    const RotationData sample = m_agent->getSensorData<RotationData>(timestamp, &ok);
    if (ok) {
        result.quaternion[0] = static_cast<float>(sample.quaternion[3]);
        result.quaternion[1] = static_cast<float>(sample.quaternion[0]);
        result.quaternion[2] = static_cast<float>(sample.quaternion[1]);
        result.quaternion[3] = static_cast<float>(sample.quaternion[2]);
        result.timestamp = sample.timestamp;
        if (!m_builtInRotationSeen.exchange(true))
            VQE_LOG(4, "DeviceInfoCap: first built-in rotation %.3f %.3f %.3f %.3f (x y z w) at %.3f",
                    sample.quaternion[0], sample.quaternion[1], sample.quaternion[2], sample.quaternion[3],
                    sample.timestamp);
    }
    return result;
}

int DeviceInfoCap::processDeviceMotion(VRC::CBundle& bundle, double timestamp) {
    const bool builtIn = isEnableBuildInSensor();
    // Every frame carries the device rotation, so with the built-in sensors
    // the agent's rotation kind is on from the first frame; the agent reads
    // nothing for kinds nobody enabled.
    if (builtIn && !m_builtInRotationOn.exchange(true)) {
        const int code = enableSensors(RotationSensor::sensorType());
        VQE_LOG(4, "DeviceInfoCap: built-in rotation sensor enabled (%d), available %d", code,
                m_agent->isAvailable<RotationData>() ? 1 : 0);
    }
    const device_orientation_st r = getDeviceRotation(timestamp);
    bool available = false;
    const std::vector<float> pose = m_motion.getCameraPose();
    int32_t tracking = 0, featurePoints = 0;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        available = builtIn ? m_agent->isAvailable<RotationData>() : m_rotationAvailable;
        tracking = m_trackingStatus;
        featurePoints = m_rawFeaturePointsCount;
    }
    bundle.SetFloatArray("device_rotation_quat", std::vector<float>(r.quaternion, r.quaternion + 4));
    bundle.SetBool("device_rotation_forward", isForward());
    bundle.SetFloat("device_rotation_timestamp", static_cast<float>(r.timestamp));
    bundle.SetBool("device_rotation_available", available);
    bundle.SetFloatArray("camera_view_matrix", pose);
    bundle.SetInt("tracking_status", tracking);
    bundle.SetInt("raw_feature_points_count", featurePoints);

    const bool zero = r.quaternion[0] == 0.0f && r.quaternion[1] == 0.0f && r.quaternion[2] == 0.0f &&
                      r.quaternion[3] == 0.0f;
    if (zero) return 1;
    VQEContext* context = VQEContext::instance();
    auto* bus = context ? context->getSystemAs<VQS::VqeEventSystem>(kVqeEventSystem) : nullptr;
    if (bus) {
        VQS::NtfEvent<device_orientation_st> event(r, VQS::EVENT_QUEUE_LAYER_5);
        event.m_forwardToEngine = 1;
        bus->outsideNtfEvent(event);
    }
    return 1;
}

}  // namespace VQE
