#pragma once
// The process-wide device-sensor service as one instance's device capability
// sees it: an agent per instance that switches motion sensors on and off by
// requirement and answers the rotation sample nearest a time.
//
// Design rules:
// - The platform's sensor service installs itself with install(); until one
//   is installed instance() answers a built-in service whose agents report
//   the built-in sensors off and have no samples (this build reads no motion
//   sensors of its own).
// - An agent is owned by the capability that requested it; shutdown() is
//   called once before it is deleted.
// - Agents may be asked from any thread; an implementation locks what it shares.

#include <cstdint>
#include <memory>

namespace VQE {

class SensorRequirement;

// One rotation sample of the device: quaternion (x, y, z, w) and its time in seconds.
struct DeviceRotationSample {
    double x = 0.0, y = 0.0, z = 0.0, w = 0.0;
    double timestamp = 0.0;
};

class DeviceSensorAgent {
public:
    virtual ~DeviceSensorAgent() = default;
    // 0 or a negative code.
    virtual int enableSensorsWithRequirement(const SensorRequirement& requirement) = 0;
    virtual int disableSensorsWithRequirement(const SensorRequirement& requirement) = 0;
    // Whether the built-in sensor service is switched on by configuration.
    virtual bool isEnableBuildInSensor() = 0;
    // The rotation sample nearest the time; false when there is none.
    virtual bool getSensorData(double timestamp, DeviceRotationSample& out) = 0;
    virtual void shutdown() = 0;
};

class DeviceSensorService {
public:
    virtual ~DeviceSensorService() = default;
    // The installed service, or the built-in one.
    static DeviceSensorService* instance();
    // Installs the platform's service (null: back to the built-in one).  The
    // service must outlive every capability made while it was installed.
    static void install(DeviceSensorService* service);
    // A new agent for one instance; `forced` asks for one even when the
    // service is switched off by configuration.
    virtual std::unique_ptr<DeviceSensorAgent> requestAgent(bool forced);
};

}  // namespace VQE
