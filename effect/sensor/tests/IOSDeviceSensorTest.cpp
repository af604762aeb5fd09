// The motion back end over the scripted motion source: orientation codes,
// rate arbitration and the shared interval, updates started and stopped with
// the kinds, and records turned into four samples through the service.

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "effect/base/EffectABConfig.h"
#include "effect/sensor/IOSDeviceSensor.h"
#include "effect/sensor/tests/RecordingSensor.h"
#include "platform/motion/MotionManager.h"

namespace {

using platform::MotionRecord;
using platform::MotionSource;
using VQE::IOSDeviceSensor;

MotionRecord withGravity(double gx, double gy, double gz, double yaw = 0.0) {
    MotionRecord r;
    r.gravity[0] = gx;
    r.gravity[1] = gy;
    r.gravity[2] = gz;
    r.yaw = yaw;
    return r;
}

TEST(IOSDeviceSensor, OrientationFromGravityAndFlatYaw) {
    const double pi = 3.141592653589793;
    struct Case {
        MotionRecord record;
        int orientation;
    } cases[] = {
        {withGravity(0, -1, 0), 1},           {withGravity(0, 1, 0), 2},
        {withGravity(-1, 0, 0), 3},           {withGravity(1, 0, 0), 4},
        {withGravity(0.5, -0.5, 0), 1},       {withGravity(-0.5, 0.5, 0), 2},  // |gx| = |gy|: gy decides
        {withGravity(0, 0, -1, 0.0), 1},      {withGravity(0, 0, -1, pi / 2), 3},
        {withGravity(0, 0, -1, -pi / 2), 4},  {withGravity(0, 0, -1, pi), 1},  // pi is outside [3pi/4, pi)
        {withGravity(0, 0, 1, 0.9 * pi), 2},  {withGravity(0, 0, 1, -0.9 * pi), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.record.gravity[0] << "," << c.record.gravity[1] << ","
                                        << c.record.gravity[2] << " yaw " << c.record.yaw);
        EXPECT_EQ(IOSDeviceSensor::calculateOrientation(c.record), c.orientation);
        EXPECT_EQ(IOSDeviceSensor::extractRotationData(c.record).orientation, c.orientation);
    }
}

TEST(IOSDeviceSensor, RecordsBecomeTheFourSamples) {
    MotionRecord r = withGravity(0.1, -0.9, 0.2);
    r.timestamp = 7.5;
    r.hasAttitude = true;
    const double q[4] = {0.1, 0.2, 0.3, 0.9};
    std::copy(q, q + 4, r.quaternion);
    const double m[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};  // row by row
    std::copy(m, m + 9, r.rotationMatrix);
    r.userAcceleration[0] = 1.0;
    r.rotationRate[2] = 3.0;
    const VQE::RotationData rot = IOSDeviceSensor::extractRotationData(r);
    EXPECT_EQ(std::vector<double>(rot.matrix, rot.matrix + 9), (std::vector<double>{1, 4, 7, 2, 5, 8, 3, 6, 9}));
    EXPECT_EQ(std::vector<double>(rot.quaternion, rot.quaternion + 4), std::vector<double>(q, q + 4));
    EXPECT_DOUBLE_EQ(rot.timestamp, 7.5);
    EXPECT_NE(rot.platformObject, nullptr);
    EXPECT_DOUBLE_EQ(IOSDeviceSensor::extractAccelerationData(r).x, 1.1);
    EXPECT_DOUBLE_EQ(IOSDeviceSensor::extractGravityData(r).y, -0.9);
    EXPECT_DOUBLE_EQ(IOSDeviceSensor::extractGyroData(r).z, 3.0);
    r.hasAttitude = false;
    const VQE::RotationData bare = IOSDeviceSensor::extractRotationData(r);
    EXPECT_EQ(std::vector<double>(bare.matrix, bare.matrix + 9), std::vector<double>(9, 0.0));
}

TEST(IOSDeviceSensor, TheFastestKindSetsTheSharedInterval) {
    VRC::SharePtr<IOSDeviceSensor> sensor(new IOSDeviceSensor());
    sensor->init();
    const auto& acc = VQE::AccelerationSensor::sensorType();
    const auto& rot = VQE::RotationSensor::sensorType();
    sensor->enable(acc);
    sensor->enable(rot);
    sensor->setRefreshRate(acc, 100.0);
    sensor->setRefreshRate(rot, 10.0);
    EXPECT_DOUBLE_EQ(sensor->updateInterval(), 0.01);
    sensor->disable(acc);
    EXPECT_TRUE(sensor->isRunning());
    EXPECT_DOUBLE_EQ(sensor->updateInterval(), 0.1);
    EXPECT_EQ(sensor->rateMap(), (std::map<int, double>{{1, 0.001}, {2, 10.0}}));
    sensor->disable(rot);
    EXPECT_FALSE(sensor->isRunning()) << "the last kind off stops updates";
    sensor->enable(rot);
    EXPECT_TRUE(sensor->isRunning());
    sensor->shutdown();
    EXPECT_FALSE(sensor->isRunning());

    VRC::SharePtr<IOSDeviceSensor> fresh(new IOSDeviceSensor());
    const double before = fresh->updateInterval();
    fresh->setRefreshRate(rot, 0.0);
    EXPECT_DOUBLE_EQ(fresh->updateInterval(), before) << "no positive rate leaves the interval";
}

TEST(IOSDeviceSensor, AvailabilityFollowsTheMotionSource) {
    VRC::SharePtr<IOSDeviceSensor> sensor(new IOSDeviceSensor());
    MotionSource::instance().removeScript();
    EXPECT_FALSE(sensor->isAvailable(VQE::GyroSensor::sensorType()));
    MotionSource::instance().setScript({});
    for (const VQE::SensorRequirement* r :
         {&VQE::GyroSensor::sensorType(), &VQE::AccelerationSensor::sensorType(), &VQE::RotationSensor::sensorType(),
          &VQE::GravitySensor::sensorType()})
        EXPECT_TRUE(sensor->isAvailable(*r));
    EXPECT_FALSE(sensor->isAvailable(VQE::SensorRequirement(5)));
    MotionSource::instance().removeScript();
}

// The service with its own motion back end and the A/B switch on.
class MotionThroughService : public ::testing::Test {
protected:
    void SetUp() override {
        VQE::EffectABConfig::resetForTesting();
        const bool on = true;
        VQE::EffectABConfig::configABValue("enable_build_in_sensor_service", &on, VQE::EffectABConfig::AB_BOOL);
        service().resetForTesting();
        MotionSource::instance().setScript({});
    }
    void TearDown() override {
        service().resetForTesting();
        VQE::EffectABConfig::resetForTesting();
        MotionSource::instance().removeScript();
    }
    static VQE::DeviceSensorService& service() { return *VQE::DeviceSensorService::instance(); }

    // Waits until `count` names were recorded.
    bool waitFor(size_t count) {
        for (int i = 0; i < 500; ++i) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (names.size() >= count) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    std::mutex mutex;
    std::vector<std::string> names;
    std::vector<double> times;
};

TEST_F(MotionThroughService, EachRecordGivesFourSamplesInOrderAndErrorsAreDropped) {
    std::unique_ptr<VQE::DeviceSensorAgent> agent = service().requestAgent(false);
    ASSERT_TRUE((agent->enableSensors<VQE::GyroData, VQE::AccelerationData, VQE::RotationData, VQE::GravityData>()));
    EXPECT_TRUE(agent->isAvailable<VQE::RotationData>());
    auto record = [this](const VQE::SensorData& s) {
        std::lock_guard<std::mutex> lock(mutex);
        names.push_back(s.dynamicName());
        times.push_back(s.timestamp);
    };
    agent->registerNewSensorDataCallback<VQE::GyroData>(record);
    agent->registerNewSensorDataCallback<VQE::AccelerationData>(record);
    agent->registerNewSensorDataCallback<VQE::RotationData>(record);
    agent->registerNewSensorDataCallback<VQE::GravityData>(record);
    MotionRecord bad = withGravity(0, -1, 0);
    bad.timestamp = 1.0;
    bad.error = "no attitude reference";
    MotionRecord good = withGravity(0, -1, 0);
    good.timestamp = 2.0;
    good.hasAttitude = true;
    good.quaternion[3] = 0.75;
    MotionSource::instance().push(bad);
    MotionSource::instance().push(good);
    ASSERT_TRUE(waitFor(4));
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(names, (std::vector<std::string>{"RotationData", "AccelerationData", "GravityData", "GyroData"}));
        EXPECT_EQ(times, std::vector<double>(4, 2.0)) << "the record with an error gave nothing";
    }
    bool ok = false;
    const VQE::RotationData nearest = agent->getSensorData<VQE::RotationData>(2.2, &ok);
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(nearest.quaternion[3], 0.75);
    EXPECT_EQ(nearest.orientation, 1);
}

}  // namespace
