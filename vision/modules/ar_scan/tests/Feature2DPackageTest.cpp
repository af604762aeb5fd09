#include <gtest/gtest.h>

#include <thread>

#include <opencv2/imgproc.hpp>

#include "vision/modules/ar_scan/src/common/Feature2DPackage.h"

namespace vorpa {
namespace {

using arscan_common::Feature2DPackage;

// A textured 360 by 480 grey picture: blurred noise and a few shapes.
cv::Mat Textured(uint64_t seed) {
    cv::Mat img(480, 360, CV_8U);
    cv::RNG rng(seed);
    rng.fill(img, cv::RNG::UNIFORM, 0, 256);
    cv::GaussianBlur(img, img, cv::Size(5, 5), 1.2);
    for (int i = 0; i < 30; ++i)
        cv::rectangle(img, cv::Rect(rng.uniform(0, 330), rng.uniform(0, 450), 25, 25),
                      cv::Scalar(rng.uniform(0, 2) * 255), cv::FILLED);
    return img;
}

std::vector<cv::KeyPoint> FastKeypoints(const cv::Mat& img, size_t count) {
    Feature2DPackage fast;
    fast.SetDetector("FAST", 0, 10);
    std::vector<cv::KeyPoint> k;
    fast.Detect(img, k);
    EXPECT_GE(k.size(), count);
    k.resize(std::min(k.size(), count));
    return k;
}

TEST(ArScanFeaturePackage, SelectCornersSpreadsTheStrongestKeypoints) {
    std::vector<cv::KeyPoint> keypoints = FastKeypoints(Textured(1), 500);
    Feature2DPackage package;
    const auto selected = package.SelectCorners({}, keypoints, 100, 360, 480, 5);
    ASSERT_FALSE(selected.empty());
    EXPECT_LE(selected.size(), 100u);
    for (size_t i = 0; i < selected.size(); ++i) {
        if (i > 0) EXPECT_GE(selected[i - 1].response, selected[i].response);
        for (size_t j = 0; j < i; ++j) {
            const cv::Point2f d = selected[i].pt - selected[j].pt;
            EXPECT_GE(d.x * d.x + d.y * d.y, 25.f);
        }
    }
    // The input is left sorted by response.
    for (size_t i = 1; i < keypoints.size(); ++i) EXPECT_GE(keypoints[i - 1].response, keypoints[i].response);
}

TEST(ArScanFeaturePackage, SpacingIsExactlyTheCellSize) {
    struct Case {
        float dx;
        size_t kept;
    };
    for (const Case& c : {Case{5.f, 2}, Case{4.9f, 1}}) {
        SCOPED_TRACE(c.dx);
        std::vector<cv::KeyPoint> k = {cv::KeyPoint(cv::Point2f(20 + c.dx, 20), 1, -1, 1.f),
                                       cv::KeyPoint(cv::Point2f(20, 20), 1, -1, 2.f)};
        Feature2DPackage package;
        const auto selected = package.SelectCorners({}, k, 10, 100, 100, 5);
        ASSERT_EQ(selected.size(), c.kept);
        EXPECT_EQ(selected[0].response, 2.f);
    }
}

TEST(ArScanFeaturePackage, EdgeCellsLookOnlyAtTheirNeighboursInside) {
    Feature2DPackage package;
    // Column 0 examines columns 0 and 1: an existing point in column 1 within
    // 5 px holds back the keypoint; the last column and row are reached
    // without leaving the grid.
    std::vector<cv::KeyPoint> k = {cv::KeyPoint(cv::Point2f(4, 12), 1, -1, 3.f),
                                   cv::KeyPoint(cv::Point2f(0, 30), 1, -1, 2.f),
                                   cv::KeyPoint(cv::Point2f(39.5f, 39.5f), 1, -1, 1.f)};
    const auto selected = package.SelectCorners({cv::Point2f(7, 12)}, k, 10, 40, 40, 5);
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_EQ(selected[0].pt, cv::Point2f(0, 30));
    EXPECT_EQ(selected[1].pt, cv::Point2f(39.5f, 39.5f));
    // A grid one cell wide.
    std::vector<cv::KeyPoint> narrow = {cv::KeyPoint(cv::Point2f(1, 1), 1, -1, 1.f),
                                        cv::KeyPoint(cv::Point2f(2, 9), 1, -1, 1.f)};
    EXPECT_EQ(package.SelectCorners({}, narrow, 10, 3, 10, 5).size(), 2u);
}

TEST(ArScanFeaturePackage, PointsOutsideTheAreaTakeNoPart) {
    Feature2DPackage package;
    std::vector<cv::KeyPoint> k = {cv::KeyPoint(cv::Point2f(-1, 5), 1, -1, 5.f),
                                   cv::KeyPoint(cv::Point2f(50, 5), 1, -1, 4.f),
                                   cv::KeyPoint(cv::Point2f(5, 5), 1, -1, 1.f)};
    k.emplace_back(cv::Point2f(1e30f, 5), 1, -1, 9.f);
    k.emplace_back(cv::Point2f(std::nanf(""), 5), 1, -1, 8.f);
    const auto selected = package.SelectCorners({cv::Point2f(-3, -3), cv::Point2f(100, 100)}, k, 10, 20, 20, 5);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0].pt, cv::Point2f(5, 5));
    EXPECT_TRUE(package.SelectCorners({}, k, 10, 20, 20, 0).empty());
}

TEST(ArScanFeaturePackage, ExtractorSharesTheDetectorOfTheSameName) {
    Feature2DPackage orb;
    orb.SetDetector("ORB", 400, 20);
    orb.SetExtractor("ORB");
    ASSERT_TRUE(orb.detector());
    EXPECT_EQ(orb.detector().get(), orb.extractor().get());
    auto* made = dynamic_cast<cv::ORB*>(orb.detector().get());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getMaxFeatures(), 400);
    EXPECT_EQ(made->getNLevels(), 3);
    EXPECT_DOUBLE_EQ(made->getScaleFactor(), 1.5);
    EXPECT_EQ(made->getFastThreshold(), 20);

    Feature2DPackage fast;
    fast.SetDetector("FAST", 0, 10);
    fast.SetExtractor("ORB");
    ASSERT_TRUE(fast.extractor());
    EXPECT_NE(fast.detector().get(), fast.extractor().get());
    auto* extractor = dynamic_cast<cv::ORB*>(fast.extractor().get());
    ASSERT_NE(extractor, nullptr);
    EXPECT_EQ(extractor->getMaxFeatures(), 500);
    EXPECT_EQ(extractor->getNLevels(), 8);
    auto* detector = dynamic_cast<cv::FastFeatureDetector*>(fast.detector().get());
    ASSERT_NE(detector, nullptr);
    EXPECT_EQ(detector->getThreshold(), 10);
    EXPECT_TRUE(detector->getNonmaxSuppression());
    EXPECT_EQ(detector->getType(), cv::FastFeatureDetector::TYPE_9_16);

    // Copies share the feature objects.
    Feature2DPackage copy;
    copy = fast;
    EXPECT_EQ(copy.detector().get(), fast.detector().get());
    EXPECT_EQ(copy.extractorName(), "ORB");
}

TEST(ArScanFeaturePackage, UnknownNamesKeepWhatThereWasAndEmptyNamesAreRefused) {
    Feature2DPackage package;
    package.SetDetector("FAST", 0, 10);
    const cv::Feature2D* before = package.detector().get();
    testing::internal::CaptureStdout();
    package.SetDetector("SIFT", 10, 1);
    package.SetExtractor("BRIEF");
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("SetDetector type not supported"), std::string::npos);
    EXPECT_NE(printed.find("SetExtractor type not supported"), std::string::npos);
    EXPECT_EQ(package.detector().get(), before);
    EXPECT_FALSE(package.extractor());
    EXPECT_THROW(package.SetDetector("", 1, 1), cv::Exception);
    EXPECT_THROW(package.SetExtractor(""), cv::Exception);
    Feature2DPackage bare;
    std::vector<cv::KeyPoint> k;
    EXPECT_THROW(bare.Detect(Textured(2), k), cv::Exception);
}

TEST(ArScanFeaturePackage, ExtractKeepsKeypointsAndRowsInStep) {
    Feature2DPackage package;
    package.SetDetector("ORB", 400, 20);
    package.SetExtractor("ORB");
    const cv::Mat img = Textured(3);
    std::vector<cv::KeyPoint> k;
    package.Detect(img, k);
    ASSERT_GT(k.size(), 50u);
    // Keypoints at the border get no descriptor and leave the list.
    k.emplace_back(cv::Point2f(1, 1), 31.f);
    cv::Mat descriptors;
    package.Extract(img, k, descriptors);
    EXPECT_EQ(descriptors.rows, int(k.size()));
    EXPECT_EQ(descriptors.cols, 32);
    EXPECT_EQ(descriptors.type(), CV_8U);
}

TEST(ArScanFeaturePackage, TwoPackagesOnTwoThreadsSelectAsInASerialRun) {
    const std::vector<cv::KeyPoint> a = FastKeypoints(Textured(4), 500);
    const std::vector<cv::KeyPoint> b = FastKeypoints(Textured(5), 500);
    auto run = [](Feature2DPackage& p, std::vector<cv::KeyPoint> k, int rounds) {
        std::vector<cv::KeyPoint> last;
        for (int i = 0; i < rounds; ++i) last = p.SelectCorners({cv::Point2f(100, 100)}, k, 100, 360, 480, 5);
        return last;
    };
    Feature2DPackage serial;
    const auto expectA = run(serial, a, 1);
    const auto expectB = run(serial, b, 1);
    Feature2DPackage first, second;
    std::vector<cv::KeyPoint> gotA, gotB;
    std::thread t1([&] { gotA = run(first, a, 50); });
    std::thread t2([&] { gotB = run(second, b, 50); });
    t1.join();
    t2.join();
    auto same = [](const std::vector<cv::KeyPoint>& x, const std::vector<cv::KeyPoint>& y) {
        if (x.size() != y.size()) return false;
        for (size_t i = 0; i < x.size(); ++i)
            if (x[i].pt != y[i].pt || x[i].response != y[i].response) return false;
        return true;
    };
    EXPECT_TRUE(same(gotA, expectA));
    EXPECT_TRUE(same(gotB, expectB));
}

}  // namespace
}  // namespace vorpa
