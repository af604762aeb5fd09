#include "effect/Mosa/Cap/DeviceSensorService.h"

#include <atomic>

namespace VQE {

namespace {

// No motion sensors of its own: sensors stay off and there are no samples.
class BuiltinAgent : public DeviceSensorAgent {
public:
    int enableSensorsWithRequirement(const SensorRequirement&) override { return 0; }
    int disableSensorsWithRequirement(const SensorRequirement&) override { return 0; }
    bool isEnableBuildInSensor() override { return false; }
    bool getSensorData(double, DeviceRotationSample&) override { return false; }
    void shutdown() override {}
};

std::atomic<DeviceSensorService*> g_installed{nullptr};

}  // namespace

DeviceSensorService* DeviceSensorService::instance() {
    static DeviceSensorService builtin;
    DeviceSensorService* installed = g_installed.load();
    return installed ? installed : &builtin;
}

void DeviceSensorService::install(DeviceSensorService* service) { g_installed.store(service); }

std::unique_ptr<DeviceSensorAgent> DeviceSensorService::requestAgent(bool) {
    return std::unique_ptr<DeviceSensorAgent>(new BuiltinAgent());
}

}  // namespace VQE
