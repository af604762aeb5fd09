// The device capability: the rotation queue and its choice of sample, the
// agent's samples when it owns the sensors, the frame-bundle facts and the
// attitude event, the camera position and the sensor-kind sets.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "effect/Mosa/Cap/DeviceInfoCap.h"
#include "effect/base/CapabilityNames.h"
#include "effect/base/VQEContext.h"
#include "effect/effect_framework/event/IEventConsumer.h"
#include "effect/effect_framework/event/VqeEventSystem.h"
#include "effect/sensor/tests/RecordingSensor.h"
#include "platform/motion/MotionManager.h"
#include "render_core/core/CBundle.h"

namespace {

using VQE::DeviceInfoCap;
using VQE::testing_support::RecordingSensorScope;

// x, y, z, w as the app pushes them.
std::vector<float> rotation(float x, float y, float z, float w) { return {x, y, z, w}; }

std::vector<float> quat(const device_orientation_st& r) { return {r.quaternion, r.quaternion + 4}; }

// A service attitude sample: x, y, z, w at a time.
VQE::RotationData attitude(double x, double y, double z, double w, double time) {
    VQE::RotationData r;
    const double q[4] = {x, y, z, w};
    std::copy(q, q + 4, r.quaternion);
    r.timestamp = time;
    return r;
}

// Collects the attitude events of a bus.
class AttitudeRecorder : public VQS::IEventConsumer {
public:
    explicit AttitudeRecorder(VQS::VqeEventSystem* bus) : m_bus(bus) {
        InitEventSystem(bus);
        addConsumerFunc(&AttitudeRecorder::on);
    }
    ~AttitudeRecorder() override { InitEventSystem(nullptr); }
    std::vector<std::pair<device_orientation_st, int>> take() {
        m_bus->processNtf(1000);
        return std::exchange(m_events, {});
    }

private:
    bool on(const VQS::NtfEvent<device_orientation_st>* e) {
        m_events.emplace_back(e->data(), e->m_layer);
        return true;
    }
    VQS::VqeEventSystem* m_bus;
    std::vector<std::pair<device_orientation_st, int>> m_events;
};

TEST(DeviceInfoCap, UntimedPushesKeepTheNewestThirtyAndAnswerTheLast) {
    DeviceInfoCap cap;
    for (int i = 1; i <= 31; ++i) {
        const auto r = rotation(0.f, 0.f, 0.f, static_cast<float>(i));
        cap.setDeviceRotation(r.data());
    }
    EXPECT_EQ(cap.motionQueueSize(), 30u);
    const device_orientation_st r = cap.getDeviceRotation(123.0);
    EXPECT_EQ(quat(r), (std::vector<float>{31.f, 0.f, 0.f, 0.f})) << "stored w, x, y, z";
    EXPECT_DOUBLE_EQ(r.timestamp, 123.0) << "an untimed answer carries the asked time";
}

TEST(DeviceInfoCap, PushedComponentsAreStoredWFirst) {
    DeviceInfoCap cap;
    const auto r = rotation(1.f, 2.f, 3.f, 4.f);
    cap.setDeviceRotation(r.data());
    EXPECT_EQ(quat(cap.getDeviceRotation(0.0)), (std::vector<float>{4.f, 1.f, 2.f, 3.f}));
    cap.setDeviceRotation(nullptr);  // logged and ignored
    EXPECT_EQ(cap.motionQueueSize(), 1u);
}

TEST(DeviceInfoCap, TimedRecordsAnswerTheNearestAndStaleQueuesAreEmptied) {
    struct Case {
        double base;  // clock origin: seconds since boot and since the epoch
    } cases[] = {{0.0}, {1.7e9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        DeviceInfoCap cap;
        const auto a = rotation(0.f, 0.f, 0.f, 1.f);
        const auto b = rotation(0.f, 0.f, 0.f, 2.f);
        cap.setDeviceRotation(a.data(), c.base + 1.0);
        cap.setDeviceRotation(b.data(), c.base + 2.0);
        EXPECT_EQ(quat(cap.getDeviceRotation(c.base + 1.4)), (std::vector<float>{1.f, 0.f, 0.f, 0.f}));
        EXPECT_EQ(quat(cap.getDeviceRotation(c.base + 1.6)), (std::vector<float>{2.f, 0.f, 0.f, 0.f}));
        EXPECT_EQ(quat(cap.getDeviceRotation(c.base + 1.5)), (std::vector<float>{2.f, 0.f, 0.f, 0.f}))
            << "a tie goes to the newer record";
        EXPECT_EQ(quat(cap.getDeviceRotation(c.base + 3.0)), (std::vector<float>(4, 0.f)));
        EXPECT_EQ(cap.motionQueueSize(), 0u) << "a stale queue is dropped";
    }
}

TEST(DeviceInfoCap, AnUntimedPushMakesTheNewestRecordTheAnswerAgain) {
    DeviceInfoCap cap;
    const auto a = rotation(0.f, 0.f, 0.f, 1.f);
    const auto b = rotation(0.f, 0.f, 0.f, 2.f);
    cap.setDeviceRotation(a.data(), 10.0);
    cap.setDeviceRotation(b.data());
    EXPECT_EQ(quat(cap.getDeviceRotation(500.0)), (std::vector<float>{2.f, 0.f, 0.f, 0.f}));
}

TEST(DeviceInfoCap, WithTheBuiltInSensorsOnItAnswersTheServiceSample) {
    RecordingSensorScope scope(true);
    {
        DeviceInfoCap cap;
        EXPECT_TRUE(cap.isEnableBuildInSensor());
        EXPECT_EQ(quat(cap.getDeviceRotation(40.0)), (std::vector<float>(4, 0.f))) << "no sample yet";
        EXPECT_EQ(cap.enableSensors(VQE::RotationSensor::sensorType()), 0);
        scope.service().injectData(attitude(0.1, 0.2, 0.3, 0.9, 41.5), 41.5);
        const device_orientation_st r = cap.getDeviceRotation(40.0);
        EXPECT_EQ(quat(r), (std::vector<float>{0.9f, 0.1f, 0.2f, 0.3f}));
        EXPECT_DOUBLE_EQ(r.timestamp, 41.5);
        EXPECT_TRUE(r.isFront);
    }
    EXPECT_EQ(scope.log.take(), (std::vector<std::string>{"init", "enable 2", "disable 2", "shutdown"}))
        << "the capability's agent is shut down with it";
}

TEST(DeviceInfoCap, WithTheBuiltInSensorsOffThePushedRotationsAnswer) {
    RecordingSensorScope scope(false);
    DeviceInfoCap cap;
    EXPECT_FALSE(cap.isEnableBuildInSensor());
    EXPECT_EQ(cap.enableSensors(VQE::RotationSensor::sensorType()), 0);
    EXPECT_EQ(quat(cap.getDeviceRotation(1.0)), (std::vector<float>(4, 0.f)));
    EXPECT_EQ(scope.log.created, 0);
}

class DeviceInfoCapFrame : public ::testing::Test {
protected:
    void SetUp() override { context.registerSystemAs<VQS::VqeEventSystem>(VQE::kVqeEventSystem, &bus); }
    VQE::VQEContext context;
    VQS::VqeEventSystem bus;
    AttitudeRecorder recorder{&bus};
    DeviceInfoCap cap;
    VRC::CBundle bundle;
};

TEST_F(DeviceInfoCapFrame, AZeroAttitudeWritesTheBundleKeysAndSendsNoEvent) {
    VQE::VQEContextSetter setter(&context);
    EXPECT_EQ(cap.processDeviceMotion(bundle, 2.5), 1);
    for (const char* key : {"device_rotation_quat", "device_rotation_forward", "device_rotation_timestamp",
                            "device_rotation_available", "camera_view_matrix", "tracking_status",
                            "raw_feature_points_count"})
        EXPECT_TRUE(bundle.ContainsKey(key)) << key;
    EXPECT_EQ(*bundle.GetFloatArray("device_rotation_quat"), (std::vector<float>(4, 0.f)));
    EXPECT_TRUE(recorder.take().empty());
}

TEST_F(DeviceInfoCapFrame, TheFrameGetsTheDeviceFactsAndTheAttitudeEvent) {
    const auto r = rotation(0.5f, 0.f, 0.f, 0.5f);
    cap.setDeviceRotation(r.data());
    float pose[16];
    for (int i = 0; i < 16; ++i) pose[i] = static_cast<float>(i);
    cap.setCameraPose(pose);
    cap.setTrackingStatus(2);
    cap.setRawFeaturePointsCount(77);
    cap.setDeviceRotationAvailable(true);
    cap.setCameraDevicePostion(1);
    {
        VQE::VQEContextSetter setter(&context);
        cap.processDeviceMotion(bundle, 3.25);
    }
    EXPECT_EQ(*bundle.GetFloatArray("device_rotation_quat"), (std::vector<float>{0.5f, 0.5f, 0.f, 0.f}));
    EXPECT_TRUE(bundle.GetBool("device_rotation_forward"));
    EXPECT_FLOAT_EQ(bundle.GetFloat("device_rotation_timestamp"), 3.25f);
    EXPECT_TRUE(bundle.GetBool("device_rotation_available"));
    EXPECT_EQ(*bundle.GetFloatArray("camera_view_matrix"), std::vector<float>(pose, pose + 16));
    EXPECT_EQ(bundle.GetInt("tracking_status"), 2);
    EXPECT_EQ(bundle.GetInt("raw_feature_points_count"), 77);
    const auto events = recorder.take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(quat(events[0].first), (std::vector<float>{0.5f, 0.5f, 0.f, 0.f}));
    EXPECT_FALSE(events[0].first.isFront);
    EXPECT_EQ(events[0].second, 5);

    // Without a current context the facts are still written; no bus, no event.
    cap.processDeviceMotion(bundle, 4.0);
    EXPECT_TRUE(recorder.take().empty());
}

TEST(DeviceInfoCap, TheSameCameraPositionTwiceLeavesTheChangedFlagFalse) {
    DeviceInfoCap cap;
    EXPECT_FALSE(cap.isForward());
    cap.setCameraDevicePostion(1);
    EXPECT_TRUE(cap.isCameraPositionChanged());
    EXPECT_TRUE(cap.isForward());
    cap.setCameraDevicePostion(1);
    EXPECT_FALSE(cap.isCameraPositionChanged());
    EXPECT_EQ(cap.getCameraDevicePosition(), 1);
}

TEST(DeviceInfoCap, DelegatesAndGraphNeedAreKept) {
    DeviceInfoCap cap;
    auto* a = reinterpret_cast<VQE::SensorDataDelegate*>(0x10);
    EXPECT_EQ(cap.addDelegate(a), 1);
    EXPECT_EQ(cap.addDelegate(a), 1);
    EXPECT_EQ(cap.delegateCount(), 1u);
    EXPECT_EQ(cap.removeDelegate(a), 1);
    EXPECT_EQ(cap.delegateCount(), 0u);
    cap.setBuildInSensorNeedforZask(true);
    EXPECT_TRUE(cap.isBuildInSensorNeedforZask());
    cap.setDeviceName("iPhone12,1");
    EXPECT_EQ(cap.getDeviceName(), "iPhone12,1");
}

TEST(SensorRequirement, ContainmentAndBinderKinds) {
    using VQE::SensorRequirement;
    EXPECT_EQ(VQE::GyroSensor::sensorType().typeCode(), 0);
    EXPECT_EQ(VQE::GravitySensor::sensorType().typeCode(), 3);
    EXPECT_EQ(&VQE::AccelerationSensor::sensorType(), &VQE::AccelerationSensor::sensorType()) << "built once";
    SensorRequirement both(2);
    both |= SensorRequirement(0);
    struct Case {
        SensorRequirement other;
        bool contained;
    } cases[] = {
        {SensorRequirement(0), true}, {SensorRequirement(2), true}, {SensorRequirement(1), false},
        {SensorRequirement(), true},  {both, true},
    };
    for (const Case& c : cases) EXPECT_EQ(both.isContain(c.other), c.contained) << c.other.toString();
    EXPECT_FALSE(SensorRequirement(1).isContain(both));
    EXPECT_TRUE(SensorRequirement(12).kinds().none()) << "kinds outside 0..9 set nothing";
}

}  // namespace

namespace {

// With the switch on and the motion back end over a scripted source, the
// frame bundle carries the sensor's attitude nearest the frame time.
TEST(DeviceInfoCapMotion, TheFrameCarriesTheScriptedSensorRotation) {
    VQE::EffectABConfig::resetForTesting();
    const bool on = true;
    VQE::EffectABConfig::configABValue("enable_build_in_sensor_service", &on, VQE::EffectABConfig::AB_BOOL);
    VQE::DeviceSensorService::instance()->resetForTesting();
    platform::MotionSource::instance().setScript({});
    {
        DeviceInfoCap cap;
        ASSERT_EQ(cap.enableSensors(VQE::RotationSensor::sensorType()), 0);
        platform::MotionRecord record;
        record.timestamp = 8.0;
        record.hasAttitude = true;
        const double q[4] = {0.5, 0.0, 0.0, 0.5};  // x, y, z, w
        std::copy(q, q + 4, record.quaternion);
        platform::MotionSource::instance().push(record);
        device_orientation_st r{};
        for (int i = 0; i < 500 && r.quaternion[0] == 0.f; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            r = cap.getDeviceRotation(8.1);
        }
        VRC::CBundle bundle;
        cap.processDeviceMotion(bundle, 8.1);
        EXPECT_EQ(*bundle.GetFloatArray("device_rotation_quat"), (std::vector<float>{0.5f, 0.5f, 0.f, 0.f}))
            << "w, x, y, z of the sensor's sample";
        EXPECT_FLOAT_EQ(bundle.GetFloat("device_rotation_timestamp"), 8.0f);
    }
    VQE::DeviceSensorService::instance()->resetForTesting();
    VQE::EffectABConfig::resetForTesting();
    platform::MotionSource::instance().removeScript();
}

}  // namespace
