#pragma once
// A back end for the sensor service that records what the service asks of it,
// and a scope that gives a test a fresh service with that back end
// registered for the device's motion hardware.

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "effect/base/EffectABConfig.h"
#include "effect/sensor/AllCapbilityDeviceSensor.h"
#include "effect/sensor/DeviceSensorService.h"

namespace VQE {
namespace testing_support {

class RecordingSensor : public AllCapbilityDeviceSensor {
public:
    struct Log {
        std::mutex mutex;
        std::vector<std::string> calls;  // "init", "enable 2", "rate 2 100.000000", "disable 2", "shutdown"
        int created = 0;
        bool available = true;
        void add(const std::string& call) {
            std::lock_guard<std::mutex> lock(mutex);
            calls.push_back(call);
        }
        std::vector<std::string> take() {
            std::lock_guard<std::mutex> lock(mutex);
            return std::exchange(calls, {});
        }
    };
    explicit RecordingSensor(Log* log) : m_log(log) { ++log->created; }

    void init() override { m_log->add("init"); }
    void enable(const SensorRequirement& r) override { m_log->add("enable " + std::to_string(r.typeCode())); }
    void disable(const SensorRequirement& r) override { m_log->add("disable " + std::to_string(r.typeCode())); }
    bool isAvailable(const SensorRequirement&) override { return m_log->available; }
    void shutdown() override { m_log->add("shutdown"); }
    bool isRunning() override { return false; }
    void setRefreshRate(const SensorRequirement& r, double rate) override {
        m_log->add("rate " + std::to_string(r.typeCode()) + " " + std::to_string(rate));
    }

private:
    Log* m_log;
};

// A fresh service (and A/B table) with a recording back end for type 0; the
// A/B switch "enable_build_in_sensor_service" set as asked.  Undone on exit.
class RecordingSensorScope {
public:
    explicit RecordingSensorScope(bool buildInSwitch) {
        EffectABConfig::resetForTesting();
        if (buildInSwitch) {
            const bool on = true;
            EffectABConfig::configABValue("enable_build_in_sensor_service", &on, EffectABConfig::AB_BOOL);
        }
        service().resetForTesting();
        service().registerDeviceSensorForType(kDeviceTypeMotion, [this] { return new RecordingSensor(&log); });
    }
    ~RecordingSensorScope() {
        service().resetForTesting();
        EffectABConfig::resetForTesting();
    }
    static DeviceSensorService& service() { return *DeviceSensorService::instance(); }

    RecordingSensor::Log log;
};

}  // namespace testing_support
}  // namespace VQE
