// The AR scan through its C functions on frames rendered from known camera
// poses of a synthetic target.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include "vision/core/VisionCommon.h"
#include "vision/modules/ar_scan/src/core/ARScanHandler.h"
#include "vision/modules/ar_scan/testing/ArScanScenes.h"
#include "vision/modules/ar_scan/tests/ArScanTestUtil.h"

namespace vorpa {
namespace {

using namespace arscan_testing;
using arscan_test::CaptureStdout;

struct Scene {
    cv::Mat picture = TargetPicture(7);
    cv::Mat background = Background(11, 480, 640);
    std::string model = ModelBufferOf({picture}, {"poster.v2.png"});
    std::string voc = VocabularyOf({picture});
};

const Scene& scene() {
    static const Scene s;
    return s;
}

std::vector<cv::Point2f> cornersOf(const ARScanResult& r, int w, int h) {
    const ARScanPoint p[4] = {r.target_area.top_left, r.target_area.top_right, r.target_area.bottom_left,
                              r.target_area.bottom_right};
    std::vector<cv::Point2f> out;
    for (const ARScanPoint& q : p) out.emplace_back(q.x * float(w), q.y * float(h));
    return out;
}

float worstDistance(const std::vector<cv::Point2f>& a, const std::vector<cv::Point2f>& b) {
    float worst = 0;
    for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, float(cv::norm(a[i] - b[i])));
    return worst;
}

ARScanResult run(void* h, const cv::Mat& frame, ARScanImageOrient orient = ARSCAN_ORIENT_0) {
    return ARS_RunARScan(h, frame.data, frame.cols, frame.rows, int(frame.step), ARSCAN_PIX_FMT_GRAY8, orient, 0, 0,
                         frame.cols, frame.rows, false);
}

void* open() {
    const Scene& s = scene();
    return ARS_InitARScanFromBuffer(s.model.data(), unsigned(s.model.size()), s.voc.data(), unsigned(s.voc.size()));
}

// Runs frames of the pan until the status is 2; the statuses seen.
std::vector<int> untilTracked(void* h, int& frame, int limit = 40) {
    std::vector<int> statuses;
    for (; frame < limit; ++frame) {
        const cv::Mat f = RenderFrame(scene().picture, scene().background, PanPose(frame));
        statuses.push_back(run(h, f).status);
        if (statuses.back() == 2) break;
    }
    return statuses;
}

TEST(ArScanEndToEnd, RecognisesOutlinesAndFollowsThePan) {
    void* h = open();
    ASSERT_NE(h, nullptr);
    const cv::Mat uniform(640, 480, CV_8U, cv::Scalar(128));
    EXPECT_EQ(run(h, uniform).status, 0);
    int frame = 0;
    const std::vector<int> statuses = untilTracked(h, frame);
    ASSERT_EQ(statuses.back(), 2) << ::testing::PrintToString(statuses);
    EXPECT_GE(std::count(statuses.begin(), statuses.end(), 1), 2) << ::testing::PrintToString(statuses);
    EXPECT_EQ(std::string(ARS_GetName(h, 0)), "poster");

    const cv::Matx33d K = SceneCamera();
    const cv::Size size(scene().picture.cols, scene().picture.rows);
    const float w = float(size.width - 1), hh = float(size.height - 1);
    const std::vector<cv::Point3f> object = {{0, 0, 0}, {w, 0, 0}, {0, hh, 0}, {w, hh, 0}};
    int tracked = 0;
    for (int i = 0; i < 60; ++i, ++frame) {
        std::vector<cv::Point2f> truth;
        const ScenePose pose = PanPose(frame);
        const cv::Mat f = RenderFrame(scene().picture, scene().background, pose, &truth);
        const ARScanResult r = run(h, f);
        if (i == 0) ASSERT_EQ(r.status, 2);
        if (r.status != 2) continue;
        ++tracked;
        EXPECT_EQ(r.target_index, 0);
        const std::vector<cv::Point2f> got = cornersOf(r, f.cols, f.rows);
        EXPECT_LT(worstDistance(got, truth), 2.0f) << "frame " << frame;
        // The pose of the reported corners against the pose of the render.
        cv::Mat rvec, tvec;
        cv::solvePnP(object, got, cv::Mat(K), cv::Mat(), rvec, tvec, false, cv::SOLVEPNP_ITERATIVE);
        cv::Matx33d Rg, Rt;
        cv::Rodrigues(rvec, Rg);
        cv::Rodrigues(pose.rvec, Rt);
        cv::Vec3d d;
        cv::Rodrigues(cv::Mat(Rg.t() * Rt), d);
        EXPECT_LT(cv::norm(d) * 180 / CV_PI, 2.0) << "frame " << frame;
        EXPECT_LT(cv::norm(cv::Vec3d(tvec) - pose.tvec) / cv::norm(pose.tvec), 0.03) << "frame " << frame;
    }
    EXPECT_GE(tracked, 55);
    EXPECT_EQ(ARS_ResetARScan(h), 0);
    const cv::Mat f = RenderFrame(scene().picture, scene().background, PanPose(frame));
    EXPECT_NE(run(h, f).status, 2);  // reset: searching again, tracking only after a new detection
    EXPECT_EQ(ARS_DestroyARScan(h), 0);
}

TEST(ArScanEndToEnd, MirroredFramesGiveCornersInTheMirroredFrame) {
    void* h = open();
    ASSERT_NE(h, nullptr);
    ARScanResult r{};
    std::vector<cv::Point2f> truth;
    cv::Mat mirrored;
    for (int frame = 0; frame < 40 && r.status != 2; ++frame) {
        const cv::Mat f = RenderFrame(scene().picture, scene().background, PanPose(frame), &truth);
        cv::flip(f, mirrored, 1);
        r = run(h, mirrored, ARSCAN_ORIENT_MIRROR_0);
    }
    ASSERT_EQ(r.status, 2);
    // x measured from the caller's left edge: the mirror of the true corner
    // (found on the flipped picture's own features, hence a looser bound).
    std::vector<cv::Point2f> expected;
    for (const cv::Point2f& p : truth) expected.emplace_back(float(mirrored.cols - 1) - p.x, p.y);
    EXPECT_LT(worstDistance(cornersOf(r, mirrored.cols, mirrored.rows), expected), 3.0f);
    ARS_DestroyARScan(h);
}

TEST(ArScanEndToEnd, SmallFramesAreRefusedAndLeaveTheState) {
    void* h = open();
    ASSERT_NE(h, nullptr);
    int frame = 0;
    ASSERT_EQ(untilTracked(h, frame).back(), 2);
    auto* handler = static_cast<grid::ARScanHandler*>(h);
    const cv::Rect before = handler->Grid()->GetSearchRect();
    for (cv::Size s : {cv::Size(359, 640), cv::Size(480, 479)}) {
        const cv::Mat small(s, CV_8U, cv::Scalar(100));
        EXPECT_EQ(run(h, small).status, -1);
        EXPECT_TRUE(handler->Grid()->IsTrack());
        EXPECT_EQ(handler->Grid()->GetSearchRect(), before);
    }
    const cv::Mat f = RenderFrame(scene().picture, scene().background, PanPose(frame + 1));
    EXPECT_EQ(run(h, f).status, 2);
    ARS_DestroyARScan(h);
}

TEST(ArScanEndToEnd, NullVocabularyTrainsOneAndWorks) {
    const Scene& s = scene();
    void* h = ARS_InitARScanFromBuffer(s.model.data(), unsigned(s.model.size()), nullptr, 0);
    ASSERT_NE(h, nullptr);
    int frame = 0;
    EXPECT_EQ(untilTracked(h, frame).back(), 2);
    ARS_DestroyARScan(h);
}

TEST(ArScanEndToEnd, ModelWithoutTargetsStaysSearching) {
    const std::string empty = ModelBufferOf({}, {});
    void* h = ARS_InitARScanFromBuffer(empty.data(), unsigned(empty.size()), nullptr, 0);
    ASSERT_NE(h, nullptr);
    for (int frame = 0; frame < 10; ++frame) {
        const cv::Mat f = RenderFrame(scene().picture, scene().background, PanPose(frame));
        EXPECT_EQ(run(h, f).status, 0);
    }
    EXPECT_STREQ(ARS_GetName(h, 0), "");
    ARS_DestroyARScan(h);
}

TEST(ArScanEndToEnd, RefusedBuffersGiveNullHandles) {
    const Scene& s = scene();
    {
        CaptureStdout out;
        EXPECT_EQ(ARS_InitARScanFromBuffer(nullptr, 10, s.voc.data(), unsigned(s.voc.size())), nullptr);
        EXPECT_EQ(ARS_InitARScanFromBuffer(s.model.data(), 0, s.voc.data(), unsigned(s.voc.size())), nullptr);
        const std::string text = out.text();
        EXPECT_NE(text.find("no model file, please check the model buffer"), std::string::npos) << text;
        EXPECT_NE(text.find("InitARScan failed"), std::string::npos) << text;
    }
    struct Row {
        const char* what;
        std::string model;
        std::string voc;
    } rows[] = {
        {"float descriptors", SingleTargetModel(cv::Mat(1, 8, CV_32F, cv::Scalar(0.5)), 8, 5), ""},
        {"64-byte descriptors", SingleTargetModel(cv::Mat(1, 64, CV_8U, cv::Scalar(3)), 64, 0), ""},
        {"corrupt model", s.model.substr(0, s.model.size() / 2), s.voc},
        {"corrupt vocabulary", s.model, s.voc.substr(0, s.voc.size() / 3)},
        {"8-byte centres", s.model, OneWordVocabulary(8)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CaptureStdout out;
        void* h = ARS_InitARScanFromBuffer(row.model.data(), unsigned(row.model.size()),
                                           row.voc.empty() ? nullptr : row.voc.data(), unsigned(row.voc.size()));
        EXPECT_EQ(h, nullptr);
        EXPECT_NE(out.text().find("InitARScan failed"), std::string::npos);
        ARS_DestroyARScan(h);
    }
}

TEST(ArScanEndToEnd, NamesNullHandlesAndBadInput) {
    const std::string model =
        ModelBufferOf({scene().picture, scene().picture, scene().picture}, {"a.b.c", "", "plain"}, 16);
    void* h = ARS_InitARScanFromBuffer(model.data(), unsigned(model.size()), nullptr, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(ARS_GetName(h, 0), "a");
    EXPECT_STREQ(ARS_GetName(h, 1), "");
    EXPECT_STREQ(ARS_GetName(h, 2), "plain");
    {
        CaptureStdout out;
        EXPECT_STREQ(ARS_GetName(h, 3), "");
        EXPECT_STREQ(ARS_GetName(h, -1), "");
        EXPECT_NE(out.text().find("GetName error, index index > max_num or index < 0"), std::string::npos);
    }
    EXPECT_STREQ(ARS_GetName(nullptr, 0), "");
    EXPECT_EQ(ARS_ResetARScan(nullptr), -1);
    EXPECT_EQ(ARS_RunARScan(nullptr, nullptr, 480, 640, 480, ARSCAN_PIX_FMT_GRAY8, ARSCAN_ORIENT_0, 0, 0, 480, 640,
                            false).status,
              -1);
    {
        CaptureStdout out;
        EXPECT_EQ(ARS_DestroyARScan(nullptr), 0);
        EXPECT_EQ(out.text(), "");
    }
    const cv::Mat f(640, 480, CV_8U, cv::Scalar(9));
    struct Row {
        ARScanPixelFormatType format;
        ARScanImageOrient orient;
        int roi_x;
        const char* message;
    } rows[] = {{ARScanPixelFormatType(4), ARSCAN_ORIENT_0, 0, "unsupported image format"},
                {ARSCAN_PIX_FMT_GRAY8, ARScanImageOrient(8), 0, "unsupported orientation type"},
                {ARSCAN_PIX_FMT_GRAY8, ARSCAN_ORIENT_0, 5, "region of interest"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        CaptureStdout out;
        const ARScanResult r = ARS_RunARScan(h, f.data, f.cols, f.rows, int(f.step), row.format, row.orient,
                                             row.roi_x, 0, f.cols, f.rows, false);
        EXPECT_EQ(r.status, -1);
        EXPECT_EQ(r.target_index, -1);
        const std::string text = out.text();
        EXPECT_NE(text.find(row.message), std::string::npos) << text;
        EXPECT_NE(text.find("ARScanHandler::Run input param is wrong"), std::string::npos);
    }
    ARS_DestroyARScan(h);
}

TEST(ArScanEndToEnd, InformationalLinesOnlyWhenVerbose) {
    for (bool verbose : {false, true}) {
        SetVisionVerbose(verbose);
        CaptureStdout out;
        void* h = open();
        const cv::Mat f(640, 480, CV_8U, cv::Scalar(9));
        run(h, f);
        ARS_ResetARScan(h);
        ARS_DestroyARScan(h);
        const std::string text = out.text();
        for (const char* line : {"ARS_RunARScan input params: image_data", "ARS_InitARScanFromBuffer finished",
                                 "read raw data from buffer", "read raw voc data from buffer finish",
                                 "ARS_ResetARScan finished", "ARS_DestroyARScan finished"}) {
            EXPECT_EQ(text.find(line) != std::string::npos, verbose) << line;
        }
    }
    SetVisionVerbose(false);
}

TEST(ArScanEndToEnd, TwoHandlesOnTwoThreads) {
    std::vector<int> last(2, -9);
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([t, &last] {
            void* h = open();
            int frame = 0;
            const std::vector<int> s = untilTracked(h, frame);
            last[size_t(t)] = s.empty() ? -9 : s.back();
            ARS_DestroyARScan(h);
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(last, std::vector<int>({2, 2}));
}

}  // namespace
}  // namespace vorpa
