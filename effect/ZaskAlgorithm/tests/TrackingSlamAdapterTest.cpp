// The tracking-AR and plane-tracking SLAM adapters: the calibrated
// intrinsics, the reset pulse from the host's message (also from another
// thread), the "ObjectTrack" keys with the model path kept in its folder,
// the pose record, the SLAM version rules, the AR record hand-over and the
// new-plane event of a touch.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "algorithm_graph/Algorithm/TarnSlam/SlamBuffer.h"
#include "algorithm_graph/Algorithm/TrackingAr/TrackingArBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "scene_engine/testing/OwnedAlgorithms.h"
#include "algorithm_graph/testing/ScriptedAlgorithm.h"
#include "effect/ZaskAlgorithm/AlgorithmResourceFinder.h"
#include "effect/ZaskAlgorithm/TarnSlam/ZaskTarnSlamAdapter.h"
#include "effect/ZaskAlgorithm/TrackingAr/ZaskTrackingArAdapter.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/tests/AdapterTestSupport.h"
#include "effect/ZaskAlgorithm/tests/ManagerFixture.h"
#include "effect/ZaskAlgorithm/tests/TempFolder.h"
#include "effect/base/ResourceFinder.h"
#include "effect/effect_framework/algorithm/AlgorithmResultAR.h"
#include "effect/effect_framework/algorithm/AlgorithmResultTrackingAr.h"
#include "plane_slam/api/TarnSlamVersion.h"
#include "foundation/tests/EngineLogCapture.h"
#include "render_core/testing/LogCapture.h"
#include "platform/device/DeviceIdentity.h"
#include "render_core/core/CBundle.h"
#include "render_core/util/device/DeviceInfo.h"
#include "render_core/util/message/MessageCenter.h"

using namespace VQE;
using LustrinEngine::SharePtr;

namespace {

// Serves every name from one folder.
struct FolderFinder {
    static std::string& folder() {
        static std::string path;
        return path;
    }
    static char* find(void*, const char*, const char* name) {
        const std::string uri = "file://" + folder() + "/" + (name ? name : "");
        return strdup(uri.c_str());
    }
};

std::string calibration(const std::string& devices) { return R"({"deviceNum":1,"devices":[)" + devices + "]}"; }

std::string device(const std::string& name, const std::string& intrinsic) {
    return R"({"deviceStr":")" + name + R"(","intrinsic":[)" + intrinsic + R"(],"timestampD":0.5})";
}

}  // namespace

TEST(TrackingArAdapter, CalibratedIntrinsicsOfThisDevice) {
    calv_test::TempFolder models("calib");
    FolderFinder::folder() = models.path();
    ResourceFinder finder(nullptr, &FolderFinder::find, nullptr);
    platform::overrideDeviceIdentity("iPhone9,1", 12.0f);
    struct Row {
        const char* what;
        std::string file;  // empty: no file
        bool withFinder;
        bool found;
        float fovx, fovy;
        const char* line;
    };
    const Row rows[] = {
        {"the matching entry", calibration(device("iPhone9,1", "1000,1000,360,640")), true, true, 39.6f, 65.2f,
         "valid intrinsic found successfully"},
        {"letter case differs", calibration(device("IPHONE9,1", "1000,1000,360,640")), true, true, 39.6f, 65.2f,
         nullptr},
        {"a product of 0.0005 is invalid", calibration(device("iPhone9,1", "0.0005,1,1,1")), true, false, 0, 0,
         nullptr},
        {"three values: the entry is skipped", calibration(device("iPhone9,1", "1000,1000,360")), true, false, 0, 0,
         nullptr},
        {"another device", calibration(device("iPhone8,1", "1000,1000,360,640")), true, false, 0, 0, nullptr},
        {"no finder", calibration(device("iPhone9,1", "1000,1000,360,640")), false, false, 0, 0, "Error 1"},
        {"no file", "", true, false, 0, 0, "Error 2"},
        {"not JSON", "{deviceNum", true, false, 0, 0, "parse fail"},
        {"no deviceNum", R"({"devices":[]})", true, false, 0, 0, "Error 3"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::filesystem::remove(models.path() + "/calib_cam_paras_v1.0.model");
        if (!row.file.empty()) models.write("calib_cam_paras_v1.0.model", row.file);
        ZaskTrackingArAdapter adapter;
        if (row.withFinder) adapter.setResourceFinder(&finder);
        calv_test::LogCapture log;
        EXPECT_EQ(adapter.initIntrinsicBuffer(), row.found);
        EXPECT_EQ(adapter.intrinsic().m_set, row.found);
        if (row.line) {
            EXPECT_EQ(log.count(row.line), 1);
        }
        if (!row.found) continue;
        EXPECT_NEAR(adapter.intrinsic().m_fovx, row.fovx, 0.05f);
        EXPECT_NEAR(adapter.intrinsic().m_fovy, row.fovy, 0.05f);
        EXPECT_FLOAT_EQ(adapter.intrinsic().m_cy, 640.0f);
        // A second call answers at once, even without the file.
        std::filesystem::remove(models.path() + "/calib_cam_paras_v1.0.model");
        EXPECT_TRUE(adapter.initIntrinsicBuffer());
    }
    platform::clearDeviceIdentityOverride();
}

namespace {

class TrackingFixture : public ::testing::Test {
protected:
    void SetUp() override {
        events.InitEventSystem(effectManager.getEventSystem());
        ASSERT_TRUE(events.addConsumerFunc(&TrackingEvents::tracking));
        ASSERT_TRUE(events.addConsumerFunc(&TrackingEvents::plane));
        manager->getResourceFinder()->setEffectRoots({effect.path(), std::filesystem::current_path().string()});
        calv_test::useFrame(runtime, texture, bundle);
    }
    void TearDown() override { VRC::CCameraInfo::reset(); }

    Zask::GraphNode* freshNode(const char* name, Zask::AlgorithmType type) {
        Zask::Graph* graph = manager->getDefaultGraph();
        graph->removeNode(name);
        return ZaskAdapterBase::getOrCreateNode(graph, name, type);
    }

    void setConfig(const char* key, const std::string& path) {
        VRC::CBundle paths;
        paths.SetString(key, path);
        bundle.SetBundle("algorithm_param_config_path", paths);
    }

    struct TrackingEvents : VQS::IEventProducer {
        std::vector<algorithm_result_tracking_ar_st> poses;
        std::vector<VQS::NewPlaneEvent> planes;
        bool tracking(const VQS::NtfEvent<algorithm_result_tracking_ar_st>* e) {
            EXPECT_EQ(e->m_layer, VQS::EVENT_QUEUE_LAYER_3);
            poses.push_back(e->m_data);
            return true;
        }
        bool plane(const VQS::NtfEvent<VQS::NewPlaneEvent>* e) {
            EXPECT_EQ(e->m_layer, VQS::EVENT_QUEUE_LAYER_3);
            planes.push_back(e->m_data);
            return true;
        }
    };

    void drain() {
        events.poses.clear();
        events.planes.clear();
        effectManager.getEventSystem()->processNtf(10000);
    }

    calv_test::TempFolder effect{"tracking_effect"};
    EffectManager effectManager;
    TrackingEvents events;
    std::unique_ptr<AlgorithmManager> manager = calv_test::makeManager();
    ZaskAlgorithmAdapterManager adapters{manager.get()};
    calv_testing::OwnedAlgorithmResult resultOwner;
    LustrinEngine::LEAlgorithmResult& result = *resultOwner;
    VRC::CBundle bundle;
    vqe_src_texture_st texture;
    ZaskRuntimeInfo runtime;
    ZaskProcessInfo process;
};

}  // namespace

TEST_F(TrackingFixture, ResetPulseFromTheHostMessage) {
    Zask::testing::ScopedScriptedType algorithm(Zask::TRACKING_AR, Zask::testing::AlgorithmScript());
    const bool hadCentre = VRC::MessageCenter::isInitialized();
    VRC::MessageCenter::init();
    {
        ZaskTrackingArAdapter adapter;
        Zask::GraphNode* node = freshNode("tracking_ar_0", Zask::TRACKING_AR);
        ASSERT_NE(node, nullptr);
        auto update = [&] {
            RequirementUpdateContext context{process, runtime, nullptr, false, 0};
            adapter.updateRequirement(node, context);
            return node->getIntParams().at("tracking_ar_reset");
        };
        EXPECT_FALSE(adapter.checkParamDirty(process, runtime));
        EXPECT_TRUE(adapter.Update(22, 0, 0, nullptr)) << "type 22 is ours";
        EXPECT_FALSE(adapter.checkParamDirty(process, runtime)) << "first argument 0 asks for nothing";
        EXPECT_FALSE(adapter.Update(23, 1, 0, nullptr));
        EXPECT_FALSE(adapter.checkParamDirty(process, runtime));

        // The host's message reaches the attached receiver.
        VRC::MessageCenter::sendMessage(22, 1, 0, nullptr);
        EXPECT_TRUE(adapter.checkParamDirty(process, runtime));
        EXPECT_EQ(update(), 1);
        EXPECT_TRUE(adapter.checkParamDirty(process, runtime)) << "the pulse must be taken back";
        EXPECT_EQ(update(), 0);
        EXPECT_FALSE(adapter.checkParamDirty(process, runtime));

        // A reset while the pulse is still marked applied waits for the next update.
        EXPECT_TRUE(adapter.Update(22, 1, 0, nullptr));
        EXPECT_EQ(update(), 1);
        EXPECT_TRUE(adapter.Update(22, 1, 0, nullptr));
        EXPECT_FALSE(adapter.checkParamDirty(process, runtime));
        EXPECT_EQ(update(), 1);
        EXPECT_EQ(update(), 0);
    }
    // The receiver is gone with the adapter.
    VRC::MessageCenter::sendMessage(22, 1, 0, nullptr);
    if (!hadCentre) VRC::MessageCenter::uninit();
}

TEST_F(TrackingFixture, ResetFromAnotherThreadWhileTheFrameThreadUpdates) {
    Zask::testing::ScopedScriptedType algorithm(Zask::TRACKING_AR, Zask::testing::AlgorithmScript());
    ZaskTrackingArAdapter adapter;
    Zask::GraphNode* node = freshNode("tracking_ar_0", Zask::TRACKING_AR);
    ASSERT_NE(node, nullptr);
    std::atomic<bool> done{false};
    std::thread host([&] {
        for (int i = 0; i < 2000; ++i) adapter.Update(22, 1, 0, nullptr);
        done = true;
    });
    int pulses = 0;
    while (!done) {
        adapter.checkParamDirty(process, runtime);
        RequirementUpdateContext context{process, runtime, nullptr, false, 0};
        adapter.updateRequirement(node, context);
        pulses += static_cast<int>(node->getIntParams().at("tracking_ar_reset"));
    }
    host.join();
    RequirementUpdateContext context{process, runtime, nullptr, false, 0};
    adapter.updateRequirement(node, context);
    pulses += static_cast<int>(node->getIntParams().at("tracking_ar_reset"));
    EXPECT_GE(pulses, 1) << "the last request is never lost";
}

TEST_F(TrackingFixture, ObjectTrackKeysAndTheModelPathKeptInItsFolder) {
    Zask::testing::ScopedScriptedType algorithm(Zask::TRACKING_AR, Zask::testing::AlgorithmScript());
    ZaskTrackingArAdapter adapter;
    adapter.setAdapterManager(&adapters);
    calv_test::TempFolder outside("tracking_outside");
    const std::string all = effect.write(
        "track/all.json",
        R"({"modelPath":"models/obj.model","externalTrackingType":2,"externalTrackingPointsThreshold":40,)"
        R"("motionTransitionSmoothness":0.5,"needGyroFilter":true,"tracking_ar_need_plane_img":1,)"
        R"("tracking_ar_plane_img_width":64,"tracking_ar_plane_img_height":32})");
    const std::string climbing = effect.write("track/up.json", R"({"modelPath":"../../x.model"})");
    const std::string absolute = effect.write("track/abs.json", R"({"modelPath":"/etc/passwd"})");
    const std::string partial = effect.write("track/partial.json", R"({"needGyroFilter":false})");
    const std::string foreign = outside.write("foreign.json", R"({"externalTrackingType":9})");
    const std::string bare = "calv_tracking_ar_bare.json";
    { std::ofstream(bare) << R"({"modelPath":"bare.model"})"; }
    // Without a folder, a model name that is a link leading out is refused too.
    const std::string bareLink = "calv_tracking_ar_bare_link.json";
    { std::ofstream(bareLink) << R"({"modelPath":"calv_tracking_ar_link.model"})"; }
    std::filesystem::remove("calv_tracking_ar_link.model");
    std::filesystem::create_symlink(outside.write("x.model", "model"), "calv_tracking_ar_link.model");
    struct Row {
        const char* what;
        std::string path;
        const char* modelPath;  // null: not set
        int64_t type;           // -1: not set
        int64_t gyro;
    };
    const Row rows[] = {
        {"every key", all, nullptr, 2, 1},
        {"a model path climbing out is not set", climbing, nullptr, -1, -1},
        {"an absolute model path is not set", absolute, nullptr, -1, -1},
        {"only the present keys", partial, nullptr, -1, 0},
        {"a file outside the effect is not read", foreign, nullptr, -1, -1},
        {"a path without a folder", bare, "bare.model", -1, -1},
        {"a model link leading out of a path without a folder", bareLink, nullptr, -1, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Zask::GraphNode* node = freshNode("tracking_ar_0", Zask::TRACKING_AR);
        bundle = VRC::CBundle();
        setConfig("ObjectTrack", row.path);
        EXPECT_TRUE(adapter.checkParamDirty(process, runtime)) << "a new path";
        RequirementUpdateContext context{process, runtime, nullptr, false, 0};
        adapter.updateRequirement(node, context);
        EXPECT_FALSE(adapter.checkParamDirty(process, runtime)) << "the same path";
        const auto& ints = node->getIntParams();
        const auto& strings = node->getStringParams();
        const std::string expectModel =
            row.path == all ? effect.path() + "/track/models/obj.model" : (row.modelPath ? row.modelPath : "");
        EXPECT_EQ(strings.count("tracking_ar_model_path") ? strings.at("tracking_ar_model_path") : "", expectModel);
        EXPECT_EQ(ints.count("tracking_ar_ext_tracking_type") ? ints.at("tracking_ar_ext_tracking_type") : -1,
                  row.type);
        EXPECT_EQ(ints.count("tracking_ar_need_gyro") ? ints.at("tracking_ar_need_gyro") : -1, row.gyro);
        if (row.path == all) {
            EXPECT_EQ(ints.at("tracking_ar_ext_points_threshold"), 40);
            EXPECT_FLOAT_EQ(node->getFloatParams().at("tracking_ar_smoothness"), 0.5f);
            EXPECT_EQ(ints.at("tracking_ar_plane_img_height"), 32);
        }
    }
    std::filesystem::remove(bare);
    std::filesystem::remove(bareLink);
    std::filesystem::remove("calv_tracking_ar_link.model");
}

TEST(TrackingArConfigText, NumbersPastTheRangeStopAtItsEndsAndOtherTextsAreRefused) {
    TrackingArConfig config;
    ASSERT_TRUE(parseTrackingArConfig(
        R"({"externalTrackingType":1e300,"externalTrackingPointsThreshold":-1e300,"tracking_ar_plane_img_width":12.7})",
        "fx/track/ObjectTrack.json", config));
    const std::vector<std::pair<std::string, int64_t>> want = {{"tracking_ar_ext_tracking_type", INT64_MAX},
                                                                {"tracking_ar_ext_points_threshold", INT64_MIN},
                                                                {"tracking_ar_plane_img_width", 12}};
    EXPECT_EQ(config.ints, want);
    EXPECT_FALSE(config.hasSmoothness);
    for (const char* text : {"", "{", "[1,", "nul"}) {
        EXPECT_FALSE(parseTrackingArConfig(text, "fx/ObjectTrack.json", config)) << text;
        EXPECT_TRUE(config.ints.empty());
    }
}

TEST_F(TrackingFixture, CameraAvailabilityOnlyWithTheForwardCamera) {
    Zask::testing::ScopedScriptedType algorithm(Zask::TRACKING_AR, Zask::testing::AlgorithmScript());
    ZaskTrackingArAdapter adapter;
    const float intrinsic[9] = {500, 0, 360, 0, 500, 640, 0, 0, 1};
    struct Row {
        int forward;  // -1: no key
        bool known;
        int64_t available;
    };
    for (const Row row : {Row{-1, true, 0}, Row{0, true, 0}, Row{1, false, 0}, Row{1, true, 1}}) {
        SCOPED_TRACE(std::to_string(row.forward) + (row.known ? " known" : " unknown"));
        VRC::CCameraInfo::reset();
        if (row.known) VRC::CCameraInfo::setCamIntrinsic(intrinsic);
        bundle = VRC::CBundle();
        if (row.forward >= 0) bundle.SetBool("device_rotation_forward", row.forward == 1);
        Zask::GraphNode* node = freshNode("tracking_ar_0", Zask::TRACKING_AR);
        RequirementUpdateContext context{process, runtime, nullptr, false, 0};
        adapter.updateRequirement(node, context);
        EXPECT_EQ(node->getIntParams().at("tracking_ar_is_arkit_available"), row.available);
    }
}

TEST_F(TrackingFixture, PoseRecordKeepsTheNodeOrder) {
    ZaskTrackingArAdapter adapter;
    SharePtr<Zask::TrackingArBuffer> buffer(new Zask::TrackingArBuffer());
    result.addResult(Zask::TRACKING_AR, buffer.get());
    auto target = std::make_unique<algorithm_result_tracking_ar_st>();
    ConversionContext context{process, runtime, nullptr, target.get(), nullptr, &result, &effectManager};
    {
        calv_testing::EngineLogCapture log;
        EXPECT_FALSE(adapter.zask2OldAlgorithmResult(context)) << "no info";
        EXPECT_EQ(log.count("LEAssert"), 0);
    }
    buffer->info = SharePtr<Zask::TrackingArInfo>(new Zask::TrackingArInfo());
    Zask::TrackingArInfo& info = *buffer->info;
    info.objectId = 4;
    info.status = 1;
    info.accuracy = 2;
    info.isMirrored = true;
    for (int k = 0; k < 16; ++k) {
        info.pose[k] = static_cast<float>(k);
        info.projection[k] = static_cast<float>(100 + k);
    }
    ASSERT_TRUE(adapter.zask2OldAlgorithmResult(context));
    EXPECT_EQ(bundle.GetHandle("tracking_ar"), target.get());
    for (int k = 0; k < 16; ++k) {
        EXPECT_FLOAT_EQ(target->pose[k], static_cast<float>(k));
        EXPECT_FLOAT_EQ(target->projection.m[k], static_cast<float>(100 + k));
    }
    EXPECT_TRUE(target->isMirrored);
    drain();
    ASSERT_EQ(events.poses.size(), 1u);
    EXPECT_EQ(events.poses[0].objectId, 4);
    EXPECT_FLOAT_EQ(events.poses[0].projection.m[15], 115.0f);
    {
        ConversionContext noTarget{process, runtime, nullptr, nullptr, nullptr, &result, &effectManager};
        calv_testing::EngineLogCapture log;
        EXPECT_FALSE(adapter.zask2OldAlgorithmResult(noTarget));
        EXPECT_EQ(log.count("trackingArResult"), 1);
    }
    target->clear();
    EXPECT_EQ(target->objectId, 0);
    EXPECT_FLOAT_EQ(target->projection.m[15], 0.0f);
}

TEST(TarnSlamVersion, TextsOfTheTable) {
    struct Row {
        const char* text;
        bool known;
        int version;
    };
    const Row rows[] = {{"0.0", true, 0},          {"Debug", true, 0},     {"1.1.0", true, 2},
                        {"1.1", true, 3},          {"VisualOdometry", true, 4}, {"1.2", true, 5},
                        {"GeneralPlaneTracking", true, 6}, {"0.3", true, 7}, {"VisualOdometryPlusPlus", true, 8},
                        {"visualodometry", false, 0},      {"", false, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        TarnSLAM_Version version = TARN_SLAM_VERSION_DEBUG;
        EXPECT_EQ(tarnSlamVersionOfText(row.text, version), row.known);
        if (row.known) {
            EXPECT_EQ(version, row.version);
        }
    }
}

TEST_F(TrackingFixture, SlamVersionFromTheArFiles) {
    Zask::testing::ScopedScriptedType algorithm(Zask::SLAM_TARN, Zask::testing::AlgorithmScript());
    struct Row {
        const char* what;
        const char* key;
        const char* file;
        std::string text;
        int version;
        bool depth;
    };
    const Row rows[] = {
        {"VisualOdometry", "AR", "ar.json", R"({"slamVersion":"VisualOdometry"})", 4, false},
        {"1.1.0", "AR", "ar.json", R"({"slamVersion":"1.1.0","withDepth":true})", 2, true},
        {"an unknown text", "AR", "ar.json", R"({"slamVersion":"9.9"})", 2, false},
        {"planes 1 and 2", "AR", "extra.json", R"({"worldTracking":{"planeDetection":[1,2]}})", 6, false},
        {"plane 2", "AR", "extra.json", R"({"worldTracking":{"planeDetection":[2]}})", 5, false},
        {"plane 1", "AR", "extra.json", R"({"worldTracking":{"planeDetection":[1]}})", 2, false},
        {"no planes", "AR", "extra.json", R"({})", 2, false},
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ZaskTarnSlamAdapter adapter;
        adapter.setAdapterManager(&adapters);
        adapter.attachManager(&effectManager);
        const std::string path = effect.write("ar" + std::to_string(index++) + "/" + row.file, row.text);
        bundle = VRC::CBundle();
        setConfig(row.key, path);
        EXPECT_TRUE(adapter.checkParamDirty(process, runtime));
        EXPECT_EQ(adapter.getVersion(), row.version);
        EXPECT_EQ(adapter.withDepth(), row.depth);
        Zask::GraphNode* node = freshNode("tarnSlam_0", Zask::SLAM_TARN);
        RequirementUpdateContext context{process, runtime, nullptr, false, 0};
        adapter.updateRequirement(node, context);
        EXPECT_EQ(node->getIntParams().at("tarn_slam_version"), row.version);
        EXPECT_EQ(node->getIntParams().at("tarn_slam_with_depth"), row.depth ? 1 : 0);
        EXPECT_FALSE(adapter.checkParamDirty(process, runtime)) << "sent once";
        // The same path is not read again, even when the file changes.
        effect.write(path.substr(effect.path().size() + 1), R"({"slamVersion":"Debug"})");
        EXPECT_FALSE(adapter.checkParamDirty(process, runtime));
        EXPECT_EQ(adapter.getVersion(), row.version);
    }
}

TEST_F(TrackingFixture, SlamDefaultsByRequirementWithoutAFile) {
    Zask::testing::ScopedScriptedType algorithm(Zask::SLAM_TARN, Zask::testing::AlgorithmScript());
    ZaskTarnSlamAdapter adapter;
    Zask::GraphNode* node = freshNode("tarnSlam_0", Zask::SLAM_TARN);
    ASSERT_NE(node, nullptr);
    // The first frame still sees {3}: the update that records the graph's
    // choice runs after the check.
    EXPECT_TRUE(adapter.checkParamDirty(process, runtime));
    EXPECT_EQ(adapter.getVersion(), 3);
    ZaskProcessInfo plane;
    plane.zaskRequirement.enableRequiremnetBit(17);
    RequirementUpdateContext context{plane, runtime, &effectManager, false, 0};
    adapter.updateRequirement(node, context);
    EXPECT_EQ(node->getIntParams().at("tarn_slam_version"), 3);
    // Now {17}, with the manager held: the default becomes 4, sent once.
    EXPECT_TRUE(adapter.checkParamDirty(plane, runtime));
    EXPECT_EQ(adapter.getVersion(), 4);
    adapter.updateRequirement(node, context);
    EXPECT_EQ(node->getIntParams().at("tarn_slam_version"), 4);
    EXPECT_FALSE(adapter.checkParamDirty(plane, runtime));

    // A new graph without the node resets the adapter at node creation.
    manager->getDefaultGraph()->removeNode("tarnSlam_0");
    ASSERT_NE(adapter.getOrCreateNode(VqeRequirement(), manager->getDefaultGraph()), nullptr);
    EXPECT_EQ(adapter.getVersion(), 2);
    EXPECT_TRUE(adapter.isDirty());
}

TEST_F(TrackingFixture, SlamRecordHandOverAndTheNewPlaneEvent) {
    ZaskTarnSlamAdapter adapter;
    SharePtr<Zask::SlamBuffer> buffer(new Zask::SlamBuffer());
    buffer->result = SharePtr<Zask::SlamResult>(new Zask::SlamResult());
    Zask::SlamResult& slam = *buffer->result;
    slam.trackStatus = 2;
    int tracker = 0;
    slam.tracker = &tracker;
    slam.touchInfo = SharePtr<Zask::SlamTouchInfo>(new Zask::SlamTouchInfo());
    result.addResult(Zask::SLAM_TARN, buffer.get());
    auto record = std::make_unique<vqe_AR_effect_data_st>();
    EXPECT_EQ(record->trackStatus, -1);

    auto touch = [&](const float transform[16]) {
        slam.touchInfo->worldTransform = LustrinEngine::Matrix4x4f(transform);
        slam.touchInfo->touchDirty = true;
        slam.touchInfo->touchX = 0.25f;
        slam.touchInfo->touchY = 0.75f;
    };
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    {
        SCOPED_TRACE("no manager yet: not posted, still handled");
        touch(identity);
        ConversionContext context{process, runtime, nullptr, record.get(), nullptr, &result, &effectManager};
        ASSERT_TRUE(adapter.zask2OldAlgorithmResult(context));
        EXPECT_FALSE(slam.touchInfo->touchDirty);
        drain();
        EXPECT_TRUE(events.planes.empty());
    }
    adapter.attachManager(&effectManager);
    {
        SCOPED_TRACE("identity, no plane anchor");
        touch(identity);
        ConversionContext context{process, runtime, nullptr, record.get(), nullptr, &result, &effectManager};
        ASSERT_TRUE(adapter.zask2OldAlgorithmResult(context));
        EXPECT_EQ(bundle.GetHandle("zask_tarn_slam"), record.get());
        EXPECT_EQ(bundle.GetHandle("ar_pose_handle"), record.get());
        EXPECT_EQ(record->slamResult, static_cast<void*>(buffer.get()));
        EXPECT_EQ(record->slamHandle, static_cast<void*>(&tracker));
        EXPECT_EQ(record->trackStatus, 2);
        drain();
        ASSERT_EQ(events.planes.size(), 1u);
        const VQS::NewPlaneEvent& plane = events.planes[0];
        EXPECT_FALSE(plane.by_SLAM_2_0);
        EXPECT_FLOAT_EQ(plane.screenPosY, 0.75f);
        const float rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        for (int k = 0; k < 9; ++k) EXPECT_FLOAT_EQ(plane.R[k], rows[k]);
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(plane.T[k], 0.0f);
            EXPECT_FLOAT_EQ(plane.normal[k], 0.0f);
        }
        EXPECT_FLOAT_EQ(plane.offset, 0.0f);
    }
    {
        SCOPED_TRACE("a rotation with translation, the last anchor wins");
        // Column-major: element (r, c) at 4c + r.
        const float transform[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
        touch(transform);
        SharePtr<Zask::LEPlaneAnchor> up(new Zask::LEPlaneAnchor());
        up->kind = 1;
        up->setAlignment(Zask::LTG_PLANE_ALIGNMENT_HORIZONTAL_UP);
        up->setOffset(1.5f);
        SharePtr<Zask::LEPlaneAnchor> down(new Zask::LEPlaneAnchor());
        down->kind = 1;
        down->setAlignment(Zask::LTG_PLANE_ALIGNMENT_HORIZONTAL_DOWN);
        down->setOffset(-2.0f);
        SharePtr<Zask::LETrackable> point(new Zask::LETrackable());
        point->kind = 5;
        slam.anchors = {SharePtr<Zask::LETrackable>(up.get()), point, SharePtr<Zask::LETrackable>(down.get())};
        ConversionContext context{process, runtime, nullptr, record.get(), nullptr, &result, &effectManager};
        ASSERT_TRUE(adapter.zask2OldAlgorithmResult(context));
        drain();
        ASSERT_EQ(events.planes.size(), 1u);
        const VQS::NewPlaneEvent& plane = events.planes[0];
        const float rows[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
        for (int k = 0; k < 9; ++k) EXPECT_FLOAT_EQ(plane.R[k], rows[k]) << k;
        EXPECT_FLOAT_EQ(plane.T[2], 7.0f);
        EXPECT_FLOAT_EQ(plane.normal[1], -1.0f);
        EXPECT_FLOAT_EQ(plane.offset, -2.0f);
        // Handled: the next frame posts nothing.
        ASSERT_TRUE(adapter.zask2OldAlgorithmResult(context));
        drain();
        EXPECT_TRUE(events.planes.empty());
    }
    {
        SCOPED_TRACE("another record is left alone");
        bundle = VRC::CBundle();
        auto other = std::make_unique<algorithm_result_tracking_ar_st>();
        ConversionContext context{process, runtime, nullptr, other.get(), nullptr, &result, &effectManager};
        ASSERT_TRUE(adapter.zask2OldAlgorithmResult(context));
        EXPECT_FALSE(bundle.ContainsKey("zask_tarn_slam"));
    }
}

TEST(AREffectData, ClearKeepsTheListStorageCloneCopiesDeep) {
    auto record = std::make_unique<vqe_AR_effect_data_st>();
    record->featurePoints.assign(100, 1.0f);
    record->trackStatus = 3;
    record->slamHandle = record.get();
    std::unique_ptr<vqe_AR_effect_data_st> copy(record->clone());
    const size_t capacity = record->featurePoints.capacity();
    record->clear();
    EXPECT_TRUE(record->featurePoints.empty());
    EXPECT_EQ(record->featurePoints.capacity(), capacity);
    EXPECT_EQ(record->trackStatus, -1);
    EXPECT_EQ(record->slamHandle, nullptr);
    EXPECT_EQ(record->circleId, -1);
    EXPECT_EQ(copy->featurePoints.size(), 100u);
    EXPECT_EQ(copy->trackStatus, 3);
}
