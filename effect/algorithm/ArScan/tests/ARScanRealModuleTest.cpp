// The AR-scan task over the registered AR scan module: model files written
// where the task looks, frames of a synthetic target, the event and the
// message once the target is tracked.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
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
#include "vision/modules/ar_scan/src/core/ArScanModuleTable.h"
#include "vision/modules/ar_scan/testing/ArScanScenes.h"

namespace {

namespace scenes = vorpa::arscan_testing;

struct ModelFiles {
    std::string path;
    cv::Mat picture = scenes::TargetPicture(7);
    ModelFiles() {
        char name[] = "/tmp/calv_arscan_real_XXXXXX";
        path = mkdtemp(name);
        mkdir((path + "/ar_scan").c_str(), 0755);
        std::ofstream(path + "/ar_scan/zv_arscan_raw_v2.0.dat", std::ios::binary)
            << scenes::ModelBufferOf({picture}, {"poster.png"});
        std::ofstream(path + "/ar_scan/zv_arscan_voc_v2.0.dat", std::ios::binary) << scenes::VocabularyOf({picture});
    }
    ~ModelFiles() {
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
    std::vector<algorithm_result_arscan_st> records;
    bool onScan(const VQS::NtfEvent<algorithm_result_arscan_st>* e) {
        records.push_back(e->m_data);
        return true;
    }
};

TEST(ARScanRealModule, TheTaskRecognisesAndOutlinesTheTarget) {
    vorpa::RegisterArScanModule();
    std::vector<std::string> posts;
    VRC::MessageCenter::setSender(new Posts(&posts));
    VQE::EffectManager effectManager;
    ScanEvents events;
    events.InitEventSystem(effectManager.getEventSystem());
    ASSERT_TRUE(events.addConsumerFunc(&ScanEvents::onScan));
    ModelFiles files;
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
        const cv::Mat f = scenes::RenderFrame(files.picture, background, scenes::PanPose(frame), &truth);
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
