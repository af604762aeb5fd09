#include "effect/sensor/IOSDeviceSensor.h"

#include <cmath>

#include "effect/sensor/DeviceSensorService.h"
#include "foundation/log/VQELog.h"
#include "platform/motion/MotionManager.h"

namespace VQE {

IOSDeviceSensor::IOSDeviceSensor() = default;

IOSDeviceSensor::~IOSDeviceSensor() { shutdown(); }

void IOSDeviceSensor::init() {
    if (!m_manager) m_manager.reset(new platform::MotionManager());
}

void IOSDeviceSensor::enable(const SensorRequirement& requirement) {
    init();
    m_enabled.appendRequirement(requirement, 0);
    if (m_running.exchange(true)) return;
    // The delivery keeps the service and this back end alive while updates
    // run: a delivery may still finish after updates are stopped.
    VRC::SharePtr<DeviceSensorService> service(this->service());
    VRC::SharePtr<IOSDeviceSensor> self(this);
    m_manager->startDeviceMotionUpdates(
        [self, service](const platform::MotionRecord* record, const std::string& error) {
            self->deliver(record, error);
        });
}

void IOSDeviceSensor::disable(const SensorRequirement& requirement) {
    m_enabled.removeRequirement(requirement, 0);
    if (m_enabled.getCurrentRequirements() == SensorTypeEmpty) {
        m_running.store(false);
        if (m_manager) m_manager->stopDeviceMotionUpdates();
        return;
    }
    setRefreshRate(requirement, kDisabledRate);
}

bool IOSDeviceSensor::isAvailable(const SensorRequirement& requirement) {
    init();
    if (requirement == GyroSensor::sensorType()) return m_manager->isGyroAvailable();
    if (requirement == AccelerationSensor::sensorType()) return m_manager->isAccelerometerAvailable();
    if (requirement == RotationSensor::sensorType() || requirement == GravitySensor::sensorType())
        return m_manager->isDeviceMotionAvailable();
    return false;
}

void IOSDeviceSensor::shutdown() {
    m_running.store(false);
    if (m_manager) m_manager->stopDeviceMotionUpdates();
}

void IOSDeviceSensor::setRefreshRate(const SensorRequirement& requirement, double rate) {
    const int kind = requirement.typeCode();
    VQE_LOG(8, "IOSDeviceSensor setRefreshRate : type:%d  rate:%f", kind, rate);
    double largest = 0.0;
    {
        std::lock_guard<std::mutex> lock(m_rateMutex);
        m_rates[kind] = rate;
        for (const auto& entry : m_rates) {
            VQE_LOG(8, "IOSDeviceSensor rate map : type:%d  rate:%f", entry.first, entry.second);
            largest = std::max(largest, entry.second);
        }
    }
    VQE_LOG(8, "Sensor ios setRefreshRate  %f", largest);
    // No positive rate: the interval stays as it is rather than 1/0.
    if (largest <= 0.0) return;
    init();
    m_manager->setDeviceMotionUpdateInterval(1.0 / largest);
}

double IOSDeviceSensor::updateInterval() {
    init();
    return m_manager->deviceMotionUpdateInterval();
}

std::map<int, double> IOSDeviceSensor::rateMap() {
    std::lock_guard<std::mutex> lock(m_rateMutex);
    return m_rates;
}

void IOSDeviceSensor::deliver(const platform::MotionRecord* record, const std::string& error) {
    if (!record || !error.empty()) return;
    DeviceSensorService* service = this->service();
    if (!service) return;
    const double time = record->timestamp;
    service->injectData(extractRotationData(*record), time);
    service->injectData(extractAccelerationData(*record), time);
    service->injectData(extractGravityData(*record), time);
    service->injectData(extractGyroData(*record), time);
}

// ---------------------------------------------------------------- extraction

RotationData IOSDeviceSensor::extractRotationData(const platform::MotionRecord& record) {
    RotationData r;
    r.timestamp = record.timestamp;
    if (record.hasAttitude) {
        for (int i = 0; i < 4; ++i) r.quaternion[i] = record.quaternion[i];
        // Row by row in the record, column by column in the sample.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) r.matrix[col * 3 + row] = record.rotationMatrix[row * 3 + col];
    }
    r.platformObject = std::make_shared<platform::MotionRecord>(record);
    const int orientation = calculateOrientation(record);
    r.orientation = orientation >= 1 && orientation <= 4 ? orientation : 0;
    return r;
}

namespace {
template <class Sample>
Sample vectorSample(double time, double x, double y, double z) {
    Sample s;
    s.timestamp = time;
    s.x = x;
    s.y = y;
    s.z = z;
    return s;
}
}  // namespace

AccelerationData IOSDeviceSensor::extractAccelerationData(const platform::MotionRecord& record) {
    const double* user = record.userAcceleration;
    const double* g = record.gravity;
    return vectorSample<AccelerationData>(record.timestamp, user[0] + g[0], user[1] + g[1], user[2] + g[2]);
}

GravityData IOSDeviceSensor::extractGravityData(const platform::MotionRecord& record) {
    const double* g = record.gravity;
    return vectorSample<GravityData>(record.timestamp, g[0], g[1], g[2]);
}

GyroData IOSDeviceSensor::extractGyroData(const platform::MotionRecord& record) {
    const double* rate = record.rotationRate;
    return vectorSample<GyroData>(record.timestamp, rate[0], rate[1], rate[2]);
}

int IOSDeviceSensor::calculateOrientation(const platform::MotionRecord& record) {
    const double gx = record.gravity[0], gy = record.gravity[1], gz = record.gravity[2];
    if (std::fabs(gz) > 0.99) {
        // Flat: the heading decides.  Single precision against double bounds, as the platform reports it.
        const double yaw = static_cast<float>(record.yaw);
        const double quarter = 0.7853981633974483, threeQuarters = 2.356194490192345, pi = 3.141592653589793;
        if (yaw >= -quarter && yaw < quarter) return 1;
        if (yaw >= quarter && yaw < threeQuarters) return 3;
        if ((yaw >= threeQuarters && yaw < pi) || (yaw >= -pi && yaw < -threeQuarters)) return 2;
        if (yaw >= -threeQuarters && yaw < -quarter) return 4;
        return 1;
    }
    if (std::fabs(gy) >= std::fabs(gx)) return gy >= 0 ? 2 : 1;
    return gx >= 0 ? 4 : 3;
}

}  // namespace VQE
