#pragma once
// What one engine instance knows about its device: the device rotation (from
// the sensor service's built-in sensors or pushed by the app), the camera
// position, the AR camera pose, tracking status and feature-point count, the
// device name and whether the algorithm graph needs the built-in sensors.
// Each frame the effect manager has it write these facts into the frame
// bundle; a non-zero attitude also goes out on the instance's event bus.
//
// Design rules:
// - Setters may be called from any thread (the app's motion and AR
//   callbacks); reads happen on the frame thread.  The motion service guards
//   the rotations, camera position and pose; the delegate set and the AR
//   state have their own mutexes; the frame works on copies.
// - Nothing fails: missing data answers a zero quaternion.

#include <atomic>
#include <bitset>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "effect/Mosa/Cap/DeviceMotionService.h"
#include "effect/base/DeviceEventRecords.h"
#include "effect/base/DeviceInfoCapInterface.h"
#include "effect/sensor/DeviceSensorService.h"
#include "effect/sensor/SensorTypes.h"

namespace VRC {
class CBundle;
}

namespace VQE {

class SensorDataDelegate;

class DeviceInfoCap : public DeviceInfoCapInterface {
public:
    // The agent comes from DeviceSensorService::instance()->requestAgent(false).
    DeviceInfoCap();
    ~DeviceInfoCap() override;
    DeviceInfoCap(const DeviceInfoCap&) = delete;
    DeviceInfoCap& operator=(const DeviceInfoCap&) = delete;

    // ---- Delegates and the sensor agent
    int addDelegate(SensorDataDelegate* delegate);
    int removeDelegate(SensorDataDelegate* delegate);
    size_t delegateCount();
    int enableSensors(const SensorRequirement& requirement);
    int disableSensors(const SensorRequirement& requirement);
    bool isEnableBuildInSensor() override;
    void setBuildInSensorNeedforZask(bool need) override { m_sensorNeededForGraph.store(need); }
    bool isBuildInSensorNeedforZask() const { return m_sensorNeededForGraph.load(); }

    // ---- Rotation pushed by the app: a[0..2] x, y, z and a[3] w.
    void setDeviceRotation(const float* rotation);
    void setDeviceRotation(const float* rotation, double timestamp);
    void setDeviceRotationAvailable(bool available);
    bool isRotationDataAvailable() override;
    size_t motionQueueSize();

    // ---- Camera
    void setCameraDevicePostion(int32_t position);
    int32_t getCameraDevicePosition();
    bool isCameraPositionChanged();
    // The back camera is in use.
    bool isForward();

    // ---- AR state and device
    void setCameraPose(const float* pose);
    void setTrackingStatus(int32_t status);
    void setRawFeaturePointsCount(int32_t count);
    void setDeviceName(const std::string& name);
    std::string getDeviceName();

    // The attitude for the frame time: the agent's sample nearest it while the
    // built-in sensors are on, otherwise the motion service's answer.
    device_orientation_st getDeviceRotation(double timestamp);
    // Writes the device facts into the frame bundle and sends a non-zero
    // attitude on the current context's event bus.  Returns 1.
    int processDeviceMotion(VRC::CBundle& bundle, double timestamp);

private:
    void queueRotation(const float* rotation, double timestamp, bool timed);

    std::mutex m_delegateMutex;
    std::set<SensorDataDelegate*> m_delegates;
    std::unique_ptr<DeviceSensorAgent> m_agent;
    // The rotations the app pushes, the camera position and the camera pose.
    DeviceMotionService m_motion;
    // Written by app threads, read by the frame: under m_stateMutex.
    std::mutex m_stateMutex;
    bool m_rotationAvailable = false;
    int32_t m_trackingStatus = 0;
    int32_t m_rawFeaturePointsCount = 0;
    std::string m_deviceName;
    std::atomic<bool> m_sensorNeededForGraph{false};
    // The built-in rotation kind was switched on for the frames.
    std::atomic<bool> m_builtInRotationOn{false};
    // A built-in rotation sample reached a frame (logged once).
    std::atomic<bool> m_builtInRotationSeen{false};
};

}  // namespace VQE
