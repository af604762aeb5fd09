// Device, touch and gesture calls of the C interface: the double-click
// detector on an injected clock, duet forbidden regions and mapping, the
// manipulation and touches events on the instance's bus, the simplified
// forms, the device setters and the duet destination size.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "effect/Mosa/Cap/DeviceInfoCap.h"
#include "effect/Mosa/Cap/DuetCap.h"
#include "effect/api/TouchInput.h"
#include "effect/api/tests/ApiTestSupport.h"
#include "effect/base/CapabilityNames.h"
#include "effect/base/tests/RecordingSceneEnginePort.h"
#include "effect/effect_framework/event/IEventConsumer.h"
#include "effect/effect_framework/event/VqeEventSystem.h"
#include "effect/sensor/tests/RecordingSensor.h"

namespace {

using api_test::TableEntry;

int64_t g_now = 0;
int64_t fakeNow() { return g_now; }

// What reached the instance's bus, one line per event.
class BusRecorder : public VQS::IEventConsumer {
public:
    explicit BusRecorder(VQS::VqeEventSystem* bus) : m_bus(bus) {
        InitEventSystem(bus);
        addConsumerFunc(&BusRecorder::onManipulation);
        addConsumerFunc(&BusRecorder::onDuetManipulation);
        addConsumerFunc(&BusRecorder::onTouches);
        addConsumerFunc(&BusRecorder::onDuetTouches);
    }
    ~BusRecorder() override { InitEventSystem(nullptr); }
    std::vector<vqe_manipulate_data_st> manipulations;
    std::vector<vqe_manipulate_duet_data_st> duetManipulations;
    std::vector<vqe_touchs_t> touches;
    std::vector<vqe_duet_touchs_t> duetTouches;
    std::vector<int> layers;
    void drain() { m_bus->processNtf(1000); }

private:
    bool onManipulation(const VQS::NtfEvent<vqe_manipulate_data_st>* e) {
        manipulations.push_back(e->data());
        layers.push_back(e->m_layer);
        return true;
    }
    bool onDuetManipulation(const VQS::NtfEvent<vqe_manipulate_duet_data_st>* e) {
        duetManipulations.push_back(e->data());
        return true;
    }
    bool onTouches(const VQS::NtfEvent<vqe_touchs_t>* e) {
        touches.push_back(e->data());
        return true;
    }
    bool onDuetTouches(const VQS::NtfEvent<vqe_duet_touchs_t>* e) {
        duetTouches.push_back(e->data());
        return true;
    }
    VQS::VqeEventSystem* m_bus;
};

class TouchApi : public ::testing::Test {
protected:
    void SetUp() override {
        g_now = 1000000;
        VQE::api::setTouchClockForTest(&fakeNow);
        VQE::api::resetDoubleClickDetector();
        bus.reset(new BusRecorder(entry.manager().getEventSystem()));
    }
    void TearDown() override {
        bus.reset();
        VQE::api::setTouchClockForTest(nullptr);
        VQE::api::resetDoubleClickDetector();
    }
    VQE::DuetCap& duet() {
        return *dynamic_cast<VQE::DuetCap*>(
            entry.manager().getContext()->getCapAs<VQE::DuetCapInterface>(VQE::kDuetCap));
    }
    VQE::DeviceInfoCap& device() {
        return *dynamic_cast<VQE::DeviceInfoCap*>(
            entry.manager().getContext()->getCapAs<VQE::DeviceInfoCapInterface>(VQE::kDeviceInfoCap));
    }
    // One tap of pointer 0: down, an optional move, up at (x, y) at time t (microseconds).
    void tap(float x, float y, int64_t t, float moveBy = 0.f) {
        g_now = t;
        vqe_effect_touch_event(entry.handle(), 0, 0, 1, x, y, 0.f, 0.f);
        if (moveBy != 0.f) vqe_effect_touch_event(entry.handle(), 0, 1, 1, x + moveBy, y, 0.f, 0.f);
        vqe_effect_touch_event(entry.handle(), 0, 3, 1, x + moveBy, y, 0.f, 0.f);
    }
    std::vector<int32_t> manipulationTypes() {
        bus->drain();
        std::vector<int32_t> types;
        for (const auto& m : bus->manipulations) types.push_back(m.type);
        bus->manipulations.clear();
        bus->duetManipulations.clear();
        return types;
    }

    TableEntry entry;
    std::unique_ptr<BusRecorder> bus;
};

TEST_F(TouchApi, TwoQuickTapsMakeOneDoubleClickAtTheSecondRelease) {
    struct Case {
        const char* name;
        int64_t gap;     // between the two releases
        float moveBy;    // of the second tap, between down and up
        size_t clicks;
    } cases[] = {
        {"quick", 100000, 0.f, 1},
        {"just under 240 ms", 239999, 0.f, 1},
        {"240 ms", 240000, 0.f, 0},
        {"slow", 500000, 0.f, 0},
        {"a small move", 100000, 0.0005f, 1},
        {"a move above 0.001", 100000, 0.01f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VQE::api::resetDoubleClickDetector();
        tap(0.3f, 0.4f, 1000000);
        tap(0.5f, 0.6f, 1000000 + c.gap, c.moveBy);
        bus->drain();
        ASSERT_EQ(bus->manipulations.size(), c.clicks);
        if (c.clicks == 1) {
            EXPECT_EQ(bus->manipulations[0].type, VQE_MANIPULATE_DOUBLE_CLICK);
            EXPECT_FLOAT_EQ(bus->manipulations[0].x, 0.5f + c.moveBy);
            EXPECT_FLOAT_EQ(bus->manipulations[0].y, 0.6f);
            EXPECT_EQ(bus->layers[0], 5);
        }
        bus->manipulations.clear();
        bus->layers.clear();
    }
}

TEST_F(TouchApi, AFailedSecondTapStartsAFreshCountAndOtherPointersAreIgnored) {
    tap(0.5f, 0.5f, 1000000);
    tap(0.5f, 0.5f, 1100000, 0.01f);  // moved: count back to 0
    tap(0.5f, 0.5f, 1200000);         // first tap again
    EXPECT_TRUE(manipulationTypes().empty());
    tap(0.5f, 0.5f, 1300000);
    EXPECT_EQ(manipulationTypes(), std::vector<int32_t>{VQE_MANIPULATE_DOUBLE_CLICK});
    // While pointer 0 is down, pointer 1's taps do not count.
    g_now = 2000000;
    vqe_effect_touch_event(entry.handle(), 0, 0, 1, 0.1f, 0.1f, 0, 0);
    vqe_effect_touch_event(entry.handle(), 1, 0, 2, 0.2f, 0.2f, 0, 0);
    vqe_effect_touch_event(entry.handle(), 1, 3, 2, 0.2f, 0.2f, 0, 0);
    g_now = 2050000;
    vqe_effect_touch_event(entry.handle(), 1, 0, 2, 0.2f, 0.2f, 0, 0);
    vqe_effect_touch_event(entry.handle(), 1, 3, 2, 0.2f, 0.2f, 0, 0);
    EXPECT_TRUE(manipulationTypes().empty());
}

TEST_F(TouchApi, TouchEventAnswersOneForNoHandleAndZeroWithoutASceneEngine) {
    EXPECT_EQ(vqe_effect_touch_event(nullptr, 0, 0, 1, 0.f, 0.f, 0.f, 0.f), 1);
    EXPECT_EQ(vqe_effect_touch_event(api_test::neverUsedHandle(), 0, 3, 1, 0.f, 0.f, 0.f, 0.f), 1);
    EXPECT_EQ(vqe_effect_touch_event(entry.handle(), 0, 0, 1, 0.f, 0.f, 0.f, 0.f), 0);
}

// A port that answers touches and records rotations.
class TouchPort : public VQE::testing_support::RecordingSceneEnginePort {
public:
    void setDeviceRotation(LustrinEngine::LustrinManager*, const float* r) override {
        rotations.emplace_back(r, r + 4);
    }
    int32_t onTouchEvent(LustrinEngine::LustrinManager*, int32_t id, int32_t type, int32_t count, float x, float y,
                         float, float) override {
        touches.push_back({x, y});
        return 40 + id + type + count;
    }
    std::vector<std::vector<float>> rotations;
    std::vector<std::vector<float>> touches;
};

TEST_F(TouchApi, DuetModeDropsForbiddenTouchesAndMapsTheOthers) {
    TouchPort port;
    VQE::EffectManager& m = entry.manager();
    m.setUseLustrin(true);
    m.setSceneEnginePort(&port);
    m.getLustrinEffectManager()->setLustrinManager(VQE::testing_support::fakeManager());
    duet().setDuetMode(1);
    duet().setDuetStickerForbid({VRC::Vec4(0.f, 0.f, 0.5f, 0.5f)});
    // x' = 2x + 1, y' = 2y.
    duet().setDuetTouchTransform(VRC::Mat3(2, 0, 1, 0, 2, 0, 0, 0, 1));

    EXPECT_EQ(vqe_effect_touch_event(entry.handle(), 0, 0, 1, 0.25f, 0.5f, 0.f, 0.f), 0) << "inside, edges included";
    EXPECT_TRUE(port.touches.empty());
    EXPECT_EQ(vqe_effect_touch_event(entry.handle(), 2, 1, 1, 0.75f, 0.25f, 0.f, 0.f), 44);
    ASSERT_EQ(port.touches.size(), 1u);
    EXPECT_EQ(port.touches[0], (std::vector<float>{2.5f, 0.5f}));

    vqe_effect_update_manipulation(entry.handle(), vqe_manipulate_data_st{4, 0.25f, 0.25f, 1.f, 1.f, 0.5f, 0});
    bus->drain();
    ASSERT_EQ(bus->duetManipulations.size(), 1u) << "the duet copy goes out before the check";
    EXPECT_TRUE(bus->manipulations.empty());
    vqe_effect_update_manipulation(entry.handle(), vqe_manipulate_data_st{4, 0.75f, 0.75f, 1.f, 1.f, 0.5f, 0});
    bus->drain();
    ASSERT_EQ(bus->duetManipulations.size(), 2u);
    EXPECT_FLOAT_EQ(bus->duetManipulations[1].x, 0.75f) << "the copy is untransformed";
    ASSERT_EQ(bus->manipulations.size(), 1u);
    const vqe_manipulate_data_st& mapped = bus->manipulations[0];
    EXPECT_EQ(std::vector<float>({mapped.x, mapped.y}), std::vector<float>({2.5f, 1.5f})) << "a point";
    EXPECT_EQ(std::vector<float>({mapped.dx, mapped.dy}), std::vector<float>({2.f, 2.f})) << "a vector";

    vqe_effect_process_touchEvent(entry.handle(), 0.1f, 0.1f);
    bus->drain();
    EXPECT_EQ(bus->duetTouches.size(), 1u);
    EXPECT_TRUE(bus->touches.empty());
    vqe_effect_process_touchEvent(entry.handle(), 0.75f, 0.75f);
    bus->drain();
    ASSERT_EQ(bus->touches.size(), 1u);
    EXPECT_EQ(bus->touches[0].type, 2);
    EXPECT_EQ(bus->touches[0].count, 1);
    EXPECT_FLOAT_EQ(bus->touches[0].touches[0].x, 2.5f);
    EXPECT_FLOAT_EQ(bus->touches[0].touches[1].x, 1.f) << "every entry is mapped as a point";
    EXPECT_FLOAT_EQ(bus->duetTouches[1].touches[0].x, 0.75f);

    duet().setDuetMode(0);
    EXPECT_EQ(vqe_effect_touch_event(entry.handle(), 0, 3, 1, 0.25f, 0.25f, 0.f, 0.f), 44 - 2 - 1 + 3);
    EXPECT_EQ(port.touches.back(), (std::vector<float>{0.25f, 0.25f})) << "no mapping outside duet mode";
    m.setSceneEnginePort(nullptr);
}

TEST_F(TouchApi, GesturesBecomeManipulations) {
    vqe_effect_process_panEvent(entry.handle(), 0.1f, 0.2f, 0.7f);
    bus->drain();
    ASSERT_EQ(bus->manipulations.size(), 1u);
    const vqe_manipulate_data_st pan = bus->manipulations[0];
    EXPECT_EQ(pan.type, VQE_MANIPULATE_PAN);
    EXPECT_EQ(std::vector<float>({pan.x, pan.y, pan.dx, pan.dy, pan.factor}),
              std::vector<float>({0.1f, 0.2f, 0.f, 0.f, 0.7f}));
    ASSERT_EQ(bus->duetManipulations.size(), 1u);
    bus->manipulations.clear();

    vqe_effect_process_scaleEvent(entry.handle(), 1.5f, 0.3f);
    vqe_effect_process_touch_down_event(entry.handle(), 9, 0.4f, 0.4f);
    bus->drain();
    ASSERT_EQ(bus->manipulations.size(), 2u);
    EXPECT_EQ(bus->manipulations[0].type, VQE_MANIPULATE_SCALE);
    EXPECT_FLOAT_EQ(bus->manipulations[0].x, 1.5f);
    EXPECT_FLOAT_EQ(bus->manipulations[0].factor, 0.3f);
    EXPECT_EQ(bus->manipulations[1].value, 9);
    manipulationTypes();

    struct Case {
        int gesture;
        std::vector<int32_t> types;
    } cases[] = {
        {0, {}}, {1, {VQE_MANIPULATE_PAN}}, {2, {VQE_MANIPULATE_ROTATION}}, {3, {VQE_MANIPULATE_SCALE}},
        {4, {VQE_MANIPULATE_LONG_PRESS}}, {5, {}}, {9, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gesture);
        EXPECT_EQ(vqe_effect_ai_process_gesture(entry.handle(), c.gesture, 0.5f, 0.5f, 0.f, 0.f, 1.f), 0);
        EXPECT_EQ(manipulationTypes(), c.types);
    }
    EXPECT_EQ(bus->touches.size(), 1u) << "gesture 0 is a touch";
    EXPECT_EQ(vqe_effect_ai_process_gesture(nullptr, 1, 0, 0, 0, 0, 0), -5);
}

TEST_F(TouchApi, SimplifiedTouchesTakeTypesZeroToFour) {
    struct Case {
        int type;
        std::vector<int32_t> manipulations;
    } cases[] = {
        {0, {VQE_MANIPULATE_TOUCH_DOWN}}, {1, {}}, {3, {VQE_MANIPULATE_TOUCH_UP}},
        {4, {VQE_MANIPULATE_TOUCH_UP}},   {7, {}}, {-1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(vqe_effect_ai_process_touch(entry.handle(), c.type, 0, 1, 0.5f, 0.5f, 0.f, 0.f), 0);
        EXPECT_EQ(manipulationTypes(), c.manipulations);
    }
    EXPECT_EQ(vqe_effect_ai_process_touch(nullptr, 0, 0, 1, 0.f, 0.f, 0.f, 0.f), -5);
    EXPECT_EQ(vqe_effect_is_gesture_registered(entry.handle(), 1), 0);
    EXPECT_EQ(vqe_effect_suspend_gesture_recognizer(entry.handle(), 1, true), 0);
}

TEST_F(TouchApi, ManipulationsReachTheDirectorOfTheHandleEvenWithoutAnEngine) {
    static std::vector<std::pair<void*, uint64_t>> seen;
    seen.clear();
    VQE::api::setDirectorEventDispatch(
        [](void* handle, const VQS::IEvent& e) { seen.emplace_back(handle, e.getEventKey()); });
    void* director = api_test::neverUsedHandle();
    vqe_effect_process_long_press_event(director, 1.f, 2.f);
    vqe_effect_process_touchEvent(director, 1.f, 2.f);
    VQE::api::setDirectorEventDispatch(nullptr);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, director);
    EXPECT_EQ(seen[0].second, VQS::NtfEvent<vqe_manipulate_data_st>::getEventKeyStatic());
    EXPECT_EQ(seen[1].second, VQS::NtfEvent<vqe_touchs_t>::getEventKeyStatic());
}

TEST_F(TouchApi, DeviceSettersStoreIntoTheCapability) {
    const float r[4] = {0.f, 0.f, 0.5f, 0.5f};
    EXPECT_EQ(vqe_effect_set_device_rotation(entry.handle(), r), 0);
    EXPECT_EQ(vqe_effect_ai_set_device_rotation(entry.handle(), r), 0);
    EXPECT_EQ(vqe_effect_set_device_rotation_timestamp(entry.handle(), r, 3.0), 0);
    EXPECT_EQ(device().motionQueueSize(), 3u);
    float pose[16] = {};
    pose[5] = 9.f;
    EXPECT_EQ(vqe_effect_set_camera_pose(entry.handle(), pose), 0);
    EXPECT_EQ(vqe_set_tracking_status(entry.handle(), 2), 0);
    EXPECT_EQ(vqe_set_raw_feature_points_count(entry.handle(), 33), 0);
    EXPECT_EQ(vqe_effect_set_device_rotation_available(entry.handle(), 1), 0);
    VRC::CBundle bundle;
    device().processDeviceMotion(bundle, 3.0);
    EXPECT_EQ((*bundle.GetFloatArray("camera_view_matrix"))[5], 9.f);
    EXPECT_EQ(bundle.GetInt("tracking_status"), 2);
    EXPECT_EQ(bundle.GetInt("raw_feature_points_count"), 33);
    EXPECT_TRUE(bundle.GetBool("device_rotation_available"));

    EXPECT_EQ(vqe_effect_set_device_rotation(entry.handle(), nullptr), -47);
    EXPECT_EQ(vqe_effect_set_device_rotation_timestamp(entry.handle(), nullptr, 1.0), -47);
    EXPECT_EQ(vqe_effect_set_camera_pose(entry.handle(), nullptr), -47);
    TableEntry gone;
    void* destroyed = gone.handle();
    gone.withdraw();
    api_test::expectHandleCodes(
        {
            {"rotation", [&](void* h) { return vqe_effect_set_device_rotation(h, r); }},
            {"rotation timestamp", [&](void* h) { return vqe_effect_set_device_rotation_timestamp(h, r, 1.0); }},
            {"available", [](void* h) { return vqe_effect_set_device_rotation_available(h, 1); }},
            {"pose", [&](void* h) { return vqe_effect_set_camera_pose(h, pose); }},
            {"tracking", [](void* h) { return vqe_set_tracking_status(h, 1); }},
            {"points", [](void* h) { return vqe_set_raw_feature_points_count(h, 1); }},
            {"duet size", [](void* h) { return vqe_effect_get_duet_dst_texture_resolution(h, nullptr, nullptr); }},
        },
        destroyed);
}

TEST(TouchApiSensors, ARotationPushedWhileTheAgentOwnsTheSensorsIsNotQueued) {
    // The built-in sensors switched on, with a recording back end for the hardware.
    VQE::testing_support::RecordingSensorScope sensors(true);
    {
        TableEntry owned;
        TouchPort port;
        owned.manager().setUseLustrin(true);
        owned.manager().setSceneEnginePort(&port);
        owned.manager().getLustrinEffectManager()->setLustrinManager(VQE::testing_support::fakeManager());
        const float r[4] = {1.f, 2.f, 3.f, 4.f};
        EXPECT_EQ(vqe_effect_set_device_rotation(owned.handle(), r), 0);
        auto* device = dynamic_cast<VQE::DeviceInfoCap*>(
            owned.manager().getContext()->getCapAs<VQE::DeviceInfoCapInterface>(VQE::kDeviceInfoCap));
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->motionQueueSize(), 0u);
        ASSERT_EQ(port.rotations.size(), 1u) << "the scene engine still gets it";
        EXPECT_EQ(port.rotations[0], (std::vector<float>{1.f, 2.f, 3.f, 4.f}));
        owned.manager().setSceneEnginePort(nullptr);
        owned.withdraw();
    }
}

TEST(TouchApiDuet, DestinationResolutionIsTheInputSizeWithoutARenderManager) {
    TableEntry entry;
    entry.manager().setDisplayMetric(720, 1280);
    int w = -1, h = -1;
    EXPECT_EQ(vqe_effect_get_duet_dst_texture_resolution(entry.handle(), &w, nullptr), 0);
    EXPECT_EQ(w, -1) << "nothing is written without both pointers";
    EXPECT_EQ(vqe_effect_get_duet_dst_texture_resolution(entry.handle(), &w, &h), 0);
    EXPECT_EQ(w, 720);
    EXPECT_EQ(h, 1280);
}

}  // namespace
