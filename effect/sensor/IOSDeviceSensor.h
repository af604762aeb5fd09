#pragma once
// The motion back end: one object serving all four kinds over the
// platform's motion manager.  Every delivered motion record becomes four
// samples (attitude, acceleration, gravity, gyroscope) handed to the service;
// all kinds share one update interval, set by the fastest rate asked.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "effect/sensor/AllCapbilityDeviceSensor.h"
#include "effect/sensor/SensorRequirementProcessor.h"

namespace platform {
class MotionManager;
struct MotionRecord;
}  // namespace platform

namespace VQE {

class IOSDeviceSensor : public AllCapbilityDeviceSensor {
public:
    // The rate a disabled kind keeps, so that it no longer counts in the interval.
    static constexpr double kDisabledRate = 0.001;

    IOSDeviceSensor();
    ~IOSDeviceSensor() override;

    void init() override;
    void enable(const SensorRequirement& requirement) override;
    void disable(const SensorRequirement& requirement) override;
    bool isAvailable(const SensorRequirement& requirement) override;
    void shutdown() override;
    bool isRunning() override { return m_running.load(); }
    void setRefreshRate(const SensorRequirement& requirement, double rate) override;

    // Seconds between deliveries, as last set on the motion manager.
    double updateInterval();
    std::map<int, double> rateMap();

    static RotationData extractRotationData(const platform::MotionRecord& record);
    static AccelerationData extractAccelerationData(const platform::MotionRecord& record);
    static GravityData extractGravityData(const platform::MotionRecord& record);
    static GyroData extractGyroData(const platform::MotionRecord& record);
    // 1 portrait, 2 upside down, 3 landscape left, 4 landscape right.
    static int calculateOrientation(const platform::MotionRecord& record);

private:
    void deliver(const platform::MotionRecord* record, const std::string& error);

    std::unique_ptr<platform::MotionManager> m_manager;
    std::atomic<bool> m_running{false};
    std::mutex m_rateMutex;
    std::map<int, double> m_rates;
    SensorRequirementProcessor m_enabled;
};

}  // namespace VQE
