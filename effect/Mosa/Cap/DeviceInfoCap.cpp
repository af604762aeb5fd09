#include "effect/Mosa/Cap/DeviceInfoCap.h"

#include <cmath>
#include <cstring>

#include "effect/base/CapabilityNames.h"
#include "effect/base/VQEContext.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "effect/effect_framework/event/VqeEventSystem.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"

namespace VQE {

DeviceInfoCap::DeviceInfoCap() : DeviceInfoCap(nullptr) {}

DeviceInfoCap::DeviceInfoCap(std::unique_ptr<DeviceSensorAgent> agent) : m_agent(std::move(agent)) {
    if (!m_agent) m_agent = DeviceSensorService::instance()->requestAgent(false);
}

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

// ---------------------------------------------------------------- rotation queue

void DeviceInfoCap::addMotionDataToQueue(const device_orientation_st& record) {
    std::lock_guard<std::mutex> lock(m_motionMutex);
    if (m_motionQueue.size() >= kMotionQueueCapacity) m_motionQueue.pop_back();
    m_motionQueue.insert(m_motionQueue.begin(), record);
}

void DeviceInfoCap::queueRotation(const float* rotation, double timestamp, bool timed) {
    if (!rotation) {
        VQE_LOG(6, "DeviceInfoCap::setDeviceRotation without values");
        return;
    }
    m_samplesCarryTimestamps.store(timed);
    device_orientation_st record{};
    record.quaternion[0] = rotation[3];
    record.quaternion[1] = rotation[0];
    record.quaternion[2] = rotation[1];
    record.quaternion[3] = rotation[2];
    record.isFront = !isForward();
    record.timestamp = timestamp;
    addMotionDataToQueue(record);
}

void DeviceInfoCap::setDeviceRotation(const float* rotation) { queueRotation(rotation, 0.0, false); }

void DeviceInfoCap::setDeviceRotation(const float* rotation, double timestamp) {
    queueRotation(rotation, timestamp, true);
}

size_t DeviceInfoCap::motionQueueSize() {
    std::lock_guard<std::mutex> lock(m_motionMutex);
    return m_motionQueue.size();
}

void DeviceInfoCap::setDeviceRotationAvailable(bool available) {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_rotationAvailable = available;
}

bool DeviceInfoCap::isRotationDataAvailable() {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_rotationAvailable;
}

// ---------------------------------------------------------------- camera

void DeviceInfoCap::setCameraDevicePostion(int32_t position) {
    std::lock_guard<std::mutex> lock(m_cameraMutex);
    if (position == m_cameraPosition) {
        m_cameraPositionChanged = false;
        return;
    }
    m_cameraPosition = position;
    m_cameraPositionChanged = true;
}

int32_t DeviceInfoCap::getCameraDevicePosition() {
    std::lock_guard<std::mutex> lock(m_cameraMutex);
    return m_cameraPosition;
}

bool DeviceInfoCap::isCameraPositionChanged() {
    std::lock_guard<std::mutex> lock(m_cameraMutex);
    return m_cameraPositionChanged;
}

bool DeviceInfoCap::isForward() {
    std::lock_guard<std::mutex> lock(m_cameraMutex);
    return m_cameraPosition != 0;
}

// ---------------------------------------------------------------- AR state and device

void DeviceInfoCap::setCameraPose(const float* pose) {
    if (!pose) {
        VQE_LOG(6, "DeviceInfoCap::setCameraPose without a matrix");
        return;
    }
    std::lock_guard<std::mutex> lock(m_stateMutex);
    std::memcpy(m_cameraPose, pose, sizeof(m_cameraPose));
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

void DeviceInfoCap::loadDefaultOrtaWithIsFront(bool isFront, device_orientation_st& record) {
    std::memset(record.quaternion, 0, sizeof(record.quaternion));
    record.isFront = isFront;
}

device_orientation_st DeviceInfoCap::getDeviceRotation(double timestamp) {
    device_orientation_st result{};
    const bool isFront = !isForward();
    if (isEnableBuildInSensor()) {
        // The agent owns the sensors: its sample nearest the frame time.
        DeviceRotationSample sample;
        loadDefaultOrtaWithIsFront(isFront, result);
        result.timestamp = timestamp;
        if (m_agent->getSensorData(timestamp, sample)) {
            result.quaternion[0] = static_cast<float>(sample.w);
            result.quaternion[1] = static_cast<float>(sample.x);
            result.quaternion[2] = static_cast<float>(sample.y);
            result.quaternion[3] = static_cast<float>(sample.z);
            result.timestamp = sample.timestamp;
        }
        return result;
    }
    loadDefaultOrtaWithIsFront(isFront, result);
    result.timestamp = timestamp;
    std::lock_guard<std::mutex> lock(m_motionMutex);
    if (m_motionQueue.empty()) return result;
    if (!m_samplesCarryTimestamps.load()) {
        std::memcpy(result.quaternion, m_motionQueue.front().quaternion, sizeof(result.quaternion));
        return result;
    }
    // Nearest record in double precision: at ordinary clock values (seconds
    // since boot, since the epoch) a float cannot tell 0.5 s apart.  Walking
    // newest first with a strict comparison lets the newer record win a tie.
    size_t best = 0;
    double bestDistance = std::fabs(m_motionQueue[0].timestamp - timestamp);
    for (size_t i = 1; i < m_motionQueue.size(); ++i) {
        const double distance = std::fabs(m_motionQueue[i].timestamp - timestamp);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    if (bestDistance > kMaxSampleDistance) {
        m_motionQueue.clear();
        return result;
    }
    std::memcpy(result.quaternion, m_motionQueue[best].quaternion, sizeof(result.quaternion));
    return result;
}

int DeviceInfoCap::processDeviceMotion(VRC::CBundle& bundle, double timestamp) {
    const device_orientation_st r = getDeviceRotation(timestamp);
    bool available = false;
    std::vector<float> pose;
    int32_t tracking = 0, featurePoints = 0;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        available = m_rotationAvailable;
        pose.assign(m_cameraPose, m_cameraPose + 16);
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
