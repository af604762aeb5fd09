#include "effect/Mosa/Cap/DeviceMotionService.h"

#include <cmath>
#include <cstring>

namespace VQE {

void DeviceMotionService::setCameraPosition(int32_t position) {
    std::lock_guard<std::mutex> lock(m_cameraMutex);
    m_cameraChanged = position != m_cameraPosition;
    m_cameraPosition = position;
}

int32_t DeviceMotionService::getCameraPosition() {
    std::lock_guard<std::mutex> lock(m_cameraMutex);
    return m_cameraPosition;
}

bool DeviceMotionService::isCameraPositionChanged() {
    std::lock_guard<std::mutex> lock(m_cameraMutex);
    return m_cameraChanged;
}

bool DeviceMotionService::isForward() {
    std::lock_guard<std::mutex> lock(m_cameraMutex);
    return m_cameraPosition != 0;
}

void DeviceMotionService::store(const float* quaternion, double time, bool timed) {
    m_timed.store(timed);
    device_orientation_st record{};
    std::memcpy(record.quaternion, quaternion, sizeof(record.quaternion));
    record.isFront = !isForward();
    record.timestamp = time;
    addMotionDataToQueue(record);
}

void DeviceMotionService::setDeviceRotation(const float* quaternion) { store(quaternion, 0.0, false); }

void DeviceMotionService::setDeviceRotation(const float* quaternion, double time) { store(quaternion, time, true); }

void DeviceMotionService::addMotionDataToQueue(const device_orientation_st& record) {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    if (m_rotations.size() >= kMaxRotations) m_rotations.pop_back();
    m_rotations.insert(m_rotations.begin(), record);
}

size_t DeviceMotionService::rotationCount() {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return m_rotations.size();
}

void DeviceMotionService::loadDefaultOrtaWithIsFront(bool isFront, device_orientation_st& record) {
    std::memset(record.quaternion, 0, sizeof(record.quaternion));
    record.isFront = isFront;
}

device_orientation_st DeviceMotionService::getDeviceRotation(double time) {
    device_orientation_st result{};
    loadDefaultOrtaWithIsFront(!isForward(), result);
    result.timestamp = time;
    std::unique_lock<std::mutex> lock(m_queueMutex);
    if (m_rotations.empty()) return result;
    if (!m_timed.load()) {
        std::memcpy(result.quaternion, m_rotations.front().quaternion, sizeof(result.quaternion));
        return result;
    }
    // Newest first with a strict comparison: the newer record wins a tie.
    size_t best = 0;
    double bestDistance = std::fabs(m_rotations[0].timestamp - time);
    for (size_t i = 1; i < m_rotations.size(); ++i) {
        const double distance = std::fabs(m_rotations[i].timestamp - time);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    if (bestDistance > kMaxSampleDistance) {
        m_rotations.clear();
        lock.unlock();
        loadDefaultOrtaWithIsFront(!isForward(), result);
        return result;
    }
    return m_rotations[best];
}

void DeviceMotionService::setCameraPose(const float* pose) {
    if (!pose) return;
    std::lock_guard<std::mutex> lock(m_cameraMutex);
    std::memcpy(m_cameraPose, pose, sizeof(m_cameraPose));
}

std::vector<float> DeviceMotionService::getCameraPose() {
    std::lock_guard<std::mutex> lock(m_cameraMutex);
    return std::vector<float>(m_cameraPose, m_cameraPose + 16);
}

}  // namespace VQE
