// Sensor and gesture operations of the effect manager: one algorithm
// message each (type, key, payload), the IMU and WRb filling rules, the
// answers without an algorithm system, and the camera position with its
// bus announcement and pipeline drain.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "effect/Mosa/Cap/DeviceInfoCap.h"
#include "effect/ZaskAlgorithm/AlgorithmManager.h"
#include "effect/base/CapabilityNames.h"
#include "effect/base/InputEventRecords.h"
#include "effect/base/tests/EffectManagerTestSupport.h"
#include "effect/effect_framework/event/IEventConsumer.h"
#include "effect/effect_framework/event/VqeEventSystem.h"

namespace {

// One dispatched message: its type, its only key and a copy of the payload.
struct Sent {
    int32_t type;
    std::string key;
    std::vector<unsigned char> bytes;
    template <class T>
    T as() const {
        T out{};
        std::memcpy(&out, bytes.data(), std::min(sizeof(T), bytes.size()));
        return out;
    }
};

size_t payloadSize(const std::string& key) {
    if (key == "slam_key_imu") return sizeof(VQE::SlamIMURecord);
    if (key == "slam_touch") return sizeof(VQE::SlamTouchRecord);
    if (key == "slam_pan") return sizeof(VQE::SlamPanRecord);
    if (key == "slam_scale" || key == "slam_rotation") return sizeof(VQE::SlamGestureRecord);
    if (key == "slam_touch_down" || key == "slam_touch_up") return sizeof(VQE::SlamFlagRecord);
    if (key == "slam_imu_wrb") return sizeof(VQE::SlamWRbRecord);
    return sizeof(VQE::SlamAxisRecord);
}

class MessageSide : public em_test::RecordingSide {
public:
    MessageSide(em_test::SideLog* log, std::vector<Sent>* sent) : RecordingSide(log), m_sent(sent) {}
    void dispatchMessage(VQE::AlgorithmMessage& message) override {
        std::vector<std::string> keys;
        message.bundle.GetKeys(keys);
        ASSERT_EQ(keys.size(), 1u) << "one handle entry per message";
        const auto* p = static_cast<const unsigned char*>(message.bundle.GetHandle(keys[0]));
        ASSERT_NE(p, nullptr);
        m_sent->push_back({message.type, keys[0], std::vector<unsigned char>(p, p + payloadSize(keys[0]))});
    }

private:
    std::vector<Sent>* m_sent;
};

class ChangeRecorder : public VQS::IEventConsumer {
public:
    explicit ChangeRecorder(VQS::VqeEventSystem* bus) : m_bus(bus) {
        InitEventSystem(bus);
        addConsumerFunc(&ChangeRecorder::on);
    }
    ~ChangeRecorder() override { InitEventSystem(nullptr); }
    std::vector<std::pair<device_oriented_changed_st, int>> take() {
        m_bus->processNtf(1000);
        return std::exchange(m_events, {});
    }

private:
    bool on(const VQS::NtfEvent<device_oriented_changed_st>* e) {
        m_events.emplace_back(e->data(), e->m_layer);
        return true;
    }
    VQS::VqeEventSystem* m_bus;
    std::vector<std::pair<device_oriented_changed_st, int>> m_events;
};

class GlEffectManagerInput : public rm_test::GlFrameTest<16, 8> {
protected:
    void SetUp() override {
        GlFrameTest::SetUp();
        rm_test::registerRenderTestTypes();
        manager = std::make_unique<VQE::EffectManager>();
        manager->setAlgorithmSystemFactory(
            [this] { return std::unique_ptr<VQE::AlgorithmSystemInterface>(new MessageSide(&side, &sent)); });
        manager->setRenderApi(1);
        manager->setDisplayMetric(W, H);
        ASSERT_EQ(manager->init(nullptr, &em_test::noFinder, "gl", nullptr), 0);
    }
    void TearDown() override {
        manager.reset();
        GlFrameTest::TearDown();
    }
    em_test::SideLog side;
    std::vector<Sent> sent;
    std::unique_ptr<VQE::EffectManager> manager;
};

TEST_F(GlEffectManagerInput, EachOperationSendsOneMessageOfItsTypeAndKey) {
    double imu[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    struct Case {
        std::function<int()> call;
        int32_t type;
        const char* key;
    } cases[] = {
        {[&] { return manager->processIMU(imu, 3, imu, 3, imu, 9, 1.0); }, 0, "slam_key_imu"},
        {[&] { return manager->processTouchEvent(0.25f, 0.75f); }, 1, "slam_touch"},
        {[&] { return manager->processPanEvent(1.f, 2.f, 3.f); }, 2, "slam_pan"},
        {[&] { return manager->processScaleEvent(1.5f, 0.5f); }, 3, "slam_scale"},
        {[&] { return manager->processRotationEvent(0.3f, 0.2f); }, 4, "slam_rotation"},
        {[&] { return manager->processTouchDownEvent(); }, 5, "slam_touch_down"},
        {[&] { return manager->processTouchUpEvent(); }, 6, "slam_touch_up"},
        {[&] { return manager->processAcc(1, 2, 3, 4); }, 7, "slam_imu_acc"},
        {[&] { return manager->processGry(1, 2, 3, 4); }, 8, "slam_imu_gyr"},
        {[&] { return manager->processGra(1, 2, 3, 4); }, 9, "slam_imu_gra"},
        {[&] { return manager->processWRb(imu, 9, 4.0); }, 10, "slam_imu_wrb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        sent.clear();
        EXPECT_EQ(c.call(), 0);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].type, c.type);
        EXPECT_EQ(sent[0].key, c.key);
    }
    sent.clear();
    manager->processTouchEvent2(0.5f, 0.5f);
    ASSERT_EQ(sent.size(), 1u);
    const VQE::SlamTouchRecord touch = sent[0].as<VQE::SlamTouchRecord>();
    EXPECT_EQ(touch.x, 0.5f);
    EXPECT_EQ(touch.first, 1);
    EXPECT_EQ(touch.second, 0);

    sent.clear();
    manager->processPanEvent(1.f, 2.f, 3.f);
    const VQE::SlamPanRecord pan = sent.at(0).as<VQE::SlamPanRecord>();
    EXPECT_EQ(std::vector<float>({pan.x, pan.y, pan.factor}), std::vector<float>({1.f, 2.f, 3.f}));
    sent.clear();
    manager->processGry(1, 2, 3, 4);
    const VQE::SlamAxisRecord axis = sent.at(0).as<VQE::SlamAxisRecord>();
    EXPECT_EQ(std::vector<double>({axis.x, axis.y, axis.z, axis.timestamp}), std::vector<double>({1, 2, 3, 4}));
}

TEST_F(GlEffectManagerInput, IMUPartsAreFilledOnlyWithTheirExactCount) {
    double a[3] = {1, 2, 3}, b[3] = {4, 5, 6}, r[9] = {7, 8, 9, 10, 11, 12, 13, 14, 15};
    struct Case {
        double* first;
        int firstCount;
        double* rotation;
        int rotationCount;
        bool firstFilled, rotationFilled;
    } cases[] = {
        {a, 2, r, 9, false, true},   {a, 3, r, 8, true, false},      {nullptr, 3, r, 9, false, true},
        {a, -3, nullptr, 9, false, false}, {a, 3, r, 9, true, true},
    };
    for (const Case& c : cases) {
        sent.clear();
        ASSERT_EQ(manager->processIMU(c.first, c.firstCount, b, 3, c.rotation, c.rotationCount, 2.5), 0);
        ASSERT_EQ(sent.size(), 1u);
        const VQE::SlamIMURecord rec = sent[0].as<VQE::SlamIMURecord>();
        EXPECT_EQ(rec.first[0], c.firstFilled ? 1.0 : 0.0);
        EXPECT_EQ(rec.first[2], c.firstFilled ? 3.0 : 0.0);
        EXPECT_EQ(rec.second[1], 5.0);
        EXPECT_EQ(rec.rotation[8], c.rotationFilled ? 15.0 : 0.0);
        EXPECT_EQ(rec.timestamp, 2.5);
    }
}

TEST_F(GlEffectManagerInput, WRbTakesAtMostNineValues) {
    double values[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    struct Case {
        double* values;
        int count;
        int copied;
    } cases[] = {{values, 12, 9}, {values, 4, 4}, {values, -5, 0}, {nullptr, 9, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        sent.clear();
        ASSERT_EQ(manager->processWRb(c.values, c.count, 6.0), 0);
        const VQE::SlamWRbRecord rec = sent.at(0).as<VQE::SlamWRbRecord>();
        for (int i = 0; i < 9; ++i) EXPECT_EQ(rec.values[i], i < c.copied ? values[i] : 0.0) << i;
        EXPECT_EQ(rec.timestamp, 6.0) << "the time follows the nine slots";
    }
}

TEST_F(GlEffectManagerInput, ACameraChangeIsAnnouncedOnceAndDrainsThePipeline) {
    ChangeRecorder recorder(manager->getEventSystem());
    std::vector<std::string> steps;
    manager->setPipelineDrainHook([&] { steps.push_back("drain"); });
    EXPECT_EQ(manager->setCameraDevicePostion(1), 0);
    EXPECT_EQ(manager->setCameraDevicePostion(1), 0);
    EXPECT_EQ(manager->getCameraPosition(), 1);
    auto events = recorder.take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].first.isFront) << "the flag is set for a non-zero position";
    EXPECT_EQ(events[0].second, 5);
    EXPECT_EQ(steps, std::vector<std::string>{"drain"});
    auto* device = dynamic_cast<VQE::DeviceInfoCap*>(
        manager->getContext()->getCapAs<VQE::DeviceInfoCapInterface>(VQE::kDeviceInfoCap));
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->isForward());
    EXPECT_FALSE(device->isCameraPositionChanged());
    EXPECT_EQ(device->getDeviceName(), "gl") << "init gives the capability the device name";

    manager->setPipelineDrainHook(nullptr);
    manager->setCameraDevicePostion(0);
    events = recorder.take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FALSE(events[0].first.isFront);
    EXPECT_EQ(steps.size(), 1u);
}

TEST(EffectManagerInput, WithoutAnAlgorithmSystemEveryOperationAnswersMinus9) {
    VQE::EffectManager manager;  // not initialised
    double v[9] = {};
    const int results[] = {
        manager.processIMU(v, 3, v, 3, v, 9, 0.0), manager.processAcc(0, 0, 0, 0), manager.processGry(0, 0, 0, 0),
        manager.processGra(0, 0, 0, 0), manager.processWRb(v, 9, 0.0), manager.processTouchEvent(0.f, 0.f),
        manager.processPanEvent(0.f, 0.f, 0.f), manager.processScaleEvent(0.f, 0.f),
        manager.processRotationEvent(0.f, 0.f), manager.processTouchDownEvent(), manager.processTouchUpEvent(),
    };
    for (int r : results) EXPECT_EQ(r, -9);
    manager.processTouchEvent2(0.f, 0.f);  // nothing, and no crash
    EXPECT_EQ(manager.getCameraPosition(), 0);
}

}  // namespace
