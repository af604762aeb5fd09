#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "inference/core/Thrustor.h"
#include "vision/core/ImageConvert.h"
#include "vision/core/testing/InputProbe.h"
#include "vision/modules/catface/tests/AnimalTestNets.h"
#include "vision/modules/internal/AnimalFaceMeanShapes.h"
#include "vision/modules/petface/src/Alignment.h"
#include "vision/modules/petface/src/PetDetect.h"

namespace vorpa {
namespace petface {
namespace {

using testing::LandmarkNet;
using testing::NetForm;
using testing::TestNet;

std::unique_ptr<brevalto::Thrustor> Build(const TestNet& net) {
    auto t = std::make_unique<brevalto::Thrustor>();
    EXPECT_EQ(t->CreateNet(net.config.c_str(), reinterpret_cast<const signed char*>(net.weight.data()),
                           static_cast<int64_t>(net.weight.size()), net.outputs),
              0);
    return t;
}

cv::Mat Texture(int rows, int cols, int type = CV_8UC3) {
    cv::Mat m(rows, cols, type);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            for (int c = 0; c < m.channels(); ++c) m.ptr<uchar>(y)[x * m.channels() + c] = uchar(x * 7 + y * 3 + c * 50);
    return m;
}

TEST(PetDetectTest, OneConstantBoxAtTheShortSide176) {
    const TestNet net = testing::PetDetectorOneBox();
    PetDetect d;
    ASSERT_EQ(d.initCode(), 0);
    std::string config = net.config;
    std::vector<std::string> boxes{"bbox_head.reg_convs.0.conv", "bbox_head.reg_convs.1.conv",
                                   "bbox_head.reg_convs.2.conv"};
    std::vector<std::string> scores{"bbox_head.cls_convs.0.conv", "bbox_head.cls_convs.1.conv",
                                    "bbox_head.cls_convs.2.conv"};
    ASSERT_EQ(d.InitModel(config, net.weight.data(), static_cast<int>(net.weight.size()), boxes, scores), 0);
    ASSERT_EQ(d.SetMinSideLen(176), 0);
    std::vector<cv::Rect2f> found;
    std::vector<float> s;
    ASSERT_EQ(d.Detect(Texture(176, 176), found, s), 0);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NEAR(s[0], 0.982f, 1e-3f);
    // Near the middle, about 110 x 130 pixels, inside the input.
    EXPECT_NEAR(found[0].x + found[0].width / 2, 88.0f, 10.0f);
    EXPECT_NEAR(found[0].y + found[0].height / 2, 88.0f, 10.0f);
    EXPECT_NEAR(found[0].width, 110.0f, 15.0f);
    EXPECT_GT(found[0].height, found[0].width);
    EXPECT_GE(found[0].x, 0.0f);
    EXPECT_GE(found[0].y, 0.0f);
    EXPECT_LE(found[0].x + found[0].width, 176.0f);
    EXPECT_LE(found[0].y + found[0].height, 176.0f);
    // A 4:3 frame is detected with its shorter side at 176.
    ASSERT_EQ(d.Detect(Texture(240, 320), found, s), 0);
    EXPECT_EQ(d.inputHeight(), 176);
}

struct PetAlignerTest : ::testing::Test {
    std::unique_ptr<brevalto::Thrustor> pet, cat, dog;
    Alignment a;
    void Use(const std::vector<float>& pet_prob, float cat_score = 0.8f, float dog_score = 0.8f) {
        pet = Build(LandmarkNet(NetForm::kInt16, pet_prob, 180));
        cat = Build(LandmarkNet(NetForm::kInt16, {cat_score, 1 - cat_score}, 180));
        dog = Build(LandmarkNet(NetForm::kInt16, {dog_score, 1 - dog_score}, 180));
        a.init(pet.get(), cat.get(), dog.get());
    }
    int Init(const cv::Mat& work, const cv::Rect_<float>& box, int& kind, float& score, int orientation = 0) {
        int count = -1;
        std::vector<cv::Point2f> points;
        const int rc = a.alignment(work, box, points, score, count, kind, orientation);
        last = points;
        return rc;
    }
    std::vector<cv::Point2f> last;
};

TEST_F(PetAlignerTest, ThePetNetworkClassifies) {
    struct Row {
        std::vector<float> prob;
        int rc, kind;
        float score;
    } rows[] = {{{0.3f, 0.05f, 0.65f}, 0, 1, 0.95f},
                {{0.65f, 0.05f, 0.3f}, 0, 0, 0.95f},
                {{0.05f, 0.92f, 0.03f}, -1, -99, 0.0f}};
    const cv::Mat work = Texture(240, 320);
    for (const Row& r : rows) {
        Use(r.prob);
        int kind = 7;
        float score = 0;
        EXPECT_EQ(Init(work, cv::Rect_<float>(100, 60, 90, 80), kind, score), r.rc);
        EXPECT_EQ(kind, r.kind);
        if (r.rc == 0) {
            EXPECT_NEAR(score, r.score, 1e-3f);
        }
    }
    // The classifier itself answers -1 for a box that is no pet face.
    Use({0.05f, 0.92f, 0.03f});
    cv::Mat input = Texture(160, 160), landmarks;
    int kind = 5;
    EXPECT_FALSE(a.doCnnPredictPet(input, landmarks, kind));
    EXPECT_EQ(kind, -1);
}

TEST_F(PetAlignerTest, NewBoxGetsTheCatMeanFaceAndTheProbeSeesItsCrop) {
    Use({0.6f, 0.1f, 0.3f});
    const cv::Mat work = Texture(240, 320);
    const cv::Rect_<float> box(100, 60, 90, 80);
    int kind;
    float score;
    ASSERT_EQ(Init(work, box, kind, score), 0);
    ASSERT_EQ(last.size(), 90u);
    const float* mean = animalface::kCatMeanShape;
    // The network sees the 1.4x crop around the box, (82, 32) to (207, 157):
    // its corners are the input's.
    const cv::Rect crop(82, 32, 126, 126);
    EXPECT_EQ(CropImageRect(work, box, 1.4f), crop);
    for (int i = 0; i < 82; ++i) {
        EXPECT_NEAR(last[i].x, crop.x + mean[2 * i] * 160 * (crop.width - 1) / 159, 1e-3f) << i;
        EXPECT_NEAR(last[i].y, crop.y + mean[2 * i + 1] * 160 * (crop.height - 1) / 159, 1e-3f) << i;
    }
    // Columns past the cat layout: the crop's corner (no mean to add).
    EXPECT_NEAR(last[85].x, crop.x, 1e-3f);
    cv::Mat resized;
    cv::resize(work(crop), resized, cv::Size(160, 160), 0, 0, cv::INTER_NEAREST);
    EXPECT_EQ(testing::CompareInputWithCrop(pet->Extract("data"), resized, 16), "");
    // A quarter turn maps the points back into the caller's frame.
    ASSERT_EQ(Init(work, box, kind, score, 3), 0);
    EXPECT_NEAR(last[0].x, 239 - (crop.y + mean[1] * 160 * (crop.height - 1) / 159), 1e-3f);
    EXPECT_NEAR(last[0].y, 319 - (crop.x + mean[0] * 160 * (crop.width - 1) / 159), 1e-3f);
    // Boxes without area or one pixel wide never reach the network.
    EXPECT_EQ(Init(work, cv::Rect_<float>(10, 10, 0, 50), kind, score), -1);
    EXPECT_EQ(Init(work, cv::Rect_<float>(10, 10, 1, 50), kind, score), -1);
    EXPECT_EQ(kind, -99);
}

TEST_F(PetAlignerTest, TrackingScoresCountsAndRefitsTheDogTransform) {
    const cv::Mat work = Texture(240, 320);
    cv::Mat rgba;
    cv::cvtColor(work, rgba, cv::COLOR_BGR2RGBA);
    InputParameter frame;
    frame.height = 240, frame.width = 320, frame.stride = 320 * 4, frame.format = kPixelFormat_RGBA8888;
    struct Row {
        float cat_score;
        int rc;
    } rows[] = {{0.09f, -1}, {0.1f, 0}, {0.5f, 0}};
    for (const Row& r : rows) {
        Use({0.6f, 0.1f, 0.3f}, r.cat_score);
        int kind;
        float score;
        ASSERT_EQ(Init(work, cv::Rect_<float>(100, 60, 100, 100), kind, score), 0);
        std::vector<cv::Point2f> points;
        int count = 0;
        EXPECT_EQ(a.alignment(rgba, frame, points, 0, score, count), r.rc) << r.cat_score;
        EXPECT_EQ(count, r.rc == 0 ? 2 : 0);
    }
    // A dog slot: the refitted transform carries its 76 landmarks onto the
    // dog mean shape, and the probe sees the warped crop in BGR.
    Use({0.3f, 0.05f, 0.65f});
    int kind;
    float score;
    ASSERT_EQ(Init(work, cv::Rect_<float>(100, 60, 100, 100), kind, score), 0);
    ASSERT_EQ(kind, 1);
    const cv::Mat before = a.transform().toCrop().clone();
    std::vector<cv::Point2f> points;
    int count = 0;
    ASSERT_EQ(a.alignment(rgba, frame, points, 1, score, count), 0);
    cv::Mat warped, bgr;
    cv::warpAffine(rgba, warped, before, cv::Size(160, 160), cv::INTER_NEAREST);
    cv::cvtColor(warped, bgr, cv::COLOR_RGBA2BGR);
    EXPECT_EQ(testing::CompareInputWithCrop(dog->Extract("data"), bgr, 16), "");
    const cv::Mat& M = a.transform().toCrop();
    for (int i = 0; i < 76; ++i) {
        const float x = M.at<float>(0, 0) * points[i].x + M.at<float>(0, 1) * points[i].y + M.at<float>(0, 2);
        const float y = M.at<float>(1, 0) * points[i].x + M.at<float>(1, 1) * points[i].y + M.at<float>(1, 2);
        EXPECT_NEAR(x, animalface::kDogMeanShape[2 * i] * 160, 1e-2f) << i;
        EXPECT_NEAR(y, animalface::kDogMeanShape[2 * i + 1] * 160, 1e-2f) << i;
    }
    a.setTrackingCount(10000);
    ASSERT_EQ(a.alignment(rgba, frame, points, 1, score, count), 0);
    EXPECT_EQ(count, 100);
}

}  // namespace
}  // namespace petface
}  // namespace vorpa
