#pragma once
// Motion sensor kinds, the requirement set that names them and the sample
// records that carry one reading each.
//
// Kinds: 0 gyroscope, 1 acceleration, 2 attitude (rotation), 3 gravity.  The
// service keys its tables by the static `name` strings below and compares
// them by pointer, so always pass the constants, never a copy of the text.

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>

#include "render_core/core/Referenced.h"

namespace VQE {

class DeviceSensorService;

// A set of sensor kinds (bits 0 to 9) and the kind it was built from.
class SensorRequirement {
public:
    static constexpr int kKindCount = 10;
    // Empty: no bits, type code -1.
    SensorRequirement() = default;
    // Holds only that kind's bit (none for a kind outside 0..9) and the kind as type code.
    explicit SensorRequirement(int kind);

    void set(int kind);
    // Adds every bit of `other`; the type code stays.
    SensorRequirement& operator|=(const SensorRequirement& other);
    // Clears every bit set in `other`; the type code stays.
    void remove(const SensorRequirement& other) { m_kinds &= ~other.m_kinds; }
    // Bits only; the type code takes no part.
    bool operator==(const SensorRequirement& other) const { return m_kinds == other.m_kinds; }
    bool operator!=(const SensorRequirement& other) const { return !(*this == other); }
    // Every kind set in `other` is set here too.
    bool isContain(const SensorRequirement& other) const { return (other.m_kinds & ~m_kinds).none(); }
    // The ten bits, highest position first.
    std::string toString() const { return m_kinds.to_string(); }

    const std::bitset<kKindCount>& kinds() const { return m_kinds; }
    int32_t typeCode() const { return m_typeCode; }

private:
    std::bitset<kKindCount> m_kinds;
    int32_t m_typeCode = -1;
};

// The process's empty requirement.
extern const SensorRequirement SensorTypeEmpty;

// One reading.  Copies carry the time and the kind's values but never the
// platform object the reading was taken from: that stays with the original.
class SensorData {
public:
    SensorData() = default;
    SensorData(const SensorData& other) : timestamp(other.timestamp) {}
    SensorData& operator=(const SensorData& other) {
        timestamp = other.timestamp;
        return *this;
    }
    virtual ~SensorData() = default;
    virtual const char* dynamicName() const = 0;

    // Seconds on the platform's motion clock.
    double timestamp = 0.0;
    // The platform record this reading came from (attitude samples of the motion back end only).
    std::shared_ptr<const void> platformObject;
};

class VectorSensorData : public SensorData {
public:
    double x = 0.0, y = 0.0, z = 0.0;
};

// Rotation rate in radians per second about the device's axes.
class GyroData : public VectorSensorData {
public:
    static const char* const name;
    const char* dynamicName() const override { return name; }
};

// Total acceleration (user acceleration plus gravity) in units of standard gravity.
class AccelerationData : public VectorSensorData {
public:
    static const char* const name;
    const char* dynamicName() const override { return name; }
};

// The gravity vector in units of standard gravity.
class GravityData : public VectorSensorData {
public:
    static const char* const name;
    const char* dynamicName() const override { return name; }
};

// The device attitude.
class RotationData : public SensorData {
public:
    static const char* const name;
    const char* dynamicName() const override { return name; }

    // x, y, z, w.
    double quaternion[4] = {0, 0, 0, 0};
    // Column by column: m11, m21, m31, m12, m22, m32, m13, m23, m33.
    double matrix[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    // 1 to 4 as the motion back end computes it; 0 unknown.
    int32_t orientation = 0;
};

// A back end of the sensor service.  The requirement passed always names
// exactly one kind; rates are samples per second.
class Sensor : public virtual VRC::Referenced {
public:
    virtual void init() = 0;
    virtual void enable(const SensorRequirement& requirement) = 0;
    virtual void disable(const SensorRequirement& requirement) = 0;
    virtual bool isAvailable(const SensorRequirement& requirement) = 0;
    virtual void shutdown() = 0;
    // Leaves the service's added-sensor list when it still knows its service.
    ~Sensor() override;
    virtual bool isRunning() = 0;
    // Called before each read of a kind's samples.
    virtual void beforeGetData() {}
    virtual void setRefreshRate(const SensorRequirement& requirement, double rate) = 0;

    // Set by the service before it calls init; cleared when the service goes.
    DeviceSensorService* service() const { return m_service; }
    void setService(DeviceSensorService* service) { m_service = service; }

private:
    DeviceSensorService* m_service = nullptr;
};

// Binds a sample record to its kind number.  Every binder shares the one
// Sensor part of the object that serves several kinds.
template <class Sample, int Kind>
class SensorBinder : public virtual Sensor {
public:
    using SampleType = Sample;
    static constexpr int kKind = Kind;
    virtual ~SensorBinder() = default;
    // The kind's canonical requirement, built once on first use.
    static const SensorRequirement& sensorType() {
        static const SensorRequirement requirement(Kind);
        return requirement;
    }
};

class GyroSensor : public SensorBinder<GyroData, 0> {
public:
    static const char* const name;
    virtual const char* dynamicName() const { return name; }
};
class AccelerationSensor : public SensorBinder<AccelerationData, 1> {
public:
    static const char* const name;
    virtual const char* dynamicName() const { return name; }
};
class RotationSensor : public SensorBinder<RotationData, 2> {
public:
    static const char* const name;
    virtual const char* dynamicName() const { return name; }
};
class GravitySensor : public SensorBinder<GravityData, 3> {
public:
    static const char* const name;
    virtual const char* dynamicName() const { return name; }
};

}  // namespace VQE
