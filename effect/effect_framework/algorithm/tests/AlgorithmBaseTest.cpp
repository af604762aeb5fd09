#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "effect/base/CpuImageBuffer.h"
#include "effect/base/ResourceFinder.h"
#include "effect/effect_framework/algorithm/AlgorithmFrameTask.h"
#include "effect/effect_framework/algorithm/CameraCalibration.h"
#include "effect/effect_framework/algorithm/tests/ScriptedWrapper.h"
#include "render_core/core/CBundle.h"
#include "render_core/util/async/worker/SingleThreadWorker.h"
#include "render_core/util/device/DeviceInfo.h"
#include "render_core/util/message/MessageCenter.h"

using namespace VQE;
using VQE::testing_support::CountRecord;
using VQE::testing_support::Gate;
using VQE::testing_support::ScriptedWrapper;

namespace {

VqeRequirement bits(std::initializer_list<int> list) {
    VqeRequirement r;
    for (int b : list) r.setAlgorithm(b);
    return r;
}

const uint8_t kPixels[16] = {};

bool waitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 2000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

// A wrapper's queued task writes into the wrapper's records: as the system
// gives a wrapper back only once the worker is idle, a test stops the worker
// before its wrappers go out of scope, on every way out of the test.
struct StopWorkerFirst {
    VRC::SingleThreadWorker& worker;
    ~StopWorkerFirst() { worker.stop(); }
};

class WrapperRuns : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(worker.start(131072)); }
    void TearDown() override { worker.stop(); }

    int run(ScriptedWrapper& w) { return w.process(kPixels, 2, 2, 0, 0, bundle, 1.0f, 1.0f, nullptr); }

    VRC::SingleThreadWorker worker;
    VRC::CBundle bundle;
};

TEST_F(WrapperRuns, SynchronousRunFillsAndPublishesTheReadSlot) {
    ScriptedWrapper w(0, "facedetect");
    w.enableAlgorithm(bits({0, 5}));
    EXPECT_EQ(w.isAlgorithmEnable().algorithmReq, bits({0}).algorithmReq);
    bundle.SetDouble("slam_timestamp", 12.5);
    EXPECT_EQ(run(w), 0);
    EXPECT_EQ(bundle.GetHandle("facedetect"), w.slot(0));
    EXPECT_EQ(w.slot(0)->runs, 1);
    EXPECT_DOUBLE_EQ(w.slot(0)->timestamp, 12.5);
    EXPECT_EQ(w.slot(1)->runs, 0);
}

TEST_F(WrapperRuns, DisabledOrTasklessRunsStillPublish) {
    ScriptedWrapper w(0, "facedetect");
    // No enabled bit: no task, nothing to publish, success.
    EXPECT_EQ(run(w), 0);
    EXPECT_EQ(w.generated, 0);
    EXPECT_EQ(bundle.GetHandle("facedetect"), nullptr);
    // Enabled but no task: -20, the read slot is still published.
    w.enableAlgorithm(bits({0}));
    w.makeTasks = false;
    EXPECT_EQ(run(w), -20);
    EXPECT_EQ(bundle.GetHandle("facedetect"), w.slot(0));
}

TEST_F(WrapperRuns, AsynchronousRunQueuesOnlyAfterItsOwnTaskFinished) {
    // Another party keeps the worker busy: the wrapper still queues behind it.
    Gate blocker;
    blocker.close();
    ScriptedWrapper other(5, "other");
    other.gate = &blocker;
    other.enableAlgorithm(bits({5}));
    other.setSync(false);
    other.attachWorker(&worker);
    EXPECT_EQ(run(other), 0);

    ScriptedWrapper w(0, "facedetect");
    StopWorkerFirst stopFirst{worker};
    w.enableAlgorithm(bits({0}));
    w.setSync(false);
    w.attachWorker(&worker);
    EXPECT_EQ(run(w), 0);
    EXPECT_EQ(w.readSlot(), 1);
    EXPECT_TRUE(w.inFlight());
    // Own task pending: no exchange, no task, the same record published.
    EXPECT_EQ(run(w), 0);
    EXPECT_EQ(w.generated, 1);
    EXPECT_EQ(w.readSlot(), 1);
    EXPECT_EQ(bundle.GetHandle("facedetect"), w.slot(1));
    blocker.release();
    ASSERT_TRUE(waitFor([&] { return !w.inFlight(); }));
    EXPECT_EQ(w.slot(0)->runs, 1);
    // The next frame publishes what the finished task wrote and queues the
    // next task into the other slot.
    EXPECT_EQ(run(w), 0);
    EXPECT_EQ(bundle.GetHandle("facedetect"), w.slot(0));
    ASSERT_TRUE(waitFor([&] { return !w.inFlight(); }));
    EXPECT_EQ(w.slot(1)->runs, 1);
    EXPECT_EQ(w.slot(0)->runs, 1);
}

TEST_F(WrapperRuns, TwoAsynchronousWrappersBothGetResults) {
    ScriptedWrapper a(0, "a"), b(1, "b");
    StopWorkerFirst stopFirst{worker};
    for (ScriptedWrapper* w : {&a, &b}) {
        w->enableAlgorithm(bits({0, 1}));
        w->setSync(false);
        w->attachWorker(&worker);
    }
    // Each frame queues behind the other wrapper's task; neither starves.
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(run(a), 0);
        EXPECT_EQ(run(b), 0);
        ASSERT_TRUE(waitFor([&] { return !a.inFlight() && !b.inFlight(); }));
    }
    EXPECT_EQ(a.executed.load(), 3);
    EXPECT_EQ(b.executed.load(), 3);
}

TEST_F(WrapperRuns, StoppedWorkerRefusesWithoutLeavingTheWrapperStuck) {
    ScriptedWrapper w(0, "facedetect");
    w.enableAlgorithm(bits({0}));
    w.setSync(false);
    w.attachWorker(&worker);
    worker.stop();
    EXPECT_EQ(run(w), 0);
    EXPECT_FALSE(w.inFlight());
    w.allRelease();
    EXPECT_EQ(w.releases, 1);
}

class FrameTaskRuns : public ::testing::Test {
protected:
    LustrinEngine::SharePtr<AlgorithmFrameTask> task(const VqeRequirement& r, int slot) {
        LustrinEngine::SharePtr<AlgorithmFrameTask> t(new AlgorithmFrameTask(&bundle));
        t->setParam(0, r, 720, 1280, slot);
        return t;
    }
    VRC::CBundle bundle;
    LustrinEngine::SharePtr<CpuImageBuffer> image = CpuImageBuffer::createOwned(4, 4, 4);
};

TEST_F(FrameTaskRuns, RejectsMissingTaskDisabledWrapperAndEmptyImage) {
    ScriptedWrapper w(0, "facedetect");
    auto t = task(bits({0}), -1);
    EXPECT_EQ(w.processTask(t.get(), nullptr, image.get()), -1);  // nothing enabled
    w.enableAlgorithm(bits({0}));
    EXPECT_EQ(w.processTask(nullptr, nullptr, image.get()), -1);
    auto empty = CpuImageBuffer::wrap(nullptr, 4, 4);
    EXPECT_EQ(w.processTask(t.get(), nullptr, empty.get()), -37);
    EXPECT_EQ(w.processTask(t.get(), nullptr, nullptr), -37);
    EXPECT_EQ(bundle.GetHandle("facedetect"), nullptr);
    w.makeTasks = false;
    EXPECT_EQ(w.processTask(t.get(), nullptr, image.get()), -20);
    EXPECT_EQ(bundle.GetHandle("facedetect"), w.slot(0));
}

TEST_F(FrameTaskRuns, PublishesBySlotAndHandsCopiesToTheFrameTask) {
    ScriptedWrapper w(3, "ar_pose_handle");
    w.enableAlgorithm(bits({3}));
    auto t = task(bits({3}), 1);
    image->name = "cam";
    EXPECT_EQ(w.processTask(t.get(), nullptr, image.get()), 0);
    EXPECT_EQ(w.slot(1)->runs, 1);
    EXPECT_EQ(bundle.GetHandle("cam_ar_pose_handle"), w.slot(0));
    EXPECT_EQ(bundle.GetHandle("ar_pose_handle_1"), w.slot(1));
    ASSERT_EQ(t->getResults().count("ar_pose_handle"), 1u);
    EXPECT_TRUE(t->hasExecuted());
}

TEST_F(FrameTaskRuns, FaceWrapperOnSecondSourceRunsEveryTwentyFourthCall) {
    ScriptedWrapper w(0, "facedetect");
    w.enableAlgorithm(bits({0}));
    auto t = task(bits({0, 47}), 1);
    std::vector<int> ran;
    for (int call = 1; call <= 50; ++call) {
        const int before = w.executed.load();
        ASSERT_EQ(w.processTask(t.get(), nullptr, image.get()), 0);
        if (w.executed.load() != before) ran.push_back(call);
    }
    EXPECT_EQ(ran, (std::vector<int>{1, 25, 49}));
    // Slot 0 of the same requirement runs every call.
    auto first = task(bits({0, 47}), 0);
    const int before = w.executed.load();
    w.processTask(first.get(), nullptr, image.get());
    w.processTask(first.get(), nullptr, image.get());
    EXPECT_EQ(w.executed.load(), before + 2);
}

TEST_F(FrameTaskRuns, FrontCameraFlipsOnlyForWrappersWithoutFrontSupport) {
    for (bool supports : {true, false}) {
        ScriptedWrapper w(0, "facedetect");
        w.frontFacing = supports;
        w.enableAlgorithm(bits({0}));
        bundle.SetBool("device_rotation_forward", false);
        auto t = task(bits({0}), -1);
        w.processTask(t.get(), nullptr, image.get());
        EXPECT_TRUE(w.frontCamera());
        EXPECT_EQ(w.flips, supports ? 0 : 1);
    }
}

TEST_F(FrameTaskRuns, ExecuteTimeAveragesAtMostSixtyRuns) {
    ScriptedWrapper w(2, "x");
    w.enableAlgorithm(bits({2}));
    auto t = task(bits({2}), -1);
    for (int i = 0; i < 61; ++i) w.processTask(t.get(), nullptr, image.get());
    EXPECT_EQ(w.getExecuteTime(), 0);
}

// ---------------------------------------------------------------- files

struct TempDir {
    std::string path;
    TempDir() {
        char name[] = "/tmp/calv_algo_XXXXXX";
        path = mkdtemp(name);
    }
    ~TempDir() { std::system(("rm -rf " + path).c_str()); }
    std::string write(const std::string& name, const std::string& text) const {
        std::ofstream(path + "/" + name) << text;
        return path + "/" + name;
    }
};

TEST(WrapperParameterFile, ReadOncePerPathAndUnreadablePathsRemembered) {
    TempDir dir;
    ScriptedWrapper w(0, "facedetect");
    w.useParamRecord();
    w.requirementTag = "face";
    VRC::CBundle bundle, paths;
    struct Case {
        std::string path;
        bool changed;
        int parses;
    };
    const std::string good = dir.write("p.json", R"({"a":1})");
    const std::string broken = dir.write("b.json", "{");
    const Case cases[] = {
        {good, true, 1},
        {good, false, 1},  // same path: not read again
        {dir.path + "/missing.json", false, 1},
        {dir.path + "/missing.json", false, 1},
        {broken, false, 1},
        {"../p.json", false, 1},  // climbs out of its folder: refused
        {good, true, 2},
    };
    for (const Case& c : cases) {
        paths.SetString("face", c.path);
        bundle.SetBundle("algorithm_param_config_path", paths);
        EXPECT_EQ(w.updateParamIfNeed(&bundle), c.changed) << c.path;
        EXPECT_EQ(w.parses, c.parses) << c.path;
    }
    // No tag, no record: nothing.
    ScriptedWrapper plain(0);
    EXPECT_FALSE(plain.updateParamIfNeed(&bundle));
}

TEST(WrapperCalibration, RowsOfTheTable) {
    const std::string device = VRC::CDeviceInfo::getDeviceName();
    std::string upper = device;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string json = R"({"deviceNum":3,"devices":[
        {"deviceStr":"other","intrinsic":[1,1,1,1],"timestampD":0},
        {"deviceStr":")" + upper + R"(","intrinsic":[1000,1000,360,640],"timestampD":0.5},
        {"deviceStr":")" + device + R"(","intrinsic":[2,2,2,2],"timestampD":0},
        {"deviceStr":"short","intrinsic":[1,2],"timestampD":0}]})";
    vrc_effect_devicesParam_st table;
    ASSERT_EQ(parseCameraCalibration(json.data(), json.size(), table), CalibrationParse::Ok);
    EXPECT_EQ(table.devices.size(), 3u);  // the short entry is skipped
    const std::string noCount = R"({"devices":[]})";
    EXPECT_EQ(parseCameraCalibration(noCount.data(), noCount.size(), table), CalibrationParse::NoDeviceNum);
    EXPECT_EQ(parseCameraCalibration("{", 1, table), CalibrationParse::BadJson);

    TempDir dir;
    dir.write("calib_cam_paras_v1.0.model", json);
    ResourceFinder finder(&dir, ResourceFinder::createFromFileDir(&dir, dir.path.c_str()), nullptr);
    ScriptedWrapper w(3);
    w.setDisplaySize(720, 1280);
    w.initIntrinsicBuffer(&finder);
    const auto& in = w.intrinsic();
    ASSERT_TRUE(in.m_set);
    EXPECT_FLOAT_EQ(in.m_fx, 1000.0f);  // the first entry of the device wins, any letter case
    EXPECT_NEAR(in.m_fovx, 2.0 * std::atan(720.0 / 2000.0) * 180.0 / M_PI, 1e-3);
    EXPECT_NEAR(in.m_fovy, 2.0 * std::atan(1280.0 / 2000.0) * 180.0 / M_PI, 1e-3);
    // Without a finder nothing changes.
    w.initIntrinsicBuffer(nullptr);
    EXPECT_TRUE(w.intrinsic().m_set);
}

struct LoadReportReceiver : VRC::Receiver {
    std::vector<std::string> texts;
    std::vector<std::pair<long, long>> args;
    bool Update(unsigned int, long first, long second, const char* text) override {
        texts.push_back(text ? text : "");
        args.emplace_back(first, second);
        return false;
    }
};

TEST(WrapperLoadReport, MessageSixtyFourCarriesCostResultAndList) {
    VRC::MessageCenter::init();
    // Another test may have left a sender that does not deliver to receivers.
    VRC::MessageCenter::setSender(new VRC::MessageSender());
    LoadReportReceiver receiver;
    ASSERT_TRUE(VRC::MessageCenter::attachMsgReceiver(64, &receiver));
    ScriptedWrapper ok(0, "facedetect", 0), failing(1, "other", -3);
    ok.extraNames = {"a.model", "b.model"};
    EXPECT_EQ(ok.initWithMonitor(nullptr), 0);
    EXPECT_EQ(failing.initWithMonitor(nullptr), -3);
    VRC::MessageCenter::detachMsgReceiver(64, &receiver);
    ASSERT_EQ(receiver.texts.size(), 2u);
    EXPECT_EQ(receiver.args[0], std::make_pair(2L, 0L));
    VRC::CBundle first, second;
    ASSERT_TRUE(first.InitWithString(receiver.texts[0]));
    ASSERT_TRUE(second.InitWithString(receiver.texts[1]));
    EXPECT_TRUE(first.GetBool("vqe_load_model_success"));
    EXPECT_EQ(first.GetInt("vqe_load_model_result"), 0);
    EXPECT_EQ(*first.GetString("vqe_load_model_list"), "a.modelb.model");
    EXPECT_TRUE(first.ContainsKey("vqe_load_model_cost"));
    EXPECT_FALSE(second.GetBool("vqe_load_model_success"));
    EXPECT_EQ(second.GetInt("vqe_load_model_result"), -3);
    EXPECT_FALSE(second.ContainsKey("vqe_load_model_list"));
    EXPECT_NE(ok.modelLoadInfo(), nullptr);
}

TEST(WrapperModelNames, DefaultAndAssignedLists) {
    ScriptedWrapper w(0, "facedetect");
    w.setDefaultModels({"d0", "d1"});
    EXPECT_EQ(w.modelnameMap(1), "d1");
    EXPECT_EQ(w.modelnameMap(5), "");
    w.setAssignedModels({"a0"});
    EXPECT_EQ(w.modelnameMap(0), "a0");
    EXPECT_EQ(w.modelnameMap(1), "");
}

}  // namespace
