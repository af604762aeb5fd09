#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <thread>

#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmFactory.h"
#include "algorithm_graph/Base/ZaskAlgorithmMetaData.h"
#include "algorithm_graph/Base/ZaskAlgorithmRegistration.h"
#include "algorithm_graph/Engine/Zask/Base/Command/ZaskSetParamCmd.h"
#include "algorithm_graph/testing/ScriptedAlgorithm.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmConstants.h"
#include "effect/ZaskAlgorithm/tests/ManagerFixture.h"
#include "effect/ZaskAlgorithm/tests/ScriptedAdapter.h"
#include "effect/base/DeviceInfoCapInterface.h"
#include "effect/base/VQEContext.h"
#include "foundation/tests/EngineLogCapture.h"
#include "render_core/testing/LogCapture.h"
#include "render_core/util/device/DeviceInfo.h"
#include "scene_engine/testing/OwnedAlgorithms.h"

using namespace VQE;
using calv_test::AdapterScript;
using calv_test::BufferFrame;
using calv_test::makeManager;
using calv_test::maskOf;
using calv_test::requirementOf;
using calv_test::ScopedAdapter;

namespace {

struct Command {
    std::string node, param, text;
    float value;
    bool isString;
    bool operator==(const Command& o) const {
        return node == o.node && param == o.param && text == o.text && value == o.value && isString == o.isString;
    }
};

// A manager with a bridge whose executor records every command it runs.
struct RuntimeParams : ::testing::Test {
    std::unique_ptr<AlgorithmManager> manager = makeManager();
    calv_testing::OwnedAlgorithmManager bridgeOwner;
    LustrinEngine::LEAlgorithmManager& bridge = *bridgeOwner;
    std::vector<Command> commands;
    BufferFrame frame{64, 64};
    // The executor is a plain function: it finds the running test here.
    static RuntimeParams* s_recording;

    static bool recordAndRun(Zask::ZaskCommand* command, Zask::AlgorithmService* service) {
        auto* set = dynamic_cast<Zask::ZaskSetParamCmd*>(command);
        if (set && s_recording) {
            EXPECT_EQ(set->getGraphName(), DEFAUT_GRAPH_NAME);
            s_recording->commands.push_back({set->getNodeName(), set->getParamKey(), set->getStrValue(),
                                             set->getFloatValue(),
                                             set->getParamType() == Zask::PARAM_TYPE_STRING});
        }
        return zaskCmdExecFunc(command, service);
    }

    void SetUp() override {
        s_recording = this;
        manager->attachAlgorithmManager(&bridge);
        bridge.attachCommandExecutor(&recordAndRun);
    }
    void TearDown() override { s_recording = nullptr; }
    void prepare(const VqeRequirement& requirement = VqeRequirement()) {
        ZaskProcessInfo info = manager->getProcessInfo(requirement, {});
        ASSERT_EQ(manager->prepare(info, frame.runtime), 0);
    }
};
RuntimeParams* RuntimeParams::s_recording = nullptr;

// Records every message an algorithm receives, with its fields.
std::mutex g_messageLock;
std::vector<Zask::AlgorithmMessage> g_messages;
std::vector<std::vector<double>> g_pointed;  // the values the pointers point at

class MessageSpy : public Zask::testing::ScriptedAlgorithm {
public:
    MessageSpy(Zask::ZaskApplication* application, Zask::AlgorithmType type)
        : ScriptedAlgorithm(application, type, Zask::testing::AlgorithmScript()) {}

protected:
    void dealMessage(const Zask::AlgorithmMessage& message) override {
        std::lock_guard<std::mutex> lock(g_messageLock);
        Zask::AlgorithmMessage copy = message;
        std::vector<double> pointed;
        for (const void* p : message.pointers) pointed.push_back(*static_cast<const double*>(p));
        if (message.data && message.dataSize >= sizeof(double))
            pointed.push_back(*static_cast<const double*>(message.data));
        g_messages.push_back(copy);
        g_pointed.push_back(pointed);
    }
};

// Stands in for the type's node and puts the built-in one back afterwards.
// The built-in registrations run first: run later, they would replace the spy.
struct ScopedSpy {
    Zask::AlgorithmType type;
    Zask::ZaskAlgorithmRegister::AlgorithmCreator previous;
    explicit ScopedSpy(Zask::AlgorithmType t) : type(t) {
        Zask::initAlgorithmMetaData();
        Zask::initAlgorithmRegister();
        Zask::ZaskAlgorithmRegister& registry = Zask::ZaskAlgorithmRegister::instance();
        if (const auto* creator = registry.getAlgorithmCreator(t)) previous = *creator;
        registry.registerAlgorithm(
            t, [t](Zask::ZaskApplication* application) -> Zask::ZaskAlgorithm* { return new MessageSpy(application, t); });
        std::lock_guard<std::mutex> lock(g_messageLock);
        g_messages.clear();
        g_pointed.clear();
    }
    ~ScopedSpy() { Zask::ZaskAlgorithmRegister::instance().registerAlgorithm(type, previous); }
};

AdapterScript node(const char* name) {
    AdapterScript script;
    script.nodeName = name;
    return script;
}

class FakeDeviceInfo : public DeviceInfoCapInterface {
public:
    bool sensors = true;
    std::vector<bool> needs;
    bool isEnableBuildInSensor() override { return sensors; }
    void setBuildInSensorNeedforZask(bool need) override { needs.push_back(need); }
};

}  // namespace

TEST_F(RuntimeParams, IntegerListsBecomeTextAndWrongKindsAreIgnored) {
    manager->setAlgorithmRuntimeParam(111, std::vector<int>{3});
    manager->setAlgorithmRuntimeParam(111, std::vector<int>{1, 2});
    manager->setAlgorithmRuntimeParam(111, std::vector<int>{});
    manager->setAlgorithmRuntimeParam(111, 2.0f);               // a list key given a float
    manager->setAlgorithmRuntimeParam(104, std::vector<int>{1});  // a float key given a list
    manager->setAlgorithmRuntimeParam(104 + (int64_t{1} << 32), 1.0f);
    manager->setAlgorithmRuntimeParam(999, 1.0f);
    EXPECT_EQ(manager->pendingRuntimeParamCount(), 3u);
    prepare();
    EXPECT_EQ(commands, (std::vector<Command>{{"manga_0", "manga_parammodelidx", "3,", 0.0f, true},
                                              {"manga_0", "manga_parammodelidx", "1,2,", 0.0f, true},
                                              {"manga_0", "manga_parammodelidx", "", 0.0f, true}}));
    EXPECT_EQ(manager->pendingRuntimeParamCount(), 0u);
}

TEST_F(RuntimeParams, FloatsInCallOrderAndForceReachesBothNodes) {
    ScopedAdapter face(Zask::FACE, node(DEFAUT_FACE_NODE_NAME));
    manager->setAlgorithmRuntimeParam(107, 0.25f);
    manager->setAlgorithmRuntimeParam(107, 0.5f);
    manager->setAlgorithmForce(true);
    prepare(requirementOf({0}));
    EXPECT_EQ(commands, (std::vector<Command>{{"teeth_0", "teeth_use_mouth_filter", "", 0.25f, false},
                                              {"teeth_0", "teeth_use_mouth_filter", "", 0.5f, false},
                                              {"expression_detect_0", "face_attr_force_detect", "", 1.0f, false},
                                              {"face_0", "face_force_detect", "", 1.0f, false}}));
    // The command reached the node of the default graph.
    Zask::GraphNode* faceNode = manager->getDefaultGraph()->getNode(DEFAUT_FACE_NODE_NAME);
    ASSERT_NE(faceNode, nullptr);
    EXPECT_FLOAT_EQ(faceNode->getFloatParams().at("face_force_detect"), 1.0f);
    commands.clear();
    manager->setAlgorithmForce(false);
    prepare(requirementOf({0}));
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[1].value, 0.0f);
}

TEST(RuntimeParamQueue, WithoutABridgeTheQueueIsBounded) {
    auto manager = makeManager();
    calv_test::LogCapture log;
    for (int i = 0; i < 1030; ++i) manager->setAlgorithmRuntimeParam(107, static_cast<float>(i));
    EXPECT_EQ(manager->pendingRuntimeParamCount(), AlgorithmManager::kMaxPendingRuntimeParams);
    EXPECT_EQ(log.count("runtime parameter queue full"), 6);
    // Parameters set from several threads are all queued (up to the bound).
    auto other = makeManager();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 100; ++i) other->setAlgorithmRuntimeParam(108, 1.0f);
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(other->pendingRuntimeParamCount(), 400u);
}

TEST(RuntimeParamQueue, CommandExecutorChecksItsArguments) {
    calv_testing::EngineLogCapture log;
    auto manager = makeManager();
    auto command = Zask::ZaskSetParamCmd::buildFloatCommand("g", "n", "p", 1.0f);
    EXPECT_FALSE(zaskCmdExecFunc(nullptr, manager->getService()));
    EXPECT_FALSE(zaskCmdExecFunc(command.get(), nullptr));
    EXPECT_EQ(log.count("LEAssert_Return failed:cmd,"), 1);
    EXPECT_EQ(log.count("LEAssert_Return failed:service,"), 1);
    // An unknown graph changes nothing.
    EXPECT_FALSE(zaskCmdExecFunc(command.get(), manager->getService()));
}

TEST_F(RuntimeParams, NodeParametersByMaskAndFromTheBundle) {
    AdapterScript script = node(DEFAUT_FACE_NODE_NAME);
    script.paramKeys = {{"face_model_path", "face_model"}};
    ScopedAdapter face(Zask::FACE, script);
    prepare(requirementOf({0}));
    Zask::GraphNode* faceNode = manager->getDefaultGraph()->getNode(DEFAUT_FACE_NODE_NAME);
    ASSERT_NE(faceNode, nullptr);
    EXPECT_TRUE(manager->setEffectNodeIntParam(maskOf({0}), "face_model_path", 4));
    EXPECT_TRUE(manager->setEffectNodeFloatParam(maskOf({0}), "face_model_path", 0.5f));
    EXPECT_TRUE(manager->setEffectNodeStringParam(maskOf({0}), "face_model_path", "a"));
    EXPECT_FALSE(manager->setEffectNodeIntParam(maskOf({0}), "unknown", 4));
    EXPECT_FALSE(manager->setEffectNodeIntParam(maskOf({0, 1}), "face_model_path", 4));  // no exact mask
    EXPECT_EQ(faceNode->getIntParams().at("face_model"), 4);
    EXPECT_EQ(faceNode->getStringParams().at("face_model"), "a");
    // A type not routed to the graph.
    ScopedAdapter skeleton(Zask::JOINTS1, node("joints1_0"));
    EXPECT_FALSE(manager->setEffectNodeIntParam(maskOf({6}), "face_model_path", 4));

    VRC::CBundle bundle;
    VRC::CBundle paths;
    paths.SetString("face_model_path", "/pkg/face.json");
    paths.SetInt("ignored", 3);
    bundle.SetBundle("algorithm_param_config_path", paths);
    manager->updateGraphFromBundle(&bundle);
    EXPECT_EQ(faceNode->getStringParams().at("face_model"), "/pkg/face.json");
    calv_testing::EngineLogCapture log;
    manager->updateGraphFromBundle(nullptr);
    EXPECT_EQ(log.count("LEAssert_Return failed:renderInfo,"), 1);

    Zask::AlgorithmInputInfo input;
    input.inputSource = 1;
    EXPECT_TRUE(manager->setEffectNodeStructParam(DEFAUT_FACE_NODE_NAME, input));
    EXPECT_FALSE(manager->setEffectNodeStructParam("nothing_0", input));
}

// Messages reach every algorithm of the graph: a spy on a type the factory
// does not build itself (bit 11) sees them.
TEST_F(RuntimeParams, MessagesAreTranslatedAndDeliveredAtTheNextPrepare) {
    ScopedSpy spy(Zask::SKELETON);
    ScopedAdapter skeleton(Zask::SKELETON, node(DEFAULT_SKELETON_NODE_NAME));
    prepare(requirementOf({11}));  // makes the algorithm

    double keyImu[16];
    for (int i = 0; i < 16; ++i) keyImu[i] = i + 1;
    double acc[4] = {1, 2, 3, 40};
    double wrb[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 100};
    double camera[2] = {60, 0};
    struct Touch {
        float x, y;
        uint8_t a, b;
    } touch{0.25f, 0.75f, 1, 2};
    struct Row {
        int32_t type;
        const char* handle;
        void* record;
        int32_t outType;
        std::vector<double> pointed;  // values at the pointers, then at data
        std::vector<double> doubles;
        std::vector<int32_t> ints;
        double timestamp;
    };
    const std::vector<Row> rows = {
        {0, "slam_key_imu", keyImu, 5, {1, 4, 7}, {}, {}, 16},
        {1, "slam_touch", &touch, 9, {}, {0.25, 0.75}, {1, 2}, 0},
        {7, "slam_imu_acc", acc, 1, {1}, {}, {}, 40},
        {8, "slam_imu_gyr", acc, 2, {1}, {}, {}, 40},
        {9, "slam_imu_gra", acc, 3, {1}, {}, {}, 40},
        {10, "slam_imu_wrb", wrb, 4, {1}, {}, {}, 100},
        {13, "camera_info", camera, 7, {60}, {}, {}, 0},
        {2, "ignored", nullptr, 0, {}, {}, {}, 0},
    };
    for (const Row& row : rows) {
        AlgorithmMessage message;
        message.type = row.type;
        if (row.record) message.bundle.SetHandle(row.handle, row.record);
        manager->dispatchMessage(message);
    }
    // A message without its payload is dropped.
    AlgorithmMessage missing;
    missing.type = 7;
    manager->dispatchMessage(missing);
    EXPECT_EQ(manager->pendingMessageCount(), rows.size());
    // The senders' records may go before delivery: the payload was copied.
    std::memset(keyImu, 0, sizeof(keyImu));
    std::memset(acc, 0, sizeof(acc));
    {
        std::lock_guard<std::mutex> lock(g_messageLock);
        EXPECT_TRUE(g_messages.empty());
    }
    prepare(requirementOf({11}));
    std::lock_guard<std::mutex> lock(g_messageLock);
    ASSERT_EQ(g_messages.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].type);
        EXPECT_EQ(g_messages[i].type, rows[i].outType);
        EXPECT_EQ(g_pointed[i], rows[i].pointed);
        EXPECT_EQ(g_messages[i].doubles, rows[i].doubles);
        EXPECT_EQ(g_messages[i].ints, rows[i].ints);
        EXPECT_EQ(g_messages[i].timestamp, rows[i].timestamp);
    }
    EXPECT_EQ(g_messages.back().data, nullptr);
}

TEST_F(RuntimeParams, MessageFromAnotherThreadWaitsForTheFrame) {
    ScopedSpy spy(Zask::SKELETON);
    ScopedAdapter skeleton(Zask::SKELETON, node(DEFAULT_SKELETON_NODE_NAME));
    prepare(requirementOf({11}));
    std::thread sensor([&] {
        double acc[4] = {1, 2, 3, 4};
        for (int i = 0; i < 50; ++i) {
            AlgorithmMessage message;
            message.type = 7;
            message.bundle.SetHandle("slam_imu_acc", acc);
            manager->dispatchMessage(message);
        }
    });
    sensor.join();
    {
        std::lock_guard<std::mutex> lock(g_messageLock);
        EXPECT_TRUE(g_messages.empty());
    }
    prepare(requirementOf({11}));
    std::lock_guard<std::mutex> lock(g_messageLock);
    EXPECT_EQ(g_messages.size(), 50u);
}

TEST(DeviceInfoMessages, CameraInformationGoesOutOnceForAllManagers) {
    AlgorithmManager::resetCameraInfoOnceForTesting();
    ScopedSpy spy(Zask::TRACKING_AR);
    ScopedAdapter tracking(Zask::TRACKING_AR, node("tracking_ar_0"));
    FakeDeviceInfo device;
    VQEContext context;
    context.registerCap("DeviceInfoCap", static_cast<DeviceInfoCapInterface*>(&device));
    VQEContextSetter current(&context);
    calv_testing::OwnedAlgorithmManager bridgeAOwner, bridgeBOwner;
    LustrinEngine::LEAlgorithmManager& bridgeA = *bridgeAOwner;
    LustrinEngine::LEAlgorithmManager& bridgeB = *bridgeBOwner;
    auto a = makeManager();
    auto b = makeManager();
    a->attachAlgorithmManager(&bridgeA);
    b->attachAlgorithmManager(&bridgeB);
    BufferFrame frame(64, 64);
    for (int i = 0; i < 3; ++i) {
        for (AlgorithmManager* manager : {a.get(), b.get()}) {
            ZaskProcessInfo info = manager->getProcessInfo(requirementOf({62}), {});
            ASSERT_EQ(manager->prepare(info, frame.runtime), 0);
        }
    }
    std::lock_guard<std::mutex> lock(g_messageLock);
    int cameraMessages = 0;
    for (const auto& message : g_messages) cameraMessages += message.type == 7 ? 1 : 0;
    EXPECT_EQ(cameraMessages, 1);
    ASSERT_FALSE(g_pointed.empty());
    EXPECT_FLOAT_EQ(static_cast<float>(g_pointed[0][0]), VRC::CCameraInfo::getFov());
    // Sensors are on: every prepare says whether the graph needs them (no SLAM here).
    ASSERT_EQ(device.needs.size(), 6u);
    for (bool need : device.needs) EXPECT_FALSE(need);
}

TEST(DeviceInfoMessages, TheGraphAsksForTheSensorsWhileItRunsSlam) {
    ScopedSpy spy(Zask::SLAM_TARN);
    ScopedAdapter slam(Zask::SLAM_TARN, node("slam_0"));
    FakeDeviceInfo device;
    VQEContext context;
    context.registerCap("DeviceInfoCap", static_cast<DeviceInfoCapInterface*>(&device));
    VQEContextSetter current(&context);
    calv_testing::OwnedAlgorithmManager bridgeOwner;
    LustrinEngine::LEAlgorithmManager& bridge = *bridgeOwner;
    auto manager = makeManager();
    manager->attachAlgorithmManager(&bridge);
    manager->getZaskABConfig()->setZaskConfigAlgorithmTypes({{Zask::SLAM_TARN, true}});
    BufferFrame frame(64, 64);
    auto prepare = [&](const VqeRequirement& requirement) {
        ZaskProcessInfo info = manager->getProcessInfo(requirement, {});
        ASSERT_EQ(manager->prepare(info, frame.runtime), 0);
    };
    prepare(requirementOf({3}));
    prepare(VqeRequirement());
    EXPECT_EQ(device.needs, (std::vector<bool>{true, false}));
    // With the framework's sensors off nobody is told.
    device.sensors = false;
    prepare(requirementOf({3}));
    EXPECT_EQ(device.needs.size(), 2u);
}

TEST(Monitoring, RequirementBitsCostsAndConfiguration) {
    auto manager = makeManager(true);
    VRC::CBundle bundle;
    manager->recordMonitor(bundle);
    EXPECT_FALSE(bundle.ContainsKey("lustrin_algorithm_using_type"));
    calv_testing::OwnedAlgorithmManager bridgeOwner;
    LustrinEngine::LEAlgorithmManager& bridge = *bridgeOwner;
    manager->attachAlgorithmManager(&bridge);
    BufferFrame frame(64, 64);
    ZaskProcessInfo info = manager->getProcessInfo(requirementOf({0, 99}), {});
    ASSERT_EQ(manager->prepare(info, frame.runtime), 0);
    ASSERT_EQ(manager->processAlgorithmTexture(info, frame.runtime), 0);
    manager->recordMonitor(bundle);
    const std::string* bits = bundle.GetString("lustrin_algorithm_using_type");
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(*bits, std::string(127, '0') + "1");
    EXPECT_TRUE(bundle.ContainsKey("lustrin_readpixel_cost"));
    EXPECT_GE(bundle.GetFloat("lustrin_algorithm_cost"), 0.0f);
    EXPECT_FALSE(bundle.GetBool("lustrin_algorithm_using_config"));
}
