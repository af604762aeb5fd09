// The sensor service with a recording back end: start-up and the A/B gate,
// kinds switched on and off, rate arbitration, samples to callbacks and the
// queue, agent removal and the camera-rotation filter.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "effect/sensor/tests/RecordingSensor.h"

namespace {

using VQE::DeviceSensorAgent;
using VQE::RotationData;
using VQE::testing_support::RecordingSensor;
using VQE::testing_support::RecordingSensorScope;
using Calls = std::vector<std::string>;

RotationData attitude(double w, double time) {
    RotationData r;
    r.quaternion[3] = w;
    r.timestamp = time;
    return r;
}

TEST(SensorInterfaces, OneObjectServesTheFourKindsInOrderThroughOneSensorPart) {
    RecordingSensor::Log log;
    VRC::SharePtr<RecordingSensor> sensor(new RecordingSensor(&log));
    EXPECT_EQ(sensor->interfaceNames(),
              (Calls{"GyroSensor", "AccelerationSensor", "RotationSensor", "GravitySensor"}));
    auto* gyro = static_cast<VQE::GyroSensor*>(sensor->queryInterface("GyroSensor"));
    auto* rotation = static_cast<VQE::RotationSensor*>(sensor->queryInterface("RotationSensor"));
    ASSERT_NE(gyro, nullptr);
    ASSERT_NE(rotation, nullptr);
    EXPECT_STREQ(gyro->dynamicName(), "GyroSensor");
    EXPECT_EQ(static_cast<VQE::Sensor*>(gyro), static_cast<VQE::Sensor*>(rotation));
    EXPECT_EQ(sensor->queryInterface("CameraSensor"), nullptr);
}

TEST(SensorService, WithTheSwitchOffAndNoForcedAgentNothingStarts) {
    RecordingSensorScope scope(false);
    std::unique_ptr<DeviceSensorAgent> agent = scope.service().requestAgent(false);
    EXPECT_FALSE(agent->isEnableBuildInSensor());
    EXPECT_FALSE(agent->enableSensors<RotationData>());
    EXPECT_FALSE(agent->setRefreshRate<RotationData>(30.0));
    EXPECT_FALSE(agent->isAvailable<RotationData>());
    bool ok = true;
    agent->getSensorData<RotationData>(1.0, &ok);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(agent->isInitialised());
    EXPECT_EQ(scope.log.created, 0) << "the service was never started";
    EXPECT_TRUE(scope.log.take().empty());
}

TEST(SensorService, AForcedAgentStartsTheSensorsWithTheSwitchOff) {
    RecordingSensorScope scope(false);
    std::unique_ptr<DeviceSensorAgent> forced = scope.service().requestAgent(true);
    std::unique_ptr<DeviceSensorAgent> plain = scope.service().requestAgent(false);
    EXPECT_GT(plain->number(), forced->number());
    EXPECT_TRUE(plain->isEnableBuildInSensor()) << "a forced agent allows every agent";
    EXPECT_TRUE(forced->enableSensors<RotationData>());
    EXPECT_TRUE(forced->isAvailable<RotationData>());
    EXPECT_EQ(scope.log.created, 1) << "one back end for every kind";
    EXPECT_EQ(scope.log.take(), (Calls{"init", "enable 2"}))
        << "the first enable without a requested rate sets none";
}

TEST(SensorService, TheRateIsTheHighestAskedAndFollowsAnAgentLeaving) {
    RecordingSensorScope scope(true);
    std::unique_ptr<DeviceSensorAgent> a = scope.service().requestAgent(false);
    std::unique_ptr<DeviceSensorAgent> b = scope.service().requestAgent(false);
    ASSERT_TRUE(a->enableSensors<RotationData>());
    a->setRefreshRate<RotationData>(10.0);
    ASSERT_TRUE(b->enableSensors<RotationData>());
    b->setRefreshRate<RotationData>(100.0);
    EXPECT_EQ(scope.log.take(), (Calls{"init", "enable 2", "rate 2 10.000000", "rate 2 100.000000"}));
    EXPECT_TRUE(b->disableSensors<RotationData>());
    EXPECT_EQ(scope.log.take(), (Calls{"rate 2 10.000000"}));
    a->disableSensors<RotationData>();
    EXPECT_EQ(scope.log.take(), (Calls{"disable 2"}));
}

TEST(SensorService, SamplesReachCallbacksAndTheQueueOnlyWhileTheKindIsOn) {
    RecordingSensorScope scope(true);
    std::unique_ptr<DeviceSensorAgent> agent = scope.service().requestAgent(false);
    VQE::DeviceSensorService& service = scope.service();
    std::vector<double> first, second;
    agent->registerNewSensorDataCallback<RotationData>([&](const RotationData& r) { first.push_back(r.timestamp); });
    service.injectData(attitude(1.0, 1.0), 1.0);
    EXPECT_TRUE(first.empty()) << "dropped: the kind is off";

    ASSERT_TRUE(agent->enableSensors<RotationData>());
    agent->registerNewSensorDataCallback<RotationData>([&](const RotationData& r) { second.push_back(r.timestamp); });
    service.injectData(attitude(1.0, 1.0), 1.0);
    service.injectData(attitude(2.0, 1.5), 1.5);
    EXPECT_TRUE(first.empty()) << "the second callback replaced the first";
    EXPECT_EQ(second, (std::vector<double>{1.0, 1.5}));
    bool ok = false;
    EXPECT_EQ(agent->getSensorData<RotationData>(1.4, &ok).quaternion[3], 2.0);
    EXPECT_TRUE(ok);

    agent->disableSensors<RotationData>();
    ASSERT_TRUE(agent->enableSensors<RotationData>());
    agent->getSensorData<RotationData>(1.4, &ok);
    EXPECT_FALSE(ok) << "switching the kind off emptied its queue";
    service.injectData(attitude(3.0, 2.0), 2.0);
    EXPECT_EQ(second, (std::vector<double>{1.0, 1.5})) << "disabling the kind dropped the agent's callback";
}

TEST(SensorService, ACallbackMayCallBackIntoTheService) {
    RecordingSensorScope scope(true);
    std::unique_ptr<DeviceSensorAgent> agent = scope.service().requestAgent(false);
    ASSERT_TRUE(agent->enableSensors<RotationData>());
    int calls = 0;
    bool sawPrevious = false;
    agent->registerNewSensorDataCallback<RotationData>([&](const RotationData&) {
        ++calls;
        bool ok = false;
        agent->getSensorData<RotationData>(0.0, &ok);
        sawPrevious = ok;
        agent->unregisterNewSensorDataCallback<RotationData>();  // destroys this very callback's entry
    });
    scope.service().injectData(attitude(1.0, 1.0), 1.0);
    scope.service().injectData(attitude(1.0, 2.0), 2.0);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(sawPrevious) << "the sample is queued after the callbacks";
    bool ok = false;
    agent->getSensorData<RotationData>(2.0, &ok);
    EXPECT_TRUE(ok);
}

TEST(SensorService, OneAgentLeavingLeavesTheOtherReceiving) {
    RecordingSensorScope scope(true);
    std::unique_ptr<DeviceSensorAgent> a = scope.service().requestAgent(false);
    std::unique_ptr<DeviceSensorAgent> b = scope.service().requestAgent(false);
    int received = 0;
    ASSERT_TRUE(a->enableSensors<RotationData>());
    ASSERT_TRUE(b->enableSensors<RotationData>());
    a->registerNewSensorDataCallback<RotationData>([&](const RotationData&) { ++received; });
    b.reset();
    scope.service().injectData(attitude(1.0, 1.0), 1.0);
    EXPECT_EQ(received, 1);
    EXPECT_EQ(scope.log.take(), (Calls{"init", "enable 2"})) << "nothing switched off";
}

TEST(SensorService, TheLastAgentLeavingShutsTheBackEndAndANewAgentStartsAgain) {
    RecordingSensorScope scope(true);
    std::unique_ptr<DeviceSensorAgent> a = scope.service().requestAgent(false);
    std::unique_ptr<DeviceSensorAgent> idle = scope.service().requestAgent(false);
    ASSERT_TRUE(idle->init());
    ASSERT_TRUE((a->enableSensors<VQE::GyroData, RotationData>()));
    a->shutdown();
    EXPECT_FALSE(a->isInitialised());
    EXPECT_EQ(scope.log.take(), (Calls{"init", "enable 0", "enable 2", "disable 0", "disable 2", "shutdown"}));
    // The idle agent is still marked initialised; its enable starts the service again.
    ASSERT_TRUE(idle->enableSensors<RotationData>());
    EXPECT_EQ(scope.log.created, 2);
    EXPECT_EQ(scope.log.take(), (Calls{"init", "enable 2"}));
    scope.service().injectData(attitude(5.0, 1.0), 1.0);
    bool ok = false;
    EXPECT_EQ(idle->getSensorData<RotationData>(1.0, &ok).quaternion[3], 5.0);
    EXPECT_TRUE(ok);
}

TEST(SensorService, KindsAreKnownByTheirDataNames) {
    RecordingSensorScope scope(true);
    scope.service().init();
    EXPECT_EQ(scope.service().convertSensorDataNameToReq("GravityData").typeCode(), 3);
    EXPECT_EQ(scope.service().convertSensorDataNameToReq(std::string("Rotation") + "Data").typeCode(), 2)
        << "compared as text";
    EXPECT_EQ(scope.service().convertSensorDataNameToReq("LightData").typeCode(), -1);
}

// A filter that marks itself dead when destroyed, so a read of a freed one shows.
class CheckedFilter : public VQE::DeviceSensorFilter {
public:
    explicit CheckedFilter(std::atomic<int>* badReads) : m_badReads(badReads) {}
    ~CheckedFilter() override { m_alive.store(false); }
    void enable() override {}
    void disable() override {}
    RotationData getFilteredCameraRotation(double time) override {
        if (!m_alive.load()) m_badReads->fetch_add(1);
        return attitude(1.0, time);
    }

private:
    std::atomic<bool> m_alive{true};
    std::atomic<int>* m_badReads;
};

TEST(SensorService, TheFilterIsCountedByAgentAndSurvivesAReaderRacingItsRemoval) {
    RecordingSensorScope scope(true);
    std::atomic<int> badReads{0};
    std::atomic<int> made{0};
    scope.service().setSensorFilterCreator([&] {
        made.fetch_add(1);
        return std::make_shared<CheckedFilter>(&badReads);
    });
    std::unique_ptr<DeviceSensorAgent> a = scope.service().requestAgent(false);
    std::unique_ptr<DeviceSensorAgent> b = scope.service().requestAgent(false);
    a->enableSensorFilter();
    a->enableSensorFilter();
    b->enableSensorFilter();
    EXPECT_EQ(scope.service().sensorFilterCount(), 2);
    EXPECT_EQ(a->getFilteredCameraRotation(3.0).quaternion[3], 1.0);
    a->disableSensorFilter();
    b->disableSensorFilter();
    EXPECT_EQ(scope.service().sensorFilterCount(), 0);
    EXPECT_EQ(a->getFilteredCameraRotation(3.0).quaternion[3], 0.0) << "no filter: a default attitude";

    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop.load()) a->getFilteredCameraRotation(1.0);
    });
    for (int i = 0; i < 2000; ++i) {
        b->enableSensorFilter();
        b->disableSensorFilter();
    }
    stop.store(true);
    reader.join();
    EXPECT_EQ(badReads.load(), 0);
    EXPECT_EQ(made.load(), 2001);
}

}  // namespace
