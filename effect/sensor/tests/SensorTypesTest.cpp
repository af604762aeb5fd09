#include "effect/sensor/SensorTypes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using VQE::SensorRequirement;

TEST(SensorRequirement, PrintsBitsHighestFirst) {
    EXPECT_EQ(VQE::GravitySensor::sensorType().toString(), "0000001000");
    EXPECT_EQ(SensorRequirement().toString(), "0000000000");
    EXPECT_EQ(VQE::SensorTypeEmpty.typeCode(), -1);
    SensorRequirement r(0);
    r.set(9);
    EXPECT_EQ(r.toString(), "1000000001");
}

TEST(SensorRequirement, EqualityIgnoresTypeCode) {
    SensorRequirement a(2);
    SensorRequirement b;
    b.set(2);
    EXPECT_EQ(a.typeCode(), 2);
    EXPECT_EQ(b.typeCode(), -1);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == SensorRequirement(3));
}

TEST(SensorRequirement, OrWithEmptyChangesNothing) {
    SensorRequirement a(1);
    a |= VQE::SensorTypeEmpty;
    EXPECT_EQ(a.toString(), "0000000010");
    EXPECT_EQ(a.typeCode(), 1);
    a |= SensorRequirement(3);
    EXPECT_EQ(a.toString(), "0000001010");
    EXPECT_EQ(a.typeCode(), 1) << "or-assign keeps the type code";
    a.remove(SensorRequirement(1));
    EXPECT_EQ(a.toString(), "0000001000");
}

TEST(SensorRecords, NamesOfKindsAndInterfaces) {
    const VQE::GyroData gyro;
    const VQE::AccelerationData acc;
    const VQE::RotationData rot;
    const VQE::GravityData grav;
    const VQE::SensorData* all[] = {&gyro, &acc, &rot, &grav};
    const char* expected[] = {"GyroData", "AccelerationData", "RotationData", "GravityData"};
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(all[i]->dynamicName(), expected[i]);
    EXPECT_EQ(rot.dynamicName(), VQE::RotationData::name) << "the same pointer, which the service's tables key by";
    EXPECT_STREQ(VQE::GyroSensor::name, "GyroSensor");
    EXPECT_STREQ(VQE::AccelerationSensor::name, "AccelerationSensor");
    EXPECT_STREQ(VQE::RotationSensor::name, "RotationSensor");
    EXPECT_STREQ(VQE::GravitySensor::name, "GravitySensor");
    EXPECT_EQ(VQE::AccelerationSensor::sensorType().typeCode(), 1);
    EXPECT_EQ(VQE::RotationSensor::sensorType().typeCode(), 2);
}

TEST(SensorRecords, CopiedAttitudeKeepsValuesAndTimeButNoPlatformObject) {
    VQE::RotationData original;
    for (int i = 0; i < 4; ++i) original.quaternion[i] = 0.1 * (i + 1);
    for (int i = 0; i < 9; ++i) original.matrix[i] = i + 1.5;
    original.orientation = 3;
    original.timestamp = 12.25;
    auto platform = std::make_shared<int>(7);
    original.platformObject = platform;

    VQE::RotationData copy(original);
    VQE::RotationData assigned;
    assigned = original;
    for (const VQE::RotationData* c : {&copy, &assigned}) {
        EXPECT_EQ(std::memcmp(c->quaternion, original.quaternion, sizeof original.quaternion), 0);
        EXPECT_EQ(std::memcmp(c->matrix, original.matrix, sizeof original.matrix), 0);
        EXPECT_EQ(c->orientation, 3);
        EXPECT_EQ(c->timestamp, 12.25);
        EXPECT_EQ(c->platformObject, nullptr);
    }
    EXPECT_EQ(platform.use_count(), 2) << "only the original holds the platform object";
    const VQE::RotationData fresh;
    EXPECT_EQ(fresh.orientation, 0);
    EXPECT_EQ(fresh.quaternion[3], 0.0);
}

}  // namespace
