#include "effect/sensor/SensorRequirementProcessor.h"

#include <gtest/gtest.h>

namespace {

using VQE::SensorRequirement;
using VQE::SensorRequirementProcessor;

const SensorRequirement& gyro() { return VQE::GyroSensor::sensorType(); }

TEST(SensorRequirementProcessor, HighestRateWinsAndFallsBackOnRemoval) {
    SensorRequirementProcessor p;
    p.appendRequirement(gyro(), 1);
    p.setRefreshRate(gyro(), 10, 1);
    p.appendRequirement(gyro(), 2);
    p.setRefreshRate(gyro(), 100, 2);
    double rate = 1.0;
    EXPECT_TRUE(p.getSuitableRate(gyro(), rate));
    EXPECT_EQ(rate, 100);
    p.removeRequirement(gyro(), 2);
    EXPECT_FALSE(p.isContainContext(2)) << "no kinds left: the entry and its rate go";
    EXPECT_TRUE(p.getSuitableRate(gyro(), rate));
    EXPECT_EQ(rate, 10);
    p.removeRateConfig(gyro(), 1);
    rate = 1.0;
    EXPECT_FALSE(p.getSuitableRate(gyro(), rate));
    EXPECT_EQ(rate, 1.0) << "left untouched when nobody asked";
}

TEST(SensorRequirementProcessor, RemovingForcedAgentsOnlyKindClearsForce) {
    SensorRequirementProcessor p;
    p.forceEnableForAgent(7);
    p.appendRequirement(VQE::RotationSensor::sensorType(), 7);
    EXPECT_TRUE(p.hasForceOpenAgent());
    p.removeRequirement(VQE::GravitySensor::sensorType(), 7);
    EXPECT_TRUE(p.hasForceOpenAgent()) << "a kind it never had leaves it alone";
    p.removeRequirement(VQE::RotationSensor::sensorType(), 7);
    EXPECT_FALSE(p.hasForceOpenAgent());
    EXPECT_FALSE(p.isContainContext(7));
}

TEST(SensorRequirementProcessor, CurrentRequirementsAreTheUnion) {
    SensorRequirementProcessor p;
    EXPECT_TRUE(p.getCurrentRequirements() == VQE::SensorTypeEmpty);
    EXPECT_EQ(p.getCurrentRequirements().typeCode(), -1);
    p.appendRequirement(gyro(), 1);
    p.appendRequirement(VQE::GravitySensor::sensorType(), 2);
    EXPECT_EQ(p.getCurrentRequirements().toString(), "0000001001");
    EXPECT_EQ(p.getCurrentRequirements().typeCode(), -1);
    p.resetRequirement(VQE::AccelerationSensor::sensorType(), 1);
    EXPECT_EQ(p.getCurrentRequirements().toString(), "0000001010");
    EXPECT_EQ(p.getRequirements(1).typeCode(), 1);
    p.removeOperationContext(2);
    EXPECT_EQ(p.getCurrentRequirements().toString(), "0000000010");
    p.removeAllAgents();
    EXPECT_FALSE(p.isContainContext(1));
}

TEST(SensorRequirementProcessor, WhichLookupsCreateEntries) {
    SensorRequirementProcessor p;
    double rate = 5;
    EXPECT_FALSE(p.isContainContext(1));
    EXPECT_FALSE(p.getRate(gyro(), 1, rate));
    EXPECT_EQ(rate, static_cast<double>(0.0001f));
    p.removeRateConfig(gyro(), 1);
    EXPECT_FALSE(p.isContainContext(1)) << "lookups leave the processor unchanged";

    p.appendRequirement(SensorRequirement(), 1);
    p.setRefreshRate(gyro(), 30, 2);
    p.getRequirements(3);
    p.forceEnableForAgent(4);
    for (uint64_t agent : {1u, 2u, 3u, 4u}) EXPECT_TRUE(p.isContainContext(agent)) << agent;
    EXPECT_TRUE(p.getRate(gyro(), 2, rate));
    EXPECT_EQ(rate, 30);
    EXPECT_FALSE(p.getRate(VQE::GravitySensor::sensorType(), 2, rate));
}

}  // namespace
