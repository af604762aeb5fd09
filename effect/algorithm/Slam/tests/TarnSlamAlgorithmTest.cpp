// The plane-tracking wrapper against the scripted tracker.

#include <gtest/gtest.h>

#include <cjson/cJSON.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "effect/ZaskAlgorithm/AlgorithmManager.h"
#include "effect/algorithm/Slam/TarnSlamAlgorithm.h"
#include "effect/base/EffectManager.h"
#include "effect/base/ResourceFinder.h"
#include "effect/effect_framework/event/IEventProducer.h"
#include "effect/effect_framework/event/VqeEvents.h"
#include "plane_slam/testing/ScriptedTarnSlam.h"
#include "render_core/core/CBundle.h"
#include "render_core/testing/LogCapture.h"
#include "render_core/util/async/worker/SingleThreadWorker.h"

using plane_slam::testing::ScriptedTarnSlam;
using VQE::TarnSlamAlgorithm;
using VQE::vqe_AR_effect_data_st;

namespace {

struct SlamFolder {
    std::string path;
    explicit SlamFolder(bool withModel) {
        char name[] = "/tmp/calv_slam_XXXXXX";
        path = mkdtemp(name);
        mkdir((path + "/slammodel").c_str(), 0755);
        if (withModel) std::ofstream(path + "/slammodel/zvslammodel_v5.0.model") << "slam";
    }
    ~SlamFolder() {
        ResFinder::GetResCollect()->detach(this);
        std::system(("rm -rf " + path).c_str());
    }
    std::string write(const std::string& name, const std::string& text) const {
        std::ofstream(path + "/" + name) << text;
        return path + "/" + name;
    }
};

VqeRequirement bit(int index) {
    VqeRequirement requirement;
    requirement.setAlgorithm(index);
    return requirement;
}

TarnSLAM_Pose pose(float tx, float ty, float tz, int32_t status = 1) {
    TarnSLAM_Pose p{};
    p.R[0] = p.R[4] = p.R[8] = 1.0f;
    p.T[0] = tx;
    p.T[1] = ty;
    p.T[2] = tz;
    p.status = status;
    return p;
}

struct PlaneEvents : VQS::IEventProducer {
    std::vector<VQS::NewPlaneEvent> planes;
    bool onPlane(const VQS::NtfEvent<VQS::NewPlaneEvent>* e) {
        planes.push_back(e->m_data);
        return true;
    }
};

class TarnSlamWrapperTest : public ::testing::Test {
protected:
    void SetUp() override {
        finder = std::make_unique<ResourceFinder>(&folder, ResourceFinder::createFromFileDir(&folder, folder.path.c_str()),
                                                  nullptr);
        events.InitEventSystem(effectManager.getEventSystem());
        ASSERT_TRUE(events.addConsumerFunc(&PlaneEvents::onPlane));
        slam.plane.offset = 0.25f;
        slam.plane.normal[1] = 1.0f;
        slam.planePose = pose(1, 2, 3);
        slam.intrinsic = {500, 500, 360, 640};
    }
    std::unique_ptr<TarnSlamAlgorithm> ready(int bitIndex = 3) {
        auto w = std::make_unique<TarnSlamAlgorithm>(1 << bitIndex);
        EXPECT_EQ(w->init(finder.get()), 0);
        w->setDisplaySize(720, 1280);
        w->enableAlgorithm(bit(bitIndex));
        w->InitEventSystem(effectManager.getEventSystem());
        return w;
    }
    vqe_AR_effect_data_st* run(TarnSlamAlgorithm& w) {
        w.process(pixels.data(), 48, 64, 0, 0, bundle, 1, 1, &effectManager);
        effectManager.getEventSystem()->processNtf(10000);
        return static_cast<vqe_AR_effect_data_st*>(bundle.GetHandle("ar_pose_handle"));
    }
    void configure(const char* key, const std::string& path) {
        VRC::CBundle paths;
        paths.SetString(key, path);
        bundle.SetBundle("algorithm_param_config_path", paths);
    }
    static VQE::AlgorithmMessage message(int kind, const char* handle = nullptr, void* payload = nullptr) {
        VQE::AlgorithmMessage m;
        m.type = kind;
        if (handle) m.bundle.SetHandle(handle, payload);
        return m;
    }

    ScriptedTarnSlam slam;
    SlamFolder folder{true};
    std::unique_ptr<ResourceFinder> finder;
    std::vector<uint8_t> pixels = std::vector<uint8_t>(48 * 64, 7);
    VRC::CBundle bundle;
    VQE::EffectManager effectManager;
    PlaneEvents events;
};

}  // namespace

TEST(TarnSlamVersions, ConfigurationStringsAndExtraFiles) {
    const struct {
        const char* text;
        int32_t code;
    } strings[] = {{"0.0", 0}, {"Debug", 0}, {"1.1.0", 2}, {"HorizontalPlaneTracking", 2}, {"foo", 2},
                   {"1.1", 3}, {"RegionTracking", 3}, {"1.8", 4}, {"VisualOdometry", 4}, {"1.2", 5},
                   {"VerticalPlaneTracking", 5}, {"1.3", 6}, {"GeneralPlaneTracking", 6}, {"0.3", 7},
                   {"CircleTracking", 7}, {"2.1", 8}, {"VisualOdometryPlusPlus", 8}};
    for (const auto& row : strings) EXPECT_EQ(TarnSlamAlgorithm::versionFromString(row.text), row.code) << row.text;

    TarnSlamAlgorithm wrapper(8);
    const struct {
        const char* json;
        int32_t code;
    } extras[] = {{R"({"worldTracking":{"planeDetection":[1,2]}})", 6},
                  {R"({"worldTracking":{"planeDetection":[2]}})", 5},
                  {R"({"worldTracking":{"planeDetection":[]}})", 2},
                  {R"({"worldTracking":{}})", 2},
                  {R"({"other":1})", 2}};
    for (const auto& row : extras) {
        cJSON* json = cJSON_Parse(row.json);
        EXPECT_EQ(wrapper.parseSlamVersionWithExtraFile(json), row.code) << row.json;
        cJSON_Delete(json);
    }
}

TEST_F(TarnSlamWrapperTest, ParameterFilesChooseTheVersionAndAreReadWhenThePathChanges) {
    auto w = ready(3);
    run(*w);
    EXPECT_EQ(w->version(), 3);  // no file: the AR default
    EXPECT_EQ(slam.last("initTarnSLAMFromBuffer"), "initTarnSLAMFromBuffer(device=" +
                                                       slam.seen().device + ", model=slam, version=3, orientation=0)");

    configure("AR", folder.write("config.json", R"({"slamVersion":"VisualOdometry","withDepth":true})"));
    run(*w);
    EXPECT_EQ(w->version(), 4);
    EXPECT_TRUE(w->withDepth());
    EXPECT_EQ(slam.last("setTarnSLAMVersion"), "setTarnSLAMVersion(t1, 4)");

    configure("AR", folder.write("extra.json", R"({"worldTracking":{"planeDetection":[1,2]}})"));
    run(*w);
    EXPECT_EQ(w->version(), 6);

    bundle.SetInt("slm_set_version", 7);
    run(*w);
    EXPECT_EQ(w->version(), 7);
    bundle.SetInt("slm_set_version", 0);
    run(*w);
    EXPECT_EQ(w->version(), 7);  // the file is read again only when its path changes

    // A path that climbs out of its folder is refused and changes nothing.
    calv_test::LogCapture log;
    configure("AR", "../outside/config.json");
    run(*w);
    EXPECT_EQ(w->version(), 7);
    EXPECT_GE(log.count("parameter file refused"), 1);

    // The AR_Plane wrapper reads its own key.
    auto plane = ready(17);
    configure("AR_Plane", folder.write("config2.json", R"({"slamVersion":"1.2"})"));
    run(*plane);
    EXPECT_EQ(plane->version(), 5);
}

TEST_F(TarnSlamWrapperTest, TouchesOfKindZeroClickAndDisabledTouchBlocksTouchesAndHits) {
    auto w = ready();
    run(*w);  // consumes the start-up click
    EXPECT_EQ(w->click().flag, 0);
    struct Touch {
        float x, y;
        uint8_t pending, kind;
    } touch{0.2f, 0.3f, 1, 1};
    auto m = message(1, "slam_touch", &touch);
    w->dealMessage(m);
    EXPECT_TRUE(w->gestures().touched);
    EXPECT_EQ(w->gestures().touchKind, 1);
    EXPECT_EQ(w->click().flag, 0);
    touch.kind = 0;
    w->dealMessage(m);
    EXPECT_EQ(w->click().flag, 1);
    EXPECT_EQ(w->click().x, 0.2f);

    vqe_AR_effect_data_st* record = run(*w);
    EXPECT_TRUE(record->newPlane);
    EXPECT_EQ(record->touchPoint[0], 0.2f);
    ASSERT_EQ(events.planes.size(), 2u);  // the start-up click and this one
    EXPECT_EQ(events.planes[1].screenPosX, 0.2f);
    EXPECT_EQ(events.planes[1].T[2], 3.0f);
    EXPECT_EQ(events.planes[1].offset, 0.25f);

    configure("AR", folder.write("touch.json", R"({"disableTouchEvent":true})"));
    run(*w);
    ASSERT_TRUE(w->touchDisabled());
    touch = {0.7f, 0.7f, 1, 0};
    w->dealMessage(m);
    VQS::HitEmptyPlaneEvent hit{0.9f, 0.9f, 0};
    const VQS::NtfEvent<VQS::HitEmptyPlaneEvent> hitEvent(hit, VQS::EVENT_QUEUE_LAYER_5);
    EXPECT_FALSE(w->handleHitEmptyPlaneEvent(&hitEvent));
    EXPECT_EQ(w->click().flag, 0);
    EXPECT_NE(w->gestures().touchPoint[0], 0.7f);
}

TEST_F(TarnSlamWrapperTest, HitEmptyPlaneEventArmsTheClick) {
    auto w = ready();
    run(*w);
    VQS::HitEmptyPlaneEvent hit{0.4f, 0.6f, 0};
    effectManager.getEventSystem()->ntfEvent(VQS::NtfEvent<VQS::HitEmptyPlaneEvent>(hit, VQS::EVENT_QUEUE_LAYER_5));
    effectManager.getEventSystem()->processNtf(10000);
    EXPECT_EQ(w->click().flag, 1);
    EXPECT_EQ(w->click().x, 0.4f);
}

TEST_F(TarnSlamWrapperTest, FirstUsableRunSelectsThePlaneAndConsumesTheClick) {
    slam.poses = {pose(0, 0, 0, 0), pose(0.5f, 0, 0)};
    auto w = ready();
    vqe_AR_effect_data_st* record = run(*w);
    EXPECT_FALSE(record->valid);
    EXPECT_EQ(w->click().flag, 1);
    EXPECT_TRUE(events.planes.empty());
    record = run(*w);
    EXPECT_TRUE(record->valid);
    EXPECT_TRUE(record->newPlane);
    EXPECT_EQ(record->planeType, 1);
    EXPECT_EQ(record->plane.offset, 0.25f);
    EXPECT_EQ(record->planeTranslation[1], 2.0f);
    EXPECT_EQ(record->cameraTranslation[0], 0.5f);
    EXPECT_EQ(w->click().flag, 0);
    ASSERT_EQ(events.planes.size(), 1u);
    EXPECT_FALSE(events.planes[0].by_SLAM_2_0);
    EXPECT_EQ(events.planes[0].screenPosX, 0.5f);
    EXPECT_EQ(w->lastPlaneType(), 1);
    // Projection from the display intrinsics, far plane 100.
    const float n = 0.01f, f = 100.0f;
    EXPECT_FLOAT_EQ(record->projection[0], 1000.0f / 720);
    EXPECT_FLOAT_EQ(record->projection[2], 0.0f);
    EXPECT_FLOAT_EQ(record->projection[5], 1000.0f / 1280);
    EXPECT_FLOAT_EQ(record->projection[10], -(f + n) / (f - n));
    EXPECT_FLOAT_EQ(record->projection[11], -2 * f * n / (f - n));
    EXPECT_FLOAT_EQ(record->projection[14], -1.0f);
    EXPECT_EQ(slam.outstandingArrays(), 0);
}

TEST_F(TarnSlamWrapperTest, FarPoseIsInvalidAndLogged) {
    auto w = ready();
    run(*w);
    slam.poses = {pose(150, 0, 0)};
    calv_test::LogCapture log;
    vqe_AR_effect_data_st* record = run(*w);
    EXPECT_FALSE(record->valid);
    EXPECT_EQ(log.count("TarnSlamTask::checkSlamData: track 150.000000, 0.000000, 0.000000 error"), 1);
}

TEST_F(TarnSlamWrapperTest, VersionFiveWithoutPlaneOrClickUsesTheOriginAndKeepsThePlane) {
    auto w = ready();
    configure("AR", folder.write("v5.json", R"({"slamVersion":"1.2"})"));
    run(*w);  // consumes the start-up click
    slam.clearCalls();
    events.planes.clear();
    w->resetState();
    vqe_AR_effect_data_st* record = run(*w);
    EXPECT_EQ(slam.count("getPlanePoseOnOrigin"), 1);
    EXPECT_EQ(slam.count("getPlanePose("), 0);
    EXPECT_TRUE(record->valid);
    EXPECT_FALSE(record->newPlane);
    EXPECT_EQ(record->planeType, -1);
    EXPECT_TRUE(events.planes.empty());
}

TEST_F(TarnSlamWrapperTest, EnablingAndOrientationRecreateTheTrackerAndAFailedCreationIsFinal) {
    auto w = ready();
    run(*w);
    EXPECT_EQ(slam.createdTrackers(), 1);
    w->enableAlgorithm(bit(3));
    EXPECT_EQ(slam.count("destroyTarnSLAM(t1)"), 1);
    EXPECT_EQ(w->tracker(), nullptr);
    run(*w);
    EXPECT_EQ(slam.createdTrackers(), 2);
    bundle.SetInt("frame_device_orientation", 1);
    run(*w);
    EXPECT_EQ(slam.createdTrackers(), 3);
    EXPECT_NE(slam.last("initTarnSLAMFromBuffer").find("orientation=1"), std::string::npos);

    slam.initCode = 5;
    w->enableAlgorithm(bit(3));
    calv_test::LogCapture log;
    EXPECT_EQ(run(*w)->valid, false);
    run(*w);
    EXPECT_TRUE(w->creationFailed());
    EXPECT_EQ(slam.count("initTarnSLAMFromBuffer"), 4);  // never retried
    EXPECT_EQ(log.count("TarnSlamAlgorithm: slam created failed"), 1);
    EXPECT_EQ(log.count("m_slam is NULL, Slam init error"), 2);
    ASSERT_TRUE(w->modelLoadInfo());
    w.reset();
    EXPECT_EQ(slam.liveTrackers(), 0);
    EXPECT_EQ(slam.badUses(), 0);
}

TEST_F(TarnSlamWrapperTest, MissingModelFailsTheCreation) {
    SlamFolder empty(false);
    ResourceFinder none(&empty, ResourceFinder::createFromFileDir(&empty, empty.path.c_str()), nullptr);
    TarnSlamAlgorithm w(8);
    w.init(&none);
    w.setDisplaySize(720, 1280);
    w.enableAlgorithm(bit(3));
    w.process(pixels.data(), 48, 64, 0, 0, bundle, 1, 1, nullptr);
    EXPECT_TRUE(w.creationFailed());
    EXPECT_EQ(slam.count("initTarnSLAMFromBuffer"), 0);
}

TEST_F(TarnSlamWrapperTest, QueuedTaskFinishesBeforeEnablingDestroysTheTracker) {
    VRC::SingleThreadWorker worker;
    ASSERT_TRUE(worker.start(131072));
    auto w = ready();
    w->setSync(false);
    w->attachWorker(&worker);
    slam.runDelayMicros = 50000;
    run(*w);
    ASSERT_TRUE(w->inFlight());
    w->enableAlgorithm(bit(3));
    const std::vector<std::string> calls = slam.calls();
    size_t ran = calls.size(), destroyed = calls.size();
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].rfind("runTarnSLAM", 0) == 0) ran = i;
        if (calls[i].rfind("destroyTarnSLAM", 0) == 0 && destroyed == calls.size()) destroyed = i;
    }
    ASSERT_LT(ran, calls.size());
    EXPECT_LT(ran, destroyed);
    EXPECT_EQ(slam.badUses(), 0);
    slam.runDelayMicros = 0;
    w->allRelease();
    worker.stop();
}

TEST_F(TarnSlamWrapperTest, ReleaseWithAStuckTaskEndsAtItsDeadlineAndTheTaskFreesTheTracker) {
    VRC::SingleThreadWorker worker;
    ASSERT_TRUE(worker.start(131072));
    auto w = ready();
    w->setSync(false);
    w->attachWorker(&worker);
    slam.stuck = true;
    run(*w);
    ASSERT_TRUE(w->inFlight());
    void* tracker = w->tracker();
    ASSERT_NE(tracker, nullptr);
    calv_test::LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    w->release();
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(TarnSlamAlgorithm::kTaskDeadlineMs));
    EXPECT_LT(waited, std::chrono::milliseconds(TarnSlamAlgorithm::kTaskDeadlineMs * 3));
    EXPECT_EQ(log.count("did not finish within"), 1);
    EXPECT_EQ(w->tracker(), nullptr);
    // The running task keeps the tracker: nothing destroyed it under the run.
    for (const std::string& call : slam.calls()) EXPECT_NE(call.rfind("destroyTarnSLAM", 0), 0u) << call;
    slam.stuck = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (w->inFlight() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(w->inFlight());
    int destroyed = 0;
    for (const std::string& call : slam.calls()) destroyed += call.rfind("destroyTarnSLAM", 0) == 0;
    EXPECT_EQ(destroyed, 1) << "the task's end freed the tracker";
    EXPECT_EQ(slam.badUses(), 0);
    w->allRelease();
    worker.stop();
}

TEST_F(TarnSlamWrapperTest, MotionMessagesGoToTheTrackerAndAreDroppedWithoutOne) {
    auto w = ready();
    double imu[16] = {1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 1, 0, 0, 0, 1, 9};
    auto combined = message(0, "slam_key_imu", imu);
    w->dealMessage(combined);
    EXPECT_EQ(slam.count("ingestImu"), 0);  // no tracker yet
    run(*w);
    w->dealMessage(combined);
    EXPECT_EQ(slam.last("ingestImu"), "ingestImu(acc=1, gyr=4, gra=0,0,0, rot=7, t=9)");
    double acc[4] = {1, 2, 3, 4};
    auto single = message(7, "slam_imu_acc", acc);
    w->dealMessage(single);
    EXPECT_EQ(slam.last("ingestAcc"), "ingestAcc(1, 2, 3, t=4)");
    double rotation[10] = {1, 0, 0, 0, 1, 0, 0, 0, 2, 5};
    auto orientation = message(10, "slam_imu_wrb", rotation);
    w->dealMessage(orientation);
    EXPECT_EQ(slam.last("ingestOri"), "ingestOri(1, ..., 2, t=5)");
    float pan[3] = {0.1f, 0.2f, 3.0f};
    auto panned = message(2, "slam_pan", pan);
    w->dealMessage(panned);
    auto down = message(5);
    w->dealMessage(down);
    EXPECT_TRUE(w->gestures().panned);
    vqe_AR_effect_data_st* record = run(*w);
    EXPECT_TRUE(record->touchDown || record->panned);
    EXPECT_FALSE(w->gestures().panned);  // cleared once handed to a task
}

TEST_F(TarnSlamWrapperTest, InitBundleOfTheSecondPlatformSelectsTheFullCreation) {
    TarnSlamAlgorithm::SensorAvailabilityConfig::instance().resetForTesting();
    VRC::CBundle init;
    VRC::CBundle android;
    android.SetBool("slam_init_has_acc", true);
    android.SetBool("slam_init_has_gravity", true);
    init.SetBundle("slam_init_bundle_android", android);
    auto w = std::make_unique<TarnSlamAlgorithm>(8);
    w->setInitBundle(&init);
    w->init(finder.get());
    w->setDisplaySize(720, 1280);
    w->enableAlgorithm(bit(3));
    run(*w);
    EXPECT_EQ(slam.count("initTarnSLAMFullFromBuffer"), 1);
    EXPECT_EQ(slam.last("sensors"), "sensors(5, 0)");  // accelerometer and gravity
    EXPECT_TRUE(TarnSlamAlgorithm::SensorAvailabilityConfig::instance().isInitSuccess());
    EXPECT_NE(w->tracker(), nullptr);
    const char* const* list = nullptr;
    EXPECT_EQ(w->getAdditionalResources(list), 1);
    EXPECT_STREQ(list[0], "slammodel/zvslammodel_v5.0.model");
    TarnSlamAlgorithm::SensorAvailabilityConfig::instance().resetForTesting();
}

// Motion messages from another thread while frames re-create the tracker and
// the system finally releases the wrapper: nothing reaches a destroyed tracker.
TEST_F(TarnSlamWrapperTest, MessagesFromAnotherThreadDuringRecreationsAndRelease) {
    slam.setLogging(false);
    auto w = ready();
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        double acc[4] = {1, 2, 3, 4};
        while (!stop.load()) {
            auto m = message(7, "slam_imu_acc", acc);
            w->dealMessage(m);
        }
    });
    for (int frame = 0; frame < 200; ++frame) {
        if (frame % 20 == 0) w->enableAlgorithm(bit(3));
        run(*w);
    }
    w->allRelease();
    stop = true;
    sender.join();
    EXPECT_EQ(w->tracker(), nullptr);
    EXPECT_EQ(slam.badUses(), 0);
    EXPECT_EQ(slam.liveTrackers(), 0);
    EXPECT_EQ(slam.createdTrackers(), 10);
}
