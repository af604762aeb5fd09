#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <opencv2/imgproc.hpp>

#include "vision/modules/skeleton/src/KeypointDetector.h"
#include "vision/modules/skeleton/src/KeypointSets.h"
#include "vision/modules/skeleton/tests/SkeletonFixtures.h"

namespace vorpa {
namespace skeleton {
namespace {

using vorpa::testing::NetForm;
using vorpa::testing::TestNet;
using namespace vorpa::skeleton::testing;

std::unique_ptr<KeypointDetector> loaded(const std::string& kind, const TestNet& net) {
    auto d = std::make_unique<KeypointDetector>(kind, kind == "multi-person" ? 0 : 1);
    EXPECT_EQ(0, d->loadModelFromBuf(net.config, net.weight));
    return d;
}

std::vector<KeypointList> found(const std::vector<KeypointList>& people) {
    std::vector<KeypointList> out;
    for (const KeypointList& p : people)
        if (std::any_of(p.begin(), p.end(), [](const KD_Keypoint& k) { return k.is_detect != 0; })) out.push_back(p);
    return out;
}

// The decoded position of a joint: the middle of its heat-map cell.
cv::Point cellCentre(cv::Point neck, const JointOffset& j) { return {(neck.x + j.dx) * 8 + 4, (neck.y + j.dy) * 8 + 4}; }

TEST(KeypointDetectorTest, MultiPersonFindsEveryFigureOnTheWholeFrame) {
    for (NetForm form : {NetForm::kInt8, NetForm::kInt16}) {
        auto d = std::make_unique<KeypointDetector>();
        KeypointDetector::PackageConfig c;
        c.heatmapName = "stage1_L2";
        c.heatmapChannels = 18;
        c.pafName = "stage1_L1";
        c.pafChannels = 38;
        c.featureName = "none";
        c.modelKptsSet = c.resultKptsSet = "cpm";
        c.keypointNum = 18;
        c.bitType = form == NetForm::kInt8 ? 1 : 2;
        c.inputWidth = 128;
        c.inputHeight = 224;
        ASSERT_EQ(0, d->init("multi-person", 0, c));
        const TestNet net = skeletonNet(form);
        ASSERT_EQ(0, d->loadModelFromBuf(net.config, net.weight));
        const std::vector<cv::Point> necks = {{5, 4}, {10, 13}};
        const cv::Mat frame = figureFrame(128, 224, necks);
        std::vector<KeypointList> people;
        std::vector<cv::Rect> boxes;
        ASSERT_EQ(0, d->detectKeypoint(frame, kPixelFormat_BGR888, people, boxes, {}, {}));
        // Bicubic ringing beside the hills forms weak groups; pruning blanks them.
        people = found(people);
        ASSERT_EQ(2u, people.size()) << "form " << int(form);
        for (const cv::Rect& b : boxes) EXPECT_EQ(cv::Rect(0, 0, 128, 224), b);
        for (const KeypointList& p : people) {
            ASSERT_EQ(18u, p.size());
            const cv::Point neck = p[1].x < 64 ? necks[0] : necks[1];
            for (const JointOffset& j : figureJoints()) {
                const cv::Point want = cellCentre(neck, j);
                EXPECT_EQ(1, p[size_t(j.joint)].is_detect) << j.joint;
                EXPECT_NEAR(want.x, p[size_t(j.joint)].x, 3) << "joint " << j.joint;
                EXPECT_NEAR(want.y, p[size_t(j.joint)].y, 3) << "joint " << j.joint;
            }
            EXPECT_EQ(0, p[9].is_detect);  // no knees
        }
    }
}

TEST(KeypointDetectorTest, SevenStrongJointsBlankThePersonByDefault) {
    auto d = loaded("multi-person", skeletonNet(NetForm::kInt8, false));
    std::vector<KeypointList> people;
    std::vector<cv::Rect> boxes;
    ASSERT_EQ(0, d->detectKeypoint(figureFrame(128, 224, {{6, 8}}), kPixelFormat_BGR888, people, boxes, {}, {}));
    ASSERT_GE(people.size(), 1u);
    EXPECT_TRUE(found(people).empty());
    for (const KD_Keypoint& k : people[0]) EXPECT_EQ(-1, k.x);
    d->setPruning(0.6f, 8, 1);
    ASSERT_EQ(0, d->detectKeypoint(figureFrame(128, 224, {{6, 8}}), kPixelFormat_BGR888, people, boxes, {}, {}));
    EXPECT_TRUE(people.empty());
}

TEST(KeypointDetectorTest, SinglePersonRefinesInsideTheBoxInImagePixels) {
    auto d = loaded("single-person", skeletonNet(NetForm::kInt8));
    // A 256 x 256 frame; the box around the figure keeps its 8-pixel cells
    // at scale 1 in the 144 x 192 input (box 144 x 192).
    const cv::Point neck(16, 12);
    cv::Mat frame = figureFrame(256, 256, {neck});
    const cv::Rect box(neck.x * 8 + 4 - 72, neck.y * 8 + 4 - 96, 144, 192);
    std::vector<KeypointList> people;
    std::vector<cv::Rect> boxes;
    cv::Mat rgba;
    cv::cvtColor(frame, rgba, cv::COLOR_BGR2RGBA);
    ASSERT_EQ(0, d->detectKeypoint(rgba, kPixelFormat_RGBA8888, people, boxes, {box}, {}));
    ASSERT_EQ(1u, people.size());
    EXPECT_EQ(box, boxes[0]);
    for (const JointOffset& j : figureJoints()) {
        EXPECT_EQ(1, people[0][size_t(j.joint)].is_detect) << j.joint;
        EXPECT_NEAR(cellCentre(neck, j).x, people[0][size_t(j.joint)].x, 8) << j.joint;
        EXPECT_NEAR(cellCentre(neck, j).y, people[0][size_t(j.joint)].y, 8) << j.joint;
    }
}

TEST(KeypointDetectorTest, BoxesMustLieInTheImageAndHaveArea) {
    auto d = loaded("single-person", skeletonNet(NetForm::kInt8));
    const cv::Mat frame = figureFrame(128, 224, {{6, 8}});
    const struct {
        cv::Rect box;
        int code;
        const char* line;
    } cases[] = {
        {{28, 0, 100, 224}, 0, ""},                        // touches the last column
        {{29, 0, 100, 224}, -1, "invalid box or center"},  // one past it
        {{-1, 0, 10, 10}, -1, "invalid box or center"},
        {{10, 10, 0, 10}, -1, "empty box"},
    };
    for (const auto& c : cases) {
        std::vector<KeypointList> people;
        std::vector<cv::Rect> boxes;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(c.code, d->detectKeypoint(frame, kPixelFormat_BGR888, people, boxes, {c.box}, {}));
        const std::string log = ::testing::internal::GetCapturedStderr();
        if (c.code) {
            EXPECT_NE(std::string::npos, log.find(std::string("VORPA_E_LOG ") + c.line)) << log;
        }
    }
    std::vector<KeypointList> people;
    std::vector<cv::Rect> boxes;
    EXPECT_EQ(-15, d->detectKeypoint(cv::Mat(), kPixelFormat_BGR888, people, boxes, {}, {}));
    EXPECT_EQ(-7, d->detectKeypoint(cv::Mat(4, 4, CV_8UC1), kPixelFormat_BGR888, people, boxes, {}, {}));
    EXPECT_EQ(-1, d->detectKeypoint(frame, kPixelFormat_BGR888, people, boxes, {{0, 0, 10, 10}},
                                    {{1.f, 1.f}, {2.f, 2.f}}));
}

TEST(KeypointDetectorTest, LetterboxCentresTheWindowOnTheGivenCentre) {
    KeypointDetector d("single-person", 1);
    cv::Mat frame(100, 100, CV_8UC3, cv::Scalar(10, 20, 30));
    cv::Mat input;
    cv::Rect_<float> mapping;
    // The centre on the box's left edge: the box fills the right half.
    ASSERT_EQ(0, d.reshapeImageToShape(frame, kPixelFormat_BGR888, cv::Rect(20, 0, 40, 80), cv::Point2f(20.f, 40.f),
                                       80, 80, input, mapping));
    ASSERT_EQ(CV_8UC3, input.type());
    EXPECT_EQ(cv::Vec3b(128, 128, 128), input.at<cv::Vec3b>(40, 10));
    EXPECT_EQ(cv::Vec3b(128, 128, 128), input.at<cv::Vec3b>(40, 39));
    EXPECT_EQ(cv::Vec3b(10, 20, 30), input.at<cv::Vec3b>(40, 41));
    // Input u maps back to mx + mw u / W'.
    EXPECT_FLOAT_EQ(20.f, mapping.x + mapping.width * 40.f / 80.f);
    EXPECT_FLOAT_EQ(60.f, mapping.x + mapping.width * 80.f / 80.f);
    // RGBA frames are reordered to BGR without alpha.
    cv::Mat rgba(100, 100, CV_8UC4, cv::Scalar(30, 20, 10, 255));
    ASSERT_EQ(0, d.reshapeImageToShape(rgba, kPixelFormat_RGBA8888, cv::Rect(0, 0, 100, 100), cv::Point2f(50.f, 50.f),
                                       80, 80, input, mapping));
    EXPECT_EQ(cv::Vec3b(10, 20, 30), input.at<cv::Vec3b>(40, 40));
}

TEST(KeypointDetectorTest, AlignmentAndSizesFollowTheNetworkType) {
    KeypointDetector::PackageConfig c;
    c.heatmapName = "h";
    c.heatmapChannels = 18;
    c.keypointNum = 27;
    c.inputWidth = 100;
    c.inputHeight = 100;
    const struct {
        const char* kind;
        int type;
        int align;
        int keypoints;
    } cases[] = {{"multi-person", 0, 8, 18}, {"multi-person", 1, 16, 18}, {"single-person", 1, 8, 27},
                 {"single-person", 0, 16, 27}};
    for (const auto& k : cases) {
        KeypointDetector d;
        ASSERT_EQ(0, d.init(k.kind, k.type, c));
        EXPECT_EQ(k.align, d.align()) << k.kind << " " << k.type;
        EXPECT_EQ(k.keypoints, d.keypointNum());
    }
    // Reshape: long side of a 50 x 100 crop at budget max(100, 100) with
    // alignment 16 gives 64 x 112... for the multi-person form.
    KeypointDetector multi;
    ASSERT_EQ(0, multi.init("multi-person", 1, c));
    cv::Mat frame(200, 200, CV_8UC3, cv::Scalar::all(0)), input;
    cv::Rect_<float> mapping;
    ASSERT_EQ(0, multi.reshapeImage(frame, kPixelFormat_BGR888, cv::Rect(0, 0, 50, 100), cv::Point2f(25.f, 50.f),
                                    input, mapping));
    EXPECT_EQ(64, input.cols);   // 50 x 100 / 100 = 50 -> 64
    EXPECT_EQ(112, input.rows);  // 100 -> 112
    ::testing::internal::CaptureStderr();
    KeypointDetector bad;
    EXPECT_EQ(-1, bad.init("both-people", 0));
    EXPECT_EQ(-1, bad.init("multi-person", 8));
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, log.find("unsupported model type: both-people"));
    EXPECT_NE(std::string::npos, log.find("Invalid network type"));
}

TEST(KeypointDetectorTest, EveryConversionStyleMapsByItsTable) {
    const std::vector<int> cocoToCpm = {0, -1, 6, 8, 10, 5, 7, 9, 12, 14, 16, 11, 13, 15, 2, 1, 4, 3};
    const std::vector<int> cpmToCoco = {0, 15, 14, 17, 16, 5, 2, 6, 3, 7, 4, 11, 8, 12, 9, 13, 10};
    auto cat = [](std::vector<int> a, std::vector<int> b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    auto iota = [](int from, int to) {
        std::vector<int> v;
        for (int i = from; i <= to; ++i) v.push_back(i);
        return v;
    };
    const std::vector<int> nine(9, -1);
    const struct {
        const char* from;
        const char* to;
        size_t sourceSize;
        std::vector<int> table;
    } cases[] = {
        {"coco", "cpm", 17, cocoToCpm},
        {"coco_hand_foot", "cpm", 26, cocoToCpm},
        {"coco", "cpm_hand_foot", 17, cat(cocoToCpm, nine)},
        {"coco_hand_foot", "cpm_hand_foot", 26, cat(cocoToCpm, iota(17, 25))},
        {"cpm", "coco", 18, cpmToCoco},
        {"cpm_hand_foot", "coco", 27, cpmToCoco},
        {"cpm", "coco_hand_foot", 18, cat(cpmToCoco, nine)},
        {"cpm_hand_foot", "coco_hand_foot", 27, cat(cpmToCoco, iota(18, 26))},
        {"coco", "coco", 17, iota(0, 16)},
        {"coco_hand_foot", "coco", 26, iota(0, 16)},
        {"coco", "coco_hand_foot", 17, cat(iota(0, 16), nine)},
        {"coco_hand_foot", "coco_hand_foot", 26, iota(0, 25)},
        {"cpm", "cpm", 18, iota(0, 17)},
        {"cpm_hand_foot", "cpm", 27, iota(0, 17)},
        {"cpm", "cpm_hand_foot", 18, cat(iota(0, 17), nine)},
        {"cpm_hand_foot", "cpm_hand_foot", 27, iota(0, 26)},
    };
    for (const auto& c : cases) {
        KeypointList src(c.sourceSize);
        for (size_t i = 0; i < src.size(); ++i) src[i] = {int(i), 1000 + int(i), 0.5f, 1};
        std::vector<KeypointList> people = {src};
        ASSERT_EQ(0, convertKpts(people, c.from, c.to)) << c.from << "_to_" << c.to;
        ASSERT_EQ(c.table.size(), people[0].size());
        const bool synthNeck = std::string(c.from).find("coco") == 0 && std::string(c.to).find("cpm") == 0;
        for (size_t t = 0; t < c.table.size(); ++t) {
            if (synthNeck && t == 1) {
                EXPECT_EQ((5 + 6) / 2, people[0][1].x);  // the shoulders' middle
                EXPECT_EQ(1, people[0][1].is_detect);
                continue;
            }
            EXPECT_EQ(c.table[t] < 0 ? -1 : c.table[t], people[0][t].x) << c.from << "_to_" << c.to << " " << t;
            EXPECT_EQ(c.table[t] < 0 ? 0 : 1, people[0][t].is_detect);
        }
    }
}

TEST(KeypointDetectorTest, ConversionFailuresLeaveThePeopleAlone) {
    KeypointList coco(17);
    for (size_t i = 0; i < coco.size(); ++i) coco[i] = {int(i) * 10, 5, 0.9f, 1};
    coco[6] = KD_Keypoint();  // one shoulder missing
    std::vector<KeypointList> people = {coco};
    ASSERT_EQ(0, convertKpts(people, "coco", "cpm"));
    EXPECT_EQ(0, people[1 - 1][1].is_detect);

    const struct {
        const char* from;
        const char* to;
        size_t size;
        const char* line;
    } cases[] = {{"cpm", "body", 18, "unknown keypoint conversion style: cpm_to_body"},
                 {"cpm", "cpm_hand_foot", 10, "conversion index is out of range"},
                 {"cpm_hand_foot", "cpm_hand_foot", 18, "conversion index is out of range"},
                 {"coco", "cpm", 5, "conversion index is out of range"}};
    for (const auto& c : cases) {
        std::vector<KeypointList> kept = {KeypointList(c.size)};
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(-1, convertKpts(kept, c.from, c.to));
        EXPECT_NE(std::string::npos, ::testing::internal::GetCapturedStderr().find(c.line)) << c.line;
        EXPECT_EQ(c.size, kept[0].size());
    }
}

}  // namespace
}  // namespace skeleton
}  // namespace vorpa

namespace vorpa {
namespace skeleton {
namespace {

TEST(KeypointDetectorTest, PafMapsOfAnotherSizeThanTheHeatMapsAreRefused) {
    using vorpa::testing::Tap;
    std::vector<Tap> heat(18, Tap{2, 0, 0, 1.f}), paf(38, Tap{1, 0, 0, 1.f});
    vorpa::testing::TestNetBuilder b(vorpa::testing::NetForm::kInt8, 224, 128, 3);
    b.Pool("pool", "data", 8).Shift("stage1_L2", "pool", heat, 1).Pool("half", "pool", 2).Shift("stage1_L1", "half", paf, 1);
    const auto net = b.Build({"stage1_L2", "stage1_L1"});
    KeypointDetector d("multi-person", 0);
    ASSERT_EQ(0, d.loadModelFromBuf(net.config, net.weight));
    std::vector<KeypointList> people;
    std::vector<cv::Rect> boxes;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(-1, d.detectKeypoint(testing::figureFrame(128, 224, {{6, 8}}), kPixelFormat_BGR888, people, boxes, {}, {}));
    EXPECT_NE(std::string::npos, ::testing::internal::GetCapturedStderr().find("heatmap and paf sizes mismatched"));
}

}  // namespace
}  // namespace skeleton
}  // namespace vorpa
