#include "effect/sensor/SensorTypes.h"

namespace VQE {

const SensorRequirement SensorTypeEmpty;

const char* const GyroData::name = "GyroData";
const char* const AccelerationData::name = "AccelerationData";
const char* const RotationData::name = "RotationData";
const char* const GravityData::name = "GravityData";
const char* const GyroSensor::name = "GyroSensor";
const char* const AccelerationSensor::name = "AccelerationSensor";
const char* const RotationSensor::name = "RotationSensor";
const char* const GravitySensor::name = "GravitySensor";

SensorRequirement::SensorRequirement(int kind) : m_typeCode(kind) { set(kind); }

void SensorRequirement::set(int kind) {
    if (kind >= 0 && kind < kKindCount) m_kinds.set(static_cast<size_t>(kind));
}

SensorRequirement& SensorRequirement::operator|=(const SensorRequirement& other) {
    m_kinds |= other.m_kinds;
    return *this;
}

}  // namespace VQE
