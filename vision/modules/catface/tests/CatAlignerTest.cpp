#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "inference/core/Thrustor.h"
#include "vision/core/ImageConvert.h"
#include "vision/core/testing/InputProbe.h"
#include "vision/modules/catface/src/Alignment.h"
#include "vision/modules/catface/src/Detection.h"
#include "vision/modules/catface/tests/AnimalTestNets.h"

namespace vorpa {
namespace catface {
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

// A frame whose every pixel differs from its neighbours.
cv::Mat Texture(int rows, int cols) {
    cv::Mat m(rows, cols, CV_8UC3);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) m.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(x * 7 + y), uchar(y * 5 + 3 * x), uchar(x ^ y));
    return m;
}

// The mean face placed on a box by the box's scale per axis.
// Mean point i of the 160 input seen in the frame: the input is the 1.4x
// crop around the box, so its corners are the crop's.  The box (100, 60, 90,
// 80) of the tests has the crop (82, 32) to (207, 157): a 126-pixel square
// around the box's centre, sharing its bottom edge.
cv::Point2f OnCrop(const cv::Rect& crop, int i) {
    const float* mean = AlignmentConfig::mean_landmarks_locations;
    const float sx = (crop.width - 1) / 159.0f, sy = (crop.height - 1) / 159.0f;
    return {crop.x + mean[2 * i] * 160.0f * sx, crop.y + mean[2 * i + 1] * 160.0f * sy};
}
const cv::Rect kCropOfTheBox(82, 32, 126, 126);

TEST(CatDetectionTest, InputSizesAndBoxMapping) {
    struct Row {
        int w, h, nw, nh;
    } rows[] = {{640, 480, 352, 256}, {480, 640, 256, 352}, {300, 300, 256, 256}, {704, 512, 352, 256}};
    for (const Row& r : rows) EXPECT_EQ(Detection::InputSize(r.w, r.h, 256), cv::Size(r.nw, r.nh)) << r.w;

    std::vector<std::pair<int, Box>> decoded{{7, Box{0, 3, 0, 3}}, {9, Box{10, 41, 20, 51}}};
    std::vector<cv::Rect_<float>> boxes;
    std::vector<float> conf;
    Detection::ToImageBoxes(decoded, 352, 256, 704, 512, boxes, conf);
    ASSERT_EQ(boxes.size(), 2u);
    // Largest first, whatever the decoder's score.
    EXPECT_EQ(boxes[0], cv::Rect_<float>(20, 40, 64, 64));
    EXPECT_EQ(boxes[1], cv::Rect_<float>(0, 0, 8, 8));
    EXPECT_EQ(conf, (std::vector<float>{1.0f, 1.0f}));
}

TEST(CatDetectionTest, ConstantNetworkGivesOneCentredBox) {
    const TestNet net = testing::CatDetectorOneBox();
    Detection d;
    ASSERT_TRUE(d.init(net.config, net.weight.data(), static_cast<int64_t>(net.weight.size())));
    std::vector<cv::Rect_<float>> boxes;
    std::vector<float> conf;
    ASSERT_EQ(d.detect(Texture(480, 640), boxes, conf, 256), 0);
    EXPECT_EQ(d.inputSize(), cv::Size(352, 256));
    ASSERT_EQ(boxes.size(), 1u);
    // Centre 0.4964 and half sides 0.3536 of the input, in frame pixels.
    EXPECT_NEAR(boxes[0].x, (0.4964f - 0.3536f) * 640, 2.0f);
    EXPECT_NEAR(boxes[0].y, (0.4964f - 0.3536f) * 480, 2.0f);
    EXPECT_NEAR(boxes[0].width, 0.7071f * 640, 3.0f);
    EXPECT_NEAR(boxes[0].height, 0.7071f * 480, 3.0f);
    // Boxes are appended: the caller clears the lists.
    boxes.clear();
    const TestNet none = testing::CatDetectorNoBox();
    Detection fresh;
    ASSERT_TRUE(fresh.init(none.config, none.weight.data(), static_cast<int64_t>(none.weight.size())));
    ASSERT_EQ(fresh.detect(Texture(480, 640), boxes, conf, 256), 0);
    EXPECT_TRUE(boxes.empty());
    // A network built again in place answers like a fresh one.
    ASSERT_TRUE(d.init(none.config, none.weight.data(), static_cast<int64_t>(none.weight.size())));
    ASSERT_EQ(d.detect(Texture(480, 640), boxes, conf, 256), 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(d.detect(cv::Mat(), boxes, conf, 256), -1);
}

struct CatAlignerTest : ::testing::Test {
    std::unique_ptr<brevalto::Thrustor> net30, net360;
    Alignment a;
    void Use(const std::vector<float>& prob360, const std::vector<float>& prob30) {
        net360 = Build(LandmarkNet(NetForm::kInt8, prob360, 164));
        net30 = Build(LandmarkNet(NetForm::kInt16, prob30, 164));
        a.init(net30.get(), net360.get());
    }
};

TEST_F(CatAlignerTest, InitialisingAlignmentPlacesTheMeanFaceOnTheBox) {
    Use({0.6f, 0.4f}, {0.6f, 0.4f});
    const cv::Mat work = Texture(240, 320);
    const cv::Rect_<float> box(100, 60, 90, 80);
    std::vector<cv::Point2f> points;
    float score = 0;
    int count = -1;
    ASSERT_EQ(a.alignment(work, box, points, score, count, 0), 0);
    EXPECT_NEAR(score, 0.6f, 1.0f / 128);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(points.size(), 82u);
    for (int i = 0; i < 82; ++i) {
        EXPECT_NEAR(points[i].x, OnCrop(kCropOfTheBox, i).x, 1e-3f) << i;
        EXPECT_NEAR(points[i].y, OnCrop(kCropOfTheBox, i).y, 1e-3f) << i;
    }
    // The probe: the network saw the 1.4-times square around the box,
    // resized to 160 x 160, minus 128.
    EXPECT_EQ(CropImageRect(work, box, 1.4f), kCropOfTheBox);
    cv::Mat resized;
    cv::resize(work(kCropOfTheBox), resized, cv::Size(160, 160), 0, 0, cv::INTER_NEAREST);
    EXPECT_EQ(testing::CompareInputWithCrop(net360->Extract("data"), resized, 8), "");
}

TEST_F(CatAlignerTest, QuarterTurnsMapBackIntoTheFrame) {
    Use({0.6f, 0.4f}, {0.6f, 0.4f});
    const cv::Mat work = Texture(240, 320);  // W = 320, H = 240
    const cv::Rect_<float> box(100, 60, 90, 80);
    struct Row {
        int degrees;
        float x, y;  // of work point (px, py)
    } rows[] = {{90, 0, 0}, {180, 0, 0}, {270, 0, 0}};
    for (const Row& r : rows) {
        std::vector<cv::Point2f> points;
        float score;
        int count;
        ASSERT_EQ(a.alignment(work, box, points, score, count, r.degrees), 0);
        for (int i : {0, 44, 81}) {
            const cv::Point2f p = OnCrop(kCropOfTheBox, i);
            cv::Point2f want;
            if (r.degrees == 90) want = {p.y, 319 - p.x};
            if (r.degrees == 180) want = {319 - p.x, 239 - p.y};
            if (r.degrees == 270) want = {239 - p.y, 319 - p.x};
            EXPECT_NEAR(points[i].x, want.x, 1e-3f) << r.degrees << " " << i;
            EXPECT_NEAR(points[i].y, want.y, 1e-3f) << r.degrees << " " << i;
        }
    }
}

TEST_F(CatAlignerTest, ProbTestAndEmptyBoxes) {
    struct Row {
        std::vector<float> prob;
        int rc;
    } rows[] = {{{0.4f, 0.6f}, -1}, {{0.6f, 0.4f}, 0}, {{0.5f, 0.5f}, 0}};
    const cv::Mat work = Texture(200, 200);
    for (const Row& r : rows) {
        Use(r.prob, r.prob);
        std::vector<cv::Point2f> points;
        float score = 0;
        int count = 5;
        EXPECT_EQ(a.alignment(work, cv::Rect_<float>(50, 50, 80, 80), points, score, count, 0), r.rc);
        EXPECT_EQ(count, r.rc == 0 ? 1 : 0);
        EXPECT_EQ(points.empty(), r.rc != 0);
    }
    // A box without area, or one pixel wide, never reaches the network.
    Use({0.6f, 0.4f}, {0.6f, 0.4f});
    brevalto::LayerOutput data = net360->Extract("data");
    std::fill_n(static_cast<int8_t*>(data.data), 160 * 160 * 3, int8_t{7});
    std::vector<cv::Point2f> points{{1, 1}};
    float score = 0;
    int count = 3;
    for (const cv::Rect_<float>& box : {cv::Rect_<float>(50, 50, 0, 80), cv::Rect_<float>(50, 50, 1, 80)}) {
        EXPECT_EQ(a.alignment(work, box, points, score, count, 0), -1);
        EXPECT_TRUE(points.empty());
    }
    EXPECT_EQ(static_cast<int8_t*>(net360->Extract("data").data)[0], 7);
}

TEST_F(CatAlignerTest, TrackingFollowsTheFaceAndWrapsItsCount) {
    Use({0.6f, 0.4f}, {0.7f, 0.3f});
    cv::Mat work = Texture(240, 320);
    std::vector<cv::Point2f> first, points;
    float score = 0;
    int count = 0;
    ASSERT_EQ(a.alignment(work, cv::Rect_<float>(100, 60, 100, 100), first, score, count, 0), 0);
    cv::Mat rgba;
    cv::cvtColor(work, rgba, cv::COLOR_BGR2RGBA);
    ASSERT_EQ(a.alignment(rgba, points, score, count), 0);
    EXPECT_NEAR(score, 0.7f, 1.0f / 1024);
    EXPECT_EQ(count, 2);
    // A square box: the similarity of the anchors puts the mean face back
    // where the box put it.
    for (int i = 0; i < 82; ++i) EXPECT_NEAR(cv::norm(points[i] - first[i]), 0.0, 0.05) << i;
    // The probe: the crop warped with the face's transform, alpha dropped
    // and red and blue exchanged, in 16 bits.
    cv::Mat crop, bgr;
    cv::warpAffine(rgba, crop, a.transform().forward(), cv::Size(160, 160), cv::INTER_NEAREST);
    cv::cvtColor(crop, bgr, cv::COLOR_RGBA2BGR);
    EXPECT_EQ(testing::CompareInputWithCrop(net30->Extract("data"), bgr, 16), "");
    a.setTrackingCount(10000);
    ASSERT_EQ(a.alignment(rgba, points, score, count), 0);
    EXPECT_EQ(count, 10);
    // A three-channel RGB frame is turned to BGR for the network too.
    cv::Mat rgb;
    cv::cvtColor(work, rgb, cv::COLOR_BGR2RGB);
    ASSERT_EQ(a.alignment(rgb, points, score, count, 3), 0);
    cv::Mat warped, want;
    a.transform().warpImage(rgb, warped, cv::Size(160, 160));
    cv::cvtColor(warped, want, cv::COLOR_RGB2BGR);
    EXPECT_EQ(testing::CompareInputWithCrop(net30->Extract("data"), want, 16), "");
}

TEST_F(CatAlignerTest, TrackingInputInEachNumericForm) {
    const cv::Mat work = Texture(200, 200);
    cv::Mat rgba;
    cv::cvtColor(work, rgba, cv::COLOR_BGR2RGBA);
    for (NetForm form : {NetForm::kInt8, NetForm::kInt16, NetForm::kFloat}) {
        const int bits = static_cast<int>(form);
        SCOPED_TRACE(bits);
        net360 = Build(LandmarkNet(NetForm::kInt8, {0.75f, 0.25f}, 164));
        net30 = Build(LandmarkNet(form, {0.75f, 0.25f}, 164));
        a.init(net30.get(), net360.get());
        a.setTrackingInputBits(bits);
        std::vector<cv::Point2f> points;
        float score;
        int count;
        ASSERT_EQ(a.alignment(work, cv::Rect_<float>(40, 40, 100, 100), points, score, count, 0), 0);
        ASSERT_EQ(a.alignment(rgba, points, score, count), 0);
        EXPECT_EQ(count, 2);
        const brevalto::LayerOutput data = net30->Extract("data");
        const cv::Mat& in = a.networkInput();
        if (bits == 32) {
            // Bytes v as v / 64 - 2.
            const float* f = static_cast<const float*>(data.data);
            for (int i : {0, 1, 2, 1000, 160 * 160 * 3 - 1})
                EXPECT_FLOAT_EQ(f[i], in.data[i] / 64.0f - 2.0f) << i;
        } else {
            EXPECT_EQ(testing::CompareInputWithCrop(data, in, bits), "");
        }
        // A network of another form than the one written is refused.
        a.setTrackingInputBits(bits == 16 ? 8 : 16);
        EXPECT_EQ(a.alignment(rgba, points, score, count), -1);
    }
}

}  // namespace
}  // namespace catface
}  // namespace vorpa
