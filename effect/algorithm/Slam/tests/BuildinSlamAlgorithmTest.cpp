// The platform tracker wrapper against the scripted host camera.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "effect/ZaskAlgorithm/AlgorithmManager.h"
#include "effect/algorithm/Slam/BuildinSlamAlgorithm.h"
#include "effect/base/EffectManager.h"
#include "effect/base/SlamCameraEventHandler.h"
#include "effect/base/SlamCameraFactory.h"
#include "effect/effect_framework/event/IEventProducer.h"
#include "effect/effect_framework/event/VqeEvents.h"
#include "platform/ar_camera/ScriptedArCamera.h"
#include "render_core/core/CBundle.h"
#include "render_core/testing/LogCapture.h"
#include "render_core/util/async/worker/SingleThreadWorker.h"
#include "render_core/util/message/MainRunLoop.h"
#include "render_core/util/message/MessageCenter.h"

using platform::ScriptedArCamera;
using VQE::BuildinSlamAlgorithm;
using VQE::BuildinSlamTask;
using VQE::SlamCameraEventHandler;
using VQE::SlamCameraFactory;
using VQE::vqe_AR_effect_data_st;

namespace {

struct PlaneEvents : VQS::IEventProducer {
    std::vector<VQS::NewPlaneEvent> planes;
    bool onPlane(const VQS::NtfEvent<VQS::NewPlaneEvent>* e) {
        planes.push_back(e->m_data);
        return true;
    }
};

// Registers the scripted camera's hooks as the host would, and clears them after.
struct ScopedHostHooks {
    ScopedHostHooks() { set(true); }
    ~ScopedHostHooks() { set(false); }
    static void set(bool on) {
        SlamCameraFactory::cameraCreator = on ? &ScriptedArCamera::cameraCreator : nullptr;
        SlamCameraFactory::cameraDeallocator = on ? &ScriptedArCamera::cameraDeallocator : nullptr;
        SlamCameraEventHandler::cameraStateGetter = on ? &ScriptedArCamera::cameraStateGetter : nullptr;
        SlamCameraEventHandler::cameraPoseGetter = on ? &ScriptedArCamera::cameraPoseGetter : nullptr;
        SlamCameraEventHandler::cameraIntrinsicsGetter = on ? &ScriptedArCamera::cameraIntrinsicsGetter : nullptr;
        SlamCameraEventHandler::cameraProjectionGetter = on ? &ScriptedArCamera::cameraProjectionGetter : nullptr;
        SlamCameraEventHandler::planeDetectedChecker = on ? &ScriptedArCamera::planeDetectedChecker : nullptr;
        SlamCameraEventHandler::planeDetectedCountGetter = on ? &ScriptedArCamera::planeDetectedCountGetter : nullptr;
        SlamCameraEventHandler::planeDetectedGetter = on ? &ScriptedArCamera::planeDetectedGetter : nullptr;
        SlamCameraEventHandler::specifiedPlaneGetter = on ? &ScriptedArCamera::specifiedPlaneGetter : nullptr;
        SlamCameraEventHandler::hitTestPlaneGetter = on ? &ScriptedArCamera::hitTestPlaneGetter : nullptr;
        SlamCameraEventHandler::anchorAddOrUpdateAction = on ? &ScriptedArCamera::anchorAddOrUpdateAction : nullptr;
        SlamCameraEventHandler::anchorRemoveAction = on ? &ScriptedArCamera::anchorRemoveAction : nullptr;
        SlamCameraEventHandler::configurationGetter = on ? &ScriptedArCamera::configurationGetter : nullptr;
    }
};

class BuildinSlamTest : public ::testing::Test {
protected:
    void SetUp() override {
        VRC::MainRunLoop::instance().bindCurrentThread();
        VRC::MessageCenter::init();
        VRC::MessageSender::init();
        VRC::MessageCenter::setSender(new VRC::MessageSender());
        events.InitEventSystem(effectManager.getEventSystem());
        ASSERT_TRUE(events.addConsumerFunc(&PlaneEvents::onPlane));
    }
    std::unique_ptr<BuildinSlamAlgorithm> ready(const std::string& script) {
        EXPECT_TRUE(host.load(script));
        auto w = std::make_unique<BuildinSlamAlgorithm>();
        EXPECT_EQ(w->init(nullptr), 0);
        w->setDisplaySize(720, 1280);
        VqeRequirement requirement;
        requirement.setAlgorithm(17);
        w->enableAlgorithm(requirement);
        return w;
    }
    vqe_AR_effect_data_st* run(BuildinSlamAlgorithm& w) {
        w.process(pixels.data(), 4, 4, 0, 0, bundle, 1, 1, &effectManager);
        effectManager.getEventSystem()->processNtf(10000);
        return static_cast<vqe_AR_effect_data_st*>(bundle.GetHandle("ar_pose_handle"));
    }

    ScriptedArCamera host;
    ScopedHostHooks hooks;
    std::vector<uint8_t> pixels = std::vector<uint8_t>(64, 1);
    VRC::CBundle bundle;
    VQE::EffectManager effectManager;
    PlaneEvents events;
};

const char* kTracking = R"({"states": [2], "poses": [{"translation": [1, 2, 3]}],
    "intrinsics": [500, 500, 360, 640], "configuration": {"kind": 1, "planeDetection": false}})";

}  // namespace

TEST(BuildinSlamStates, HostStatesMapToTrackingStates) {
    const int32_t rows[][2] = {{-1, -1}, {0, 0}, {1, 2}, {2, 1}, {5, 0}};
    for (const auto& row : rows) {
        EXPECT_EQ(BuildinSlamTask::slamCameraState2TarnSlamTrackingState(row[0]), row[1]) << row[0];
    }
}

TEST_F(BuildinSlamTest, HostStateAndPoseReachTheRecord) {
    const struct {
        int host;
        int tracking;
    } rows[] = {{1, 2}, {2, 1}, {5, 0}};
    for (const auto& row : rows) {
        auto w = ready(std::string(R"({"states": [)") + std::to_string(row.host) +
                       R"(], "poses": [{"translation": [1, 2, 3]}], "intrinsics": [500, 500, 360, 640]})");
        vqe_AR_effect_data_st* record = run(*w);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->trackingState, row.tracking) << row.host;
        EXPECT_EQ(record->cameraTranslation[2], 3.0f);
        EXPECT_EQ(record->platformCamera, w->camera());
    }
}

TEST_F(BuildinSlamTest, ProjectionFromIntrinsicsOrTheFallbackPerspective) {
    auto w = ready(kTracking);
    vqe_AR_effect_data_st* record = run(*w);
    EXPECT_FLOAT_EQ(record->projection[0], 1000.0f / 720);
    EXPECT_FLOAT_EQ(record->projection[5], 1000.0f / 1280);
    EXPECT_FLOAT_EQ(record->projection[11], -2.0f * 100.0f * 0.01f / (100.0f - 0.01f));

    auto fallback = ready(R"({"states": [2], "intrinsics": [500, 500, 360, 0]})");
    record = run(*fallback);
    const float n = 0.001f, f = 100.0f;
    const float a = std::tan(1.57f / 2) * n;
    const float b = a * (720.0f / 1280.0f);
    EXPECT_FLOAT_EQ(record->projection[0], n / b);
    EXPECT_FLOAT_EQ(record->projection[5], n / a);
    EXPECT_FLOAT_EQ(record->projection[10], -(f + n) / (f - n));
    EXPECT_FLOAT_EQ(record->projection[11], -2 * f * n / (f - n));
    EXPECT_FLOAT_EQ(record->projection[14], -1.0f);
    EXPECT_FLOAT_EQ(record->projection[2], 0.0f);
}

TEST_F(BuildinSlamTest, ValidHitWithoutPlaneIsAcceptedWithAnchorAndEvent) {
    auto w = ready(R"({"states": [2], "configuration": {"kind": 1, "planeDetection": true},
        "planes": [{"identifier": "floor", "offset": 0.5, "normal": [0, 1, 0]}],
        "hitTest": {"result": 0, "plane": "floor"}, "hitPose": {"translation": [0, 0, -2]}})");
    ASSERT_TRUE(w->planeDetection());
    ASSERT_EQ(w->click().flag, 1);
    vqe_AR_effect_data_st* record = run(*w);
    EXPECT_EQ(record->planeType, 1);
    EXPECT_TRUE(record->planeHit);
    EXPECT_TRUE(record->valid);
    EXPECT_TRUE(record->newPlane);
    EXPECT_STREQ(record->plane.name, "floor");
    EXPECT_EQ(record->planeTranslation[2], -2.0f);
    const std::vector<std::string> calls = host.calls();
    auto at = [&](const std::string& call) { return std::find(calls.begin(), calls.end(), call) - calls.begin(); };
    EXPECT_LT(at("anchorRemoveAction(c1, hitTestResult)"), at("anchorAddOrUpdateAction(c1, hitTestResult)"));
    EXPECT_LT(at("anchorAddOrUpdateAction(c1, hitTestResult)"), long(calls.size()));
    ASSERT_EQ(events.planes.size(), 1u);
    EXPECT_EQ(events.planes[0].offset, 0.5f);
    EXPECT_EQ(events.planes[0].T[2], -2.0f);
    EXPECT_EQ(w->click().flag, 0);
    EXPECT_EQ(w->lastPlaneType(), 1);
}

TEST_F(BuildinSlamTest, InvalidHitAfterAnUnknownPlaneIsRejected) {
    auto w = ready(R"({"states": [2], "configuration": {"kind": 1, "planeDetection": true},
        "hitTest": {"result": 0, "plane": ""}})");
    // The last published record held plane "old" of type 0.
    vqe_AR_effect_data_st* published = w->record(w->readSlot());
    std::strcpy(published->plane.name, "old");
    published->planeType = 0;
    w->SetResult(bundle);
    ASSERT_EQ(w->lastPlaneType(), 0);
    vqe_AR_effect_data_st* record = run(*w);
    EXPECT_EQ(record->planeType, 0);
    EXPECT_FALSE(record->planeHit);
    EXPECT_FALSE(record->valid);
    EXPECT_FALSE(record->newPlane);
    EXPECT_STREQ(record->plane.name, "old");
    EXPECT_TRUE(events.planes.empty());
    EXPECT_EQ(host.count("anchorRemoveAction"), 0);
    EXPECT_EQ(w->click().flag, 1);
}

TEST_F(BuildinSlamTest, PlaneDetectionOffGivesAValidRecordWithoutEvent) {
    auto w = ready(kTracking);
    EXPECT_FALSE(w->planeDetection());
    vqe_AR_effect_data_st* record = run(*w);
    EXPECT_TRUE(record->valid);
    EXPECT_FALSE(record->planeHit);
    EXPECT_EQ(record->planeType, -1);
    EXPECT_TRUE(events.planes.empty());
    EXPECT_EQ(host.count("hitTestPlaneGetter"), 0);
}

TEST_F(BuildinSlamTest, CameraReleasedByTheHostIsNeverUsedAgain) {
    auto w = ready(kTracking);
    run(*w);
    void* camera = w->camera();
    ASSERT_NE(camera, nullptr);
    VRC::MessageCenter::sendMessage(769, reinterpret_cast<long>(camera), 0, "");
    VRC::MainRunLoop::instance().pump();
    EXPECT_EQ(w->camera(), nullptr);
    host.clearCalls();
    run(*w);
    w.reset();
    EXPECT_TRUE(host.calls().empty());  // no hook, not even the deallocator
    EXPECT_EQ(host.badUses(), 0);
}

TEST_F(BuildinSlamTest, ReleaseDeallocatesAndTouchesNeverClick) {
    auto w = ready(kTracking);
    run(*w);
    EXPECT_EQ(w->click().flag, 1);  // no plane detection: the click stays
    VQS::HitEmptyPlaneEvent hit{0.3f, 0.7f, 0};
    const VQS::NtfEvent<VQS::HitEmptyPlaneEvent> event(hit, VQS::EVENT_QUEUE_LAYER_5);
    EXPECT_TRUE(w->handleHitEmptyPlaneEvent(&event));
    EXPECT_EQ(w->click().x, 0.3f);
    w.reset();
    EXPECT_EQ(host.liveCameras(), 0);
    EXPECT_EQ(host.count("cameraDeallocator(c1)"), 1);
}

namespace {
// A host whose state hook hangs until the test lets it go: the queued task
// stays in flight on the camera.
std::atomic<bool> g_stateHookStuck{false};
int stuckStateGetter(void* camera) {
    while (g_stateHookStuck.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return ScriptedArCamera::cameraStateGetter(camera);
}
}  // namespace

TEST_F(BuildinSlamTest, ReleaseWithAStuckTaskEndsAtItsDeadlineAndTheTaskReleasesTheCamera) {
    VRC::SingleThreadWorker worker;
    ASSERT_TRUE(worker.start(131072));
    auto w = ready(kTracking);
    w->setSync(false);
    w->attachWorker(&worker);
    g_stateHookStuck = true;
    SlamCameraEventHandler::cameraStateGetter = &stuckStateGetter;
    run(*w);
    ASSERT_TRUE(w->inFlight());
    calv_test::LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    w->release();
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(BuildinSlamAlgorithm::kTaskDeadlineMs));
    EXPECT_LT(waited, std::chrono::milliseconds(BuildinSlamAlgorithm::kTaskDeadlineMs * 3));
    EXPECT_EQ(log.count("did not finish within"), 1);
    EXPECT_EQ(w->camera(), nullptr);
    // The running task still asks about the camera: nothing released it yet.
    EXPECT_EQ(host.count("cameraDeallocator(c1)"), 0);
    g_stateHookStuck = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (w->inFlight() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(w->inFlight());
    EXPECT_EQ(host.count("cameraDeallocator(c1)"), 1) << "the task's end released the camera";
    EXPECT_EQ(host.liveCameras(), 0);
    EXPECT_EQ(host.badUses(), 0);
    w.reset();
    worker.stop();
}

TEST_F(BuildinSlamTest, GesturesAreEchoedButATouchNeverClicks) {
    auto w = ready(R"({"states": [2], "configuration": {"kind": 1, "planeDetection": true},
        "hitTest": {"result": -1}})");
    run(*w);  // the start-up click finds nothing and stays armed
    w->handleHitEmptyPlaneEvent(nullptr);
    struct Touch {
        float x, y;
        uint8_t pending, kind;
    } touch{0.1f, 0.9f, 1, 0};
    VQE::AlgorithmMessage m;
    m.type = 1;
    m.bundle.SetHandle("slam_touch", &touch);
    w->dealMessage(m);
    EXPECT_EQ(w->click().x, 0.5f);  // still the start-up click
    float scale[2] = {2.0f, 3.0f};
    VQE::AlgorithmMessage s;
    s.type = 3;
    s.bundle.SetHandle("slam_scale", scale);
    w->dealMessage(s);
    vqe_AR_effect_data_st* record = run(*w);
    EXPECT_TRUE(record->touched);
    EXPECT_EQ(record->touchPoint[1], 0.9f);
    EXPECT_TRUE(record->scaled);
    EXPECT_EQ(record->scale[1], 3.0f);
    EXPECT_FALSE(record->defaultClick);  // only the first task after the set-up carries it
}
