#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/core/AlignTransform.h"
#include "vision/core/AutoVector.h"
#include "vision/core/tests/AllocationWatch.h"
#include "vision/imgproc/ZvWarpAffine.h"

namespace vorpa {
namespace {

using private_utils::AddMarginToAffineMat;
using private_utils::AddOffsetToAffineMat;
using private_utils::GetBestAffine;

void ExpectMat(const cv::Mat& got, const std::vector<float>& want, float tol = 1e-4f) {
    ASSERT_EQ(got.total(), want.size());
    ASSERT_EQ(got.type(), CV_32F);
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got.ptr<float>()[i], want[i], tol) << "element " << i;
}

std::string Quiet() {
    return ::testing::internal::GetCapturedStderr();
}

TEST(AutoVectorTest, InlineUpToItsRoomThenHeapAndDeepCopies) {
    LandmarkVector v;
    for (int i = 0; i < 264; ++i) v.push_back(static_cast<float>(i));
    EXPECT_FALSE(v.onHeap());
    v.push_back(264.0f);
    EXPECT_TRUE(v.onHeap());
    EXPECT_EQ(v.capacity(), 264u + 132u);  // grown by half again
    LandmarkVector copy(v);
    copy[0] = -1.0f;
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(copy.size(), 265u);
    EXPECT_EQ(copy[264], 264.0f);
    copy.resize(300);
    EXPECT_EQ(copy[299], 0.0f);
    copy.resize(2);
    copy.resize(4);
    EXPECT_EQ(copy[1], 1.0f);
    EXPECT_EQ(copy[3], 0.0f);
    LandmarkVector small(3);
    small = v;
    EXPECT_EQ(small.size(), 265u);
    AutoVector<int, 1> one;
    for (int i = 0; i < 10; ++i) one.push_back(one.size() ? one[0] + i : 7);  // pushes a value from its own storage
    EXPECT_EQ(one[0], 7);
    EXPECT_EQ(one[9], 16);
}

TEST(GetBestAffineTest, SimilaritiesAreRecovered) {
    const std::vector<cv::Point2f> src = {{10, 20}, {50, 22}, {30, 60}, {12, 70}, {44, 48}};
    cv::Mat out;
    GetBestAffine(src, src, out);
    ExpectMat(out, {1, 0, 0, 0, 1, 0});
    // Rotated by 90 degrees about the mean: a = 0, b = 1.
    cv::Point2f mean(0, 0);
    for (const auto& p : src) mean += p * (1.0f / src.size());
    std::vector<cv::Point2f> turned;
    for (const auto& p : src) turned.push_back(mean + cv::Point2f(-(p.y - mean.y), p.x - mean.x));
    GetBestAffine(src, turned, out);
    EXPECT_NEAR(out.at<float>(0, 0), 0.0f, 1e-5f);
    EXPECT_NEAR(out.at<float>(1, 0), 1.0f, 1e-5f);
    // Any similarity: scale 1.7, 30 degrees, shift (5, -8).
    const float c = 1.7f * std::cos(0.5236f), s = 1.7f * std::sin(0.5236f);
    std::vector<cv::Point2f> moved;
    for (const auto& p : src) moved.emplace_back(c * p.x - s * p.y + 5, s * p.x + c * p.y - 8);
    GetBestAffine(src, moved, out);
    ExpectMat(out, {c, -s, 5, s, c, -8}, 1e-3f);
}

TEST(GetBestAffineTest, DegenerateInputKeepsTheTransform) {
    const cv::Mat before = (cv::Mat_<float>(2, 3) << 2, 0, 1, 0, 2, 1);
    const struct {
        const char* what;
        std::vector<cv::Point2f> src, dst;
    } cases[] = {
        {"no spread", {{5, 5}, {5, 5}, {5, 5}}, {{1, 2}, {3, 4}, {5, 7}}},
        {"target without spread", {{1, 2}, {3, 4}, {5, 7}}, {{5, 5}, {5, 5}, {5, 5}}},
        {"lengths differ", {{1, 2}, {3, 4}}, {{1, 2}}},
        {"empty", {}, {}},
    };
    for (const auto& c : cases) {
        cv::Mat out = before.clone();
        ::testing::internal::CaptureStderr();
        GetBestAffine(c.src, c.dst, out);
        EXPECT_NE(Quiet(), "") << c.what;
        ExpectMat(out, {2, 0, 1, 0, 2, 1});
    }
}

TEST(AffineMatTest, MarginsAndOffsets) {
    cv::Mat id = (cv::Mat_<float>(2, 3) << 1, 0, 0, 0, 1, 0);
    cv::Mat out;
    AddMarginToAffineMat(id, out, 192, 192, 0.5f, 0.5f);
    ExpectMat(out, {96, 0, 48, 0, 96, 48});
    // In place, and with different margins per axis: sx = 100 / 1.2, sy = 50 / 1.0.
    cv::Mat m = (cv::Mat_<float>(2, 3) << 1, 2, 3, 4, 5, 6);
    AddMarginToAffineMat(m, m, 50, 100, 0.1f, 0.0f);
    const float sx = 100 / 1.2f;
    ExpectMat(m, {sx, 2 * sx, 3 * sx + sx * 0.1f, 200, 250, 300});
    cv::Mat t = (cv::Mat_<float>(2, 3) << 1, 2, 3, 4, 5, 6);
    AddOffsetToAffineMat(t, t, 0, -24);
    ExpectMat(t, {1, 2, 3, 4, 5, -18});
}

TEST(ImageTransformTest, AnchorTransforms) {
    ImageTransform t;
    const cv::Vec4f canonical(30, 40, 70, 40);
    t.setCanonicalAnchors(canonical);
    t.computeTransformForRotation(canonical);
    ExpectMat(t.forward(), {1, 0, 0, 0, 1, 0});
    ExpectMat(t.inverse(), {1, 0, 0, 0, 1, 0});
    // Eyes twice as far apart and turned by 90 degrees.
    t.computeTransformForRotation(cv::Vec4f(100, 100, 100, 180));
    const cv::Mat f = t.forward(), inv = t.inverse();
    cv::Mat back;
    t.tranformPoints2OriginalImage((cv::Mat_<float>(2, 2) << 30, 70, 40, 40), back);
    ExpectMat(back, {100, 100, 100, 180}, 1e-3f);
    // Coinciding anchors: singular, the transform stays.
    ::testing::internal::CaptureStderr();
    t.computeTransformForRotation(cv::Vec4f(5, 5, 5, 5));
    EXPECT_NE(Quiet(), "");
    EXPECT_EQ(cv::norm(t.forward(), f, cv::NORM_INF), 0);
    EXPECT_EQ(cv::norm(t.inverse(), inv, cv::NORM_INF), 0);
    // Resize: a scale and a shift per axis.
    t.setCanonicalAnchors(cv::Vec4f(10, 10, 90, 50));
    t.computeTransformForResize(cv::Vec4f(0, 0, 40, 20));
    ExpectMat(t.forward(), {2, 0, 10, 0, 2, 10});
    ExpectMat(t.inverse(), {0.5f, 0, -5, 0, 0.5f, -5});
    ::testing::internal::CaptureStderr();
    t.computeTransformForResize(cv::Vec4f(3, 0, 3, 20));  // shares an x
    EXPECT_NE(Quiet(), "");
    ExpectMat(t.forward(), {2, 0, 10, 0, 2, 10});
}

TEST(ImageTransformTest, MovementTest) {
    ImageTransform t;
    EXPECT_TRUE(t.checkNeedTransform(cv::Vec4f(0, 0, 100, 0)));  // no last anchors yet
    t.setLastAnchors(cv::Vec4f(0, 0, 100, 0));
    EXPECT_FALSE(t.checkNeedTransform(cv::Vec4f(0, 0, 100, 0)));
    EXPECT_TRUE(t.checkNeedTransform(cv::Vec4f(10, 0, 110, 0)));   // 10 / 50 = 0.2
    EXPECT_FALSE(t.checkNeedTransform(cv::Vec4f(9, 0, 109, 0)));
}

TEST(ImageTransformTest, WarpUsesTheForwardTransform) {
    cv::Mat frame(40, 50, CV_8UC3);
    cv::randu(frame, 0, 256);
    ImageTransform t;
    t.setCanonicalAnchors(cv::Vec4f(8, 10, 24, 10));
    t.computeTransformForRotation(cv::Vec4f(15, 20, 35, 24));
    cv::Mat crop, want;
    t.warpImage(frame, crop, cv::Size(32, 32));
    cv::zv_warpAffine(frame, want, t.forward(), cv::Size(32, 32));
    EXPECT_EQ(cv::norm(crop, want, cv::NORM_INF), 0);
}

LandmarkVector Face(float dx = 0, float dy = 0, int points = 106) {
    LandmarkVector v;
    for (int i = 0; i < points; ++i) {
        v.push_back(100 + 40 * std::cos(i * 0.37f) + i * 0.2f + dx);
        v.push_back(120 + 50 * std::sin(i * 0.53f) + dy);
    }
    return v;
}

TEST(ImageTransformNewAlignTest, LandmarksToTheMeanFace) {
    ImageTransformNewAlign t;
    EXPECT_EQ(t.lastLandmarks().size(), 212u);
    EXPECT_TRUE(t.checkNeedTransform(Face(), 0, 1, 2, 3, 0.01f));  // nothing computed yet
    t.setMeanFace(Face(-60, -70));
    t.computeTransform(Face());
    ASSERT_TRUE(t.computed());
    ExpectMat(t.forward(), {1, 0, -60, 0, 1, -70}, 1e-3f);
    ExpectMat(t.inverse(), {1, 0, 60, 0, 1, 70}, 1e-3f);
    cv::Mat warped, back;
    const cv::Mat pts = (cv::Mat_<float>(2, 2) << 100, 160, 120, 10);
    t.tranformPoints2WarpedImage(pts, warped);
    ExpectMat(warped, {40, 100, 50, -60}, 1e-3f);
    t.tranformPoints2OriginalImage(warped, back);
    ExpectMat(back, {100, 160, 120, 10}, 1e-3f);

    EXPECT_FALSE(t.checkNeedTransform(Face(), 74, 75, 77, 78, 0.01f));
    EXPECT_TRUE(t.checkNeedTransform(Face(3, 0), 74, 75, 77, 78, 0.01f));
    EXPECT_TRUE(t.checkNeedTransform(Face(0, 0, 68), 0, 1, 2, 3, 0.01f));  // 68 points: always
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(t.checkNeedTransform(Face(), 0, 1, 2, 106, 0.01f));
    Quiet();
    cv::Vec4f anchors(-1, -1, -1, -1);
    const LandmarkVector f = Face();
    t.getAlignAnchor(f, anchors, 0, 1, 2, 3);
    EXPECT_FLOAT_EQ(anchors[0], (f[0] + f[2]) / 2);
    EXPECT_FLOAT_EQ(anchors[3], (f[5] + f[7]) / 2);
}

TEST(ImageTransformNewAlignTest, CopiesShareUntilTheirOwnerComputesAgain) {
    ImageTransformNewAlign t;
    t.setMeanFace(Face(-60, -70));
    t.computeTransform(Face());
    ImageTransformNewAlign copy(t);
    EXPECT_EQ(copy.forward().data, t.forward().data);  // headers copied
    EXPECT_NE(copy.meanFace().data(), t.meanFace().data());
    EXPECT_TRUE(copy.computed());
    t.computeTransform(Face(10, 0));
    ExpectMat(copy.forward(), {1, 0, -60, 0, 1, -70}, 1e-3f);
    ExpectMat(t.forward(), {1, 0, -70, 0, 1, -70}, 1e-3f);
}

TEST(ImageTransformNewAlignTest, DegenerateLandmarksKeepTheTransform) {
    ImageTransformNewAlign t;
    t.setMeanFace(Face(-60, -70));
    t.computeTransform(Face());
    const cv::Mat f = t.forward().clone();
    LandmarkVector still;
    for (int i = 0; i < 106; ++i) {
        still.push_back(5);
        still.push_back(5);
    }
    LandmarkVector odd = Face();
    odd.resize(211);
    for (const LandmarkVector& l : {still, odd, Face(0, 0, 140)}) {
        ::testing::internal::CaptureStderr();
        t.computeTransform(l);
        EXPECT_NE(Quiet(), "");
        EXPECT_EQ(cv::norm(t.forward(), f, cv::NORM_INF), 0);
        EXPECT_TRUE(cv::checkRange(t.inverse()));
    }
}

std::vector<float> FaceList(float scale = 1, bool quarter = false, int points = 106) {
    const LandmarkVector f = Face(0, 0, points);
    float cx = 0, cy = 0;
    for (int i = 0; i < points; ++i) {
        cx += f[2 * i];
        cy += f[2 * i + 1];
    }
    cx /= points;
    cy /= points;
    std::vector<float> out;
    for (int i = 0; i < points; ++i) {
        float x = (f[2 * i] - cx) * scale, y = (f[2 * i + 1] - cy) * scale;
        if (quarter) {
            const float t = x;
            x = -y;
            y = t;
        }
        out.push_back(cx + x);
        out.push_back(cy + y);
    }
    return out;
}

// The float-list fit: landmarks that are the mean face turned or scaled
// about its centroid give the inverse turn or scale.
TEST(ImageTransformNewAlignTest, FloatListFitRecoversSimilarities) {
    struct Case {
        const char* name;
        float scale;
        bool quarter;
        float a, b;
    } cases[] = {
        {"identity", 1, false, 1, 0},
        {"scale 2", 2, false, 0.5f, 0},
        {"quarter turn", 1, true, 0, -1},
    };
    const std::vector<float> mean = FaceList();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageTransformNewAlign t;
        t.setMeanFace(mean);
        ASSERT_TRUE(t.computeTransform(FaceList(c.scale, c.quarter)));
        EXPECT_NEAR(t.forward().at<float>(0, 0), c.a, 1e-5f);
        EXPECT_NEAR(t.forward().at<float>(1, 0), c.b, 1e-5f);
        EXPECT_NEAR(t.forward().at<float>(0, 1), -c.b, 1e-5f);
        // The centroid maps onto the centroid.
        cv::Mat back;
        const std::vector<float> l = FaceList(c.scale, c.quarter);
        cv::Mat pts(2, 1, CV_32F);
        pts.at<float>(0) = l[10];
        pts.at<float>(1) = l[11];
        t.tranformPoints2WarpedImage(pts, back);
        EXPECT_NEAR(back.at<float>(0), mean[10], 1e-3f);
        EXPECT_NEAR(back.at<float>(1), mean[11], 1e-3f);
        if (std::string(c.name) == "identity") ExpectMat(t.inverse(), {1, 0, 0, 0, 1, 0}, 1e-4f);
    }
}

TEST(ImageTransformNewAlignTest, FloatListFormMatchesTheVectorForm) {
    ImageTransformNewAlign list, vec;
    const LandmarkVector meanV = Face(-60, -70);
    std::vector<float> meanL(meanV.data(), meanV.data() + meanV.size());
    list.setMeanFace(meanL);
    vec.setMeanFace(meanV);
    EXPECT_EQ(list.meanFace().size(), meanL.size());
    const LandmarkVector lv = Face(3, 4);
    ASSERT_TRUE(list.computeTransform(std::vector<float>(lv.data(), lv.data() + lv.size())));
    ASSERT_TRUE(vec.computeTransform(lv));
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(list.forward().ptr<float>()[i], vec.forward().ptr<float>()[i], 1e-4f);
}

TEST(ImageTransformNewAlignTest, FloatListOddLengthAndLongerMeanFace) {
    ImageTransformNewAlign t;
    std::vector<float> mean = FaceList();
    // Extra mean-face points far away take no part in the fit.
    for (int i = 0; i < 20; ++i) mean.push_back(5000.0f + i);
    t.setMeanFace(mean);
    std::vector<float> l = FaceList();
    l.push_back(77.0f);  // odd length: the last value is no point
    ASSERT_TRUE(t.computeTransform(l));
    ExpectMat(t.forward(), {1, 0, 0, 0, 1, 0}, 1e-3f);
    ASSERT_EQ(t.lastLandmarks().size(), l.size());
    EXPECT_EQ(t.lastLandmarks()[l.size() - 1], 77.0f);
}

TEST(ImageTransformNewAlignTest, FloatListWithoutSpreadOrMeanFaceKeepsTheTransform) {
    ImageTransformNewAlign t;
    t.setMeanFace(FaceList());
    ASSERT_TRUE(t.computeTransform(FaceList(2)));
    ImageTransformNewAlign copy(t);
    const cv::Mat before = t.forward().clone();
    for (const std::vector<float>& bad : {std::vector<float>(212, 5.0f), FaceList(1, false, 140), std::vector<float>()}) {
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(t.computeTransform(bad));
        EXPECT_NE(Quiet().find("VORPA_E_LOG"), std::string::npos);
        EXPECT_EQ(cv::norm(t.forward(), before, cv::NORM_INF), 0.0);
        EXPECT_EQ(t.lastLandmarks().size(), 212u);
    }
    // A fresh fit leaves the copy's matrices alone.
    ASSERT_TRUE(t.computeTransform(FaceList()));
    EXPECT_EQ(cv::norm(copy.forward(), before, cv::NORM_INF), 0.0);
}


// Points map as OpenCV's own product of the same matrices would map them,
// bit for bit, whatever buffer the output had before.
TEST(ImageTransformNewAlignTest, PointMappingMatchesOpenCVsProduct) {
    cv::RNG rng(11);
    ImageTransformNewAlign t;
    cv::Mat out;
    for (int round = 0; round < 50; ++round) {
        LandmarkVector mean = Face(rng.uniform(-80.0f, 80.0f), rng.uniform(-80.0f, 80.0f));
        for (size_t i = 0; i < mean.size(); ++i) mean[i] *= rng.uniform(0.3f, 3.0f) + 0.0f * i;
        t.setMeanFace(mean);
        ASSERT_TRUE(t.computeTransform(Face()));
        const int n = 1 + round * 7;
        cv::Mat points(2, n, CV_32F);
        rng.fill(points, cv::RNG::UNIFORM, -2000, 2000);
        for (int dir = 0; dir < 2; ++dir) {
            const cv::Mat& M = dir == 0 ? t.forward() : t.inverse();
            cv::Mat want = M.colRange(0, 2) * points;
            for (int i = 0; i < n; ++i) {
                want.at<float>(0, i) += M.at<float>(0, 2);
                want.at<float>(1, i) += M.at<float>(1, 2);
            }
            if (dir == 0)
                t.tranformPoints2WarpedImage(points, out);
            else
                t.tranformPoints2OriginalImage(points, out);
            ASSERT_EQ(out.size(), want.size());
            ASSERT_EQ(0, std::memcmp(out.data, want.data, want.total() * sizeof(float))) << round << " " << dir;
        }
    }
}

// The output of a mapping is the caller's buffer when nobody else holds it;
// a holder of the old buffer, or points given as their own output, see no
// change behind their back.
TEST(ImageTransformNewAlignTest, MappingKeepsSharedBuffersAndAliasedInputs) {
    ImageTransformNewAlign t;
    t.setMeanFace(Face(-60, -70));
    ASSERT_TRUE(t.computeTransform(Face()));
    cv::Mat out;
    const cv::Mat pts = (cv::Mat_<float>(2, 2) << 100, 160, 120, 10);
    t.tranformPoints2WarpedImage(pts, out);
    const uchar* kept = out.data;
    t.tranformPoints2WarpedImage(pts, out);
    EXPECT_EQ(out.data, kept);
    const cv::Mat holder = out;
    t.tranformPoints2OriginalImage(pts, out);
    ExpectMat(holder, {40, 100, 50, -60}, 1e-3f);
    ExpectMat(out, {160, 220, 190, 80}, 1e-3f);
    cv::Mat same = pts.clone();
    t.tranformPoints2WarpedImage(same, same);
    ExpectMat(same, {40, 100, 50, -60}, 1e-3f);
}

// Once set up, refitting an unshared transform, mapping into kept outputs
// and taking over another's matrices run without touching the heap.
TEST(ImageTransformNewAlignTest, RefitsAndMappingsOfUnsharedTransformsAllocateNothing) {
    ImageTransformNewAlign t, other;
    ImageTransform anchors;
    const LandmarkVector mean = Face(-60, -70), moved = Face(10, 0), still = Face();
    std::vector<float> list(still.begin(), still.end()), list_mean(mean.begin(), mean.end());
    t.setMeanFace(mean);
    other.setMeanFace(mean);
    ASSERT_TRUE(t.computeTransform(still));
    ASSERT_TRUE(other.computeTransform(moved));
    const cv::Mat pts = (cv::Mat_<float>(2, 2) << 100, 160, 120, 10);
    cv::Mat a, b;
    t.tranformPoints2WarpedImage(pts, a);
    t.tranformPoints2OriginalImage(pts, b);
    anchors.setCanonicalAnchors(cv::Vec4f(80, 57, 80, 103));
    anchors.computeTransformForRotation(cv::Vec4f(100, 100, 110, 160));
    anchors.tranformPoints2OriginalImage(pts, b);
    long count;
    {
        testing::AllocationWatch watch;
        for (int i = 0; i < 10; ++i) {
            t.setMeanFace(mean);
            t.computeTransform(i % 2 ? moved : still);
            t.setMeanFace(list_mean);
            t.computeTransform(list);
            t.tranformPoints2WarpedImage(pts, a);
            t.tranformPoints2OriginalImage(pts, b);
            t.setTransform(other.forward(), other.inverse());
            anchors.setCanonicalAnchors(cv::Vec4f(80, 57, 80, 103));
            anchors.computeTransformForRotation(cv::Vec4f(100 + i, 100, 110, 160));
            anchors.setCanonicalAnchors(cv::Vec4f(0, 0, 119, 119));
            anchors.computeTransformForResize(cv::Vec4f(10, 20 + i, 110, 160));
            anchors.tranformPoints2OriginalImage(pts, b);
        }
        count = watch.count();
    }
    EXPECT_EQ(count, 0);
    ExpectMat(t.forward(), {1, 0, -70, 0, 1, -70}, 1e-3f);
    const float sx = 119.0f / 100, sy = 119.0f / 131;
    ExpectMat(anchors.forward(), {sx, 0, -10 * sx, 0, sy, -29 * sy}, 1e-3f);
}

}  // namespace
}  // namespace vorpa
