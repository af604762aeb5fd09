#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/core/ModelPackage.h"
#include "vision/core/PackageKeys.h"
#include "vision/core/testing/TestNets.h"
#include "vision/modules/face/src/FaceDetectors.h"

namespace vorpa {
namespace face2 {
namespace detect {
namespace {

using testing::ModelOf;
using testing::NetForm;
using testing::PackNets;
using testing::TestNet;
using testing::TestNetBuilder;

// Constant heads per level with zero box offsets; of all anchors only the
// first of the first level scores above 0.5, in either score layout.
TestNet OneAnchorNet(NetForm form, const std::vector<int>& anchors) {
    TestNetBuilder b(form, 64, 64, 3);
    b.GlobalPool("g", "data");
    const char* levels[] = {"8s", "16s", "32s"};
    std::vector<std::string> outs;
    for (int l = 0; l < 3; ++l) {
        const int n = anchors[l];
        std::vector<float> score(2 * n);
        for (int i = 0; i < 2 * n; ++i) score[i] = i < n ? 1.0f : -1.0f;  // background first: all negative
        if (l == 0) {
            score[0] = -1.0f;  // [bg0, fg0, ...] or [bg0, bg1, fg0, fg1]: anchor 0 is a face
            score[1] = 1.0f;
            score[n] = 1.0f;
            if (n == 2) score[2] = 1.0f, score[3] = -1.0f;
        }
        b.Constant(std::string("rpn_bbox_pred/") + levels[l], "g", std::vector<float>(4 * n, 0.0f));
        b.Constant(std::string("rpn_cls_score/") + levels[l], "g", score);
        outs.push_back(std::string("rpn_bbox_pred/") + levels[l]);
        outs.push_back(std::string("rpn_cls_score/") + levels[l]);
    }
    return b.Build(outs);
}

std::unique_ptr<package::ModelPackage> Open(const std::string& bytes) {
    auto p = std::make_unique<package::ModelPackage>(package::packageKey("face"));
    EXPECT_EQ(p->InitFromBuf(bytes.data(), static_cast<int>(bytes.size())), 0);
    return p;
}

TEST(FaceDetectorsTest, EachDetectorFindsTheOnePositiveAnchor) {
    const std::string bytes = PackNets({ModelOf("detect", OneAnchorNet(NetForm::kInt8, {2, 2, 3})),
                                        ModelOf("image", OneAnchorNet(NetForm::kInt16, {2, 2, 3})),
                                        ModelOf("slowimage", OneAnchorNet(NetForm::kInt16, {2, 3, 4}))},
                                       "face");
    auto pkg = Open(bytes);
    FaceDetector video;
    ImageFaceDetector image;
    SlowImageFaceDetector slow;
    struct Row {
        private_utils::ssd::Detector* d;
        int rc;
        int side;
    } rows[] = {{&video, video.Init(*pkg), 128}, {&image, image.Init(*pkg), 160}, {&slow, slow.Init(*pkg), 192}};
    for (const Row& r : rows) {
        ASSERT_EQ(r.rc, 0);
        ASSERT_EQ(r.d->SetMinSideLen(r.side), 0);
        std::vector<cv::Rect2f> boxes;
        std::vector<float> scores;
        ASSERT_EQ(r.d->Detect(cv::Mat(r.side, r.side + 40, CV_8UC3, cv::Scalar(90, 140, 200)), boxes, scores), 0);
        ASSERT_EQ(boxes.size(), 1u) << r.side;
        EXPECT_GT(scores[0], 0.6f);
        // An anchor of the first level at the first cell: near the top left.
        EXPECT_LT(boxes[0].x, 16);
        EXPECT_LT(boxes[0].y, 16);
        EXPECT_GT(boxes[0].width, 0);
    }
}

TEST(FaceDetectorsTest, MissingModelsFail) {
    const std::string bytes = PackNets({ModelOf("detect", OneAnchorNet(NetForm::kInt8, {2, 2, 3}))}, "face");
    auto pkg = Open(bytes);
    SlowImageFaceDetector slow;
    ImageFaceDetector image;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(slow.Init(*pkg), -1);
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Extract model name: slowimage fail\n"), std::string::npos) << log;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(image.Init(*pkg), -1);
    log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Extract model name: imagedetect fail.\n"), std::string::npos) << log;
    FaceDetector video;
    EXPECT_EQ(video.Init(*pkg), 0);
}

}  // namespace
}  // namespace detect
}  // namespace face2
}  // namespace vorpa
