// The AR-scan wrapper against the scripted AR-scan module, and the AR-scan
// task over the registered module on frames of a synthetic target.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "effect/algorithm/ArScan/ARScanAlgorithm.h"
#include "effect/base/EffectManager.h"
#include "effect/base/ResourceFinder.h"
#include "effect/effect_framework/event/IEventProducer.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "render_core/core/CBundle.h"
#include "render_core/util/message/MessageCenter.h"
#include "vision/api/testing/ScriptedArScanModule.h"
#include "vision/modules/ar_scan/src/core/ArScanModuleTable.h"
#include "vision/modules/ar_scan/testing/ArScanScenes.h"

using VQE::ARScanAlgorithm;
using VQE::ARScanTask;
using vision::testing::ScriptedArScanModule;

namespace {

// A model folder with the default pair and a package folder with its own pair.
struct ScanFiles {
    std::string path;
    ScanFiles() {
        char name[] = "/tmp/calv_arscan_XXXXXX";
        path = mkdtemp(name);
        mkdir((path + "/ar_scan").c_str(), 0755);
        mkdir((path + "/pkg").c_str(), 0755);
        std::ofstream(path + "/ar_scan/zv_arscan_raw_v2.0.dat") << "raw";
        std::ofstream(path + "/ar_scan/zv_arscan_voc_v2.0.dat") << "voc";
        std::ofstream(path + "/pkg/mine.dat") << "mine";
        std::ofstream(path + "/pkg/words.dat") << "words";
        std::ofstream(path + "/outside.dat") << "outside";
    }
    ~ScanFiles() {
        ResFinder::GetResCollect()->detach(this);
        std::system(("rm -rf " + path).c_str());
    }
};

struct Posts : VRC::MessageSender {
    std::vector<std::string>* log;
    explicit Posts(std::vector<std::string>* out) : log(out) {}
    bool postMsg(int id, long first, long second, const char* text) override {
        log->push_back(std::to_string(id) + " " + std::to_string(first) + " " + std::to_string(second) + " " +
                       (text ? text : ""));
        return true;
    }
};

struct ScanEvents : VQS::IEventProducer {
    std::vector<int32_t> counts;
    std::vector<algorithm_result_arscan_st> records;
    bool onScan(const VQS::NtfEvent<algorithm_result_arscan_st>* e) {
        counts.push_back(e->m_data.count);
        records.push_back(e->m_data);
        return true;
    }
};

class ARScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        VRC::MessageCenter::setSender(new Posts(&posts));
        events.InitEventSystem(effectManager.getEventSystem());
        ASSERT_TRUE(events.addConsumerFunc(&ScanEvents::onScan));
    }
    void TearDown() override { VRC::MessageCenter::setSender(new VRC::MessageSender()); }

    std::unique_ptr<ARScanAlgorithm> ready() {
        auto w = std::make_unique<ARScanAlgorithm>();
        EXPECT_EQ(w->init(&finder), 0);
        VqeRequirement req;
        req.setAlgorithm(45);
        w->enableAlgorithm(req);
        return w;
    }
    algorithm_result_arscan_st* run(ARScanAlgorithm& w, int format = 0) {
        w.process(pixels.data(), 4, 4, 0, format, bundle, 1, 1, &effectManager);
        effectManager.getEventSystem()->processNtf(10000);
        return static_cast<algorithm_result_arscan_st*>(bundle.GetHandle("arscan"));
    }
    void paramFile(const std::string& json) {
        const std::string file = files.path + "/pkg/scan.json";
        std::ofstream(file) << json;
        VRC::CBundle paths;
        paths.SetString("ARScanParam", file);
        bundle.SetBundle("algorithm_param_config_path", paths);
    }

    ScriptedArScanModule module;
    ScanFiles files;
    ResourceFinder finder{&files, ResourceFinder::createFromFileDir(&files, files.path.c_str()), nullptr};
    std::vector<uint8_t> pixels = std::vector<uint8_t>(64, 1);
    VRC::CBundle bundle;
    VQE::EffectManager effectManager;
    ScanEvents events;
    std::vector<std::string> posts;
};

TEST_F(ARScanTest, RecognisedTargetGivesEventAndMessage) {
    module.names = {"poster", "cover"};
    module.result = {2, 1, {{0.1f, 0.2f}, {0.8f, 0.25f}, {0.15f, 0.9f}, {0.85f, 0.95f}}};
    auto w = ready();
    EXPECT_EQ(module.last("ARS_InitARScanFromBuffer"), "ARS_InitARScanFromBuffer(serial=raw, voc=voc)");
    algorithm_result_arscan_st* r = run(*w);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->count, 1);
    EXPECT_STREQ(r->names[0], "cover");
    EXPECT_EQ(r->status[0], 2);
    // The corners in the record's order: top-left, top-right, bottom-left, bottom-right.
    EXPECT_FLOAT_EQ(r->corners[0][0].x, 0.1f);
    EXPECT_FLOAT_EQ(r->corners[0][1].x, 0.8f);
    EXPECT_FLOAT_EQ(r->corners[0][2].y, 0.9f);
    EXPECT_FLOAT_EQ(r->corners[0][3].y, 0.95f);
    EXPECT_EQ(events.counts, std::vector<int32_t>{1});
    EXPECT_EQ(posts, std::vector<std::string>{"26 1 3 cover"});
    // The back camera is not mirrored; the front camera is.
    EXPECT_NE(module.last("ARS_RunARScan").find("stride=16, format=0, orient=4, region=0,0,4,4"), std::string::npos)
        << module.last("ARS_RunARScan");
    bundle.SetBool("device_rotation_forward", true);
    run(*w);
    EXPECT_NE(module.last("ARS_RunARScan").find("orient=0"), std::string::npos);
}

TEST_F(ARScanTest, NothingRecognisedSendsAnEventWithoutMessage) {
    module.result = {1, 0, {}};
    auto w = ready();
    algorithm_result_arscan_st* r = run(*w);
    EXPECT_EQ(r->count, 0);
    EXPECT_STREQ(r->names[0], "");
    EXPECT_EQ(events.counts, std::vector<int32_t>{0});
    EXPECT_TRUE(posts.empty());
}

TEST_F(ARScanTest, LongNamesAreCutTo99Bytes) {
    module.names = {std::string(120, 'n')};
    module.result = {2, 0, {}};
    auto w = ready();
    algorithm_result_arscan_st* r = run(*w);
    EXPECT_EQ(std::strlen(r->names[0]), 99u);
    EXPECT_EQ(r->names[0][99], '\0');
}

TEST_F(ARScanTest, PixelFormats) {
    module.result = {2, 0, {}};
    module.names = {"t"};
    auto w = ready();
    run(*w, 4);
    EXPECT_NE(module.last("ARS_RunARScan").find("stride=4, format=5"), std::string::npos);
    module.clearCalls();
    algorithm_result_arscan_st* r = run(*w, 1);
    EXPECT_EQ(module.count("ARS_RunARScan"), 0);
    EXPECT_EQ(r->count, 0);
}

TEST_F(ARScanTest, ParameterFileNamesAreJoinedToItsFolder) {
    auto w = ready();
    paramFile(R"({"ARScanSerialModelName": "mine.dat", "ARScanVocModelName": "words.dat"})");
    ASSERT_TRUE(w->updateParamIfNeed(&bundle));
    EXPECT_EQ(w->param()->serialModelPath, files.path + "/pkg/mine.dat");
    w->onParamChanged(w->param());
    EXPECT_EQ(module.last("ARS_InitARScanFromBuffer"), "ARS_InitARScanFromBuffer(serial=mine, voc=words)");
    EXPECT_EQ(module.liveHandles(), 1);
}

TEST_F(ARScanTest, NamesLeavingTheFolderAreRefusedAndDefaultsKept) {
    for (const char* name : {"../outside.dat", "/etc/passwd", "a/../../outside.dat"}) {
        SCOPED_TRACE(name);
        auto w = ready();
        paramFile(std::string(R"({"ARScanSerialModelName": ")") + name + R"(", "ARScanVocModelName": "words.dat"})");
        ASSERT_TRUE(w->updateParamIfNeed(&bundle));
        EXPECT_EQ(w->param()->serialModelPath, "ar_scan/zv_arscan_raw_v2.0.dat");
        EXPECT_EQ(w->param()->vocModelPath, files.path + "/pkg/words.dat");
        bundle = VRC::CBundle();
    }
}

TEST_F(ARScanTest, ResetOnceOnMessageAndWhenDisabled) {
    auto w = ready();
    w->Update(22, 0, 0, "");
    run(*w);
    EXPECT_EQ(module.count("ARS_ResetARScan"), 0);
    w->Update(22, 1, 0, "");
    run(*w);
    run(*w);
    EXPECT_EQ(module.count("ARS_ResetARScan"), 1);
    w->enableAlgorithm(VqeRequirement());
    EXPECT_EQ(module.count("ARS_ResetARScan"), 2);
}

TEST_F(ARScanTest, InitFailuresAndCodes) {
    struct Row {
        int status;
        int code;
    } rows[] = {{0, 1}, {1, 2}, {2, 3}, {3, 6}, {-1, 6}};
    for (const Row& row : rows) EXPECT_EQ(ARScanTask::arScanStatus2UniformScanCode(row.status), row.code);

    ARScanAlgorithm w;
    EXPECT_EQ(w.initWithDataBuffer(nullptr, "v", 1, 1), ARScanAlgorithm::kMissingData);
    EXPECT_EQ(w.initWithDataBuffer("s", "v", 1, 0), ARScanAlgorithm::kMissingData);
    module.refuse = true;
    EXPECT_EQ(w.init(&finder), -1);
    EXPECT_EQ(w.scanner(), nullptr);
    VqeRequirement req;
    req.setAlgorithm(45);
    w.enableAlgorithm(req);
    // No scanner: no task, the frame reports -20.
    EXPECT_EQ(w.process(pixels.data(), 4, 4, 0, 0, bundle, 1, 1, nullptr), -20);
    const char* const* list = nullptr;
    ASSERT_EQ(w.getAdditionalResources(list), 2);
    EXPECT_STREQ(list[1], "ar_scan/zv_arscan_voc_v2.0.dat");
}

namespace scenes = vorpa::arscan_testing;

TEST(ARScanRealModule, TheTaskRecognisesAndOutlinesTheTarget) {
    vorpa::RegisterArScanModule();
    std::vector<std::string> posts;
    VRC::MessageCenter::setSender(new Posts(&posts));
    VQE::EffectManager effectManager;
    ScanEvents events;
    events.InitEventSystem(effectManager.getEventSystem());
    ASSERT_TRUE(events.addConsumerFunc(&ScanEvents::onScan));
    // The model pair where the task looks for it.
    ScanFiles files;
    const cv::Mat picture = scenes::TargetPicture(7);
    std::ofstream(files.path + "/ar_scan/zv_arscan_raw_v2.0.dat", std::ios::binary | std::ios::trunc)
        << scenes::ModelBufferOf({picture}, {"poster.png"});
    std::ofstream(files.path + "/ar_scan/zv_arscan_voc_v2.0.dat", std::ios::binary | std::ios::trunc)
        << scenes::VocabularyOf({picture});
    ResourceFinder finder{&files, ResourceFinder::createFromFileDir(&files, files.path.c_str()), nullptr};

    VQE::ARScanAlgorithm w;
    ASSERT_EQ(w.init(&finder), 0);
    VqeRequirement req;
    req.setAlgorithm(45);
    w.enableAlgorithm(req);
    VRC::CBundle bundle;
    bundle.SetBool("device_rotation_forward", true);  // back camera: not mirrored

    const cv::Mat background = scenes::Background(11, 480, 640);
    // What the frames gave: the record and the true corners; checked after
    // the capture, which would swallow failure messages.
    std::vector<std::pair<algorithm_result_arscan_st, std::vector<cv::Point2f>>> seen;
    testing::internal::CaptureStdout();
    // An empty view first, then the target comes in.
    const cv::Mat empty(640, 480, CV_8U, cv::Scalar(128));
    w.process(empty.data, empty.cols, empty.rows, 0, 4, bundle, 1, 1, &effectManager);
    effectManager.getEventSystem()->processNtf(10000);
    const size_t emptyEvents = events.records.size();
    const int32_t emptyCount = emptyEvents ? events.records.back().count : -1;
    events.records.clear();
    for (int frame = 0; frame < 40; ++frame) {
        std::vector<cv::Point2f> truth;
        const cv::Mat f = scenes::RenderFrame(picture, background, scenes::PanPose(frame), &truth);
        w.process(f.data, f.cols, f.rows, 0, 4, bundle, 1, 1, &effectManager);
        effectManager.getEventSystem()->processNtf(10000);
        if (!events.records.empty()) seen.emplace_back(events.records.back(), truth);
        events.records.clear();
    }
    // The default run prints none of the module's informational lines.
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("ARS_RunARScan input params"), std::string::npos);
    EXPECT_EQ(out.find("read raw"), std::string::npos);
    EXPECT_EQ(out.find("finished"), std::string::npos);
    EXPECT_EQ(emptyEvents, 1u);
    EXPECT_EQ(emptyCount, 0);
    ASSERT_EQ(seen.size(), 40u);
    int tracked = 0;
    for (const auto& [r, truth] : seen) {
        if (r.count == 0) continue;
        ++tracked;
        EXPECT_STREQ(r.names[0], "poster");
        EXPECT_EQ(r.status[0], 2);
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(r.corners[0][k].x * 480, truth[size_t(k)].x, 2.0) << "corner " << k;
            EXPECT_NEAR(r.corners[0][k].y * 640, truth[size_t(k)].y, 2.0) << "corner " << k;
        }
    }
    EXPECT_GE(tracked, 30);
    ASSERT_FALSE(posts.empty());
    EXPECT_EQ(posts.front(), "26 1 3 poster");
    EXPECT_EQ(int(posts.size()), tracked);
    w.release();
    VRC::MessageCenter::setSender(new VRC::MessageSender());
}

}  // namespace
