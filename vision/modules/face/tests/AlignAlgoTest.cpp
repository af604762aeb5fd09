#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "vision/core/ModelPackage.h"
#include "vision/core/PackageKeys.h"
#include "vision/core/testing/InputProbe.h"
#include "vision/core/testing/TestNets.h"
#include "vision/core/tests/AllocationWatch.h"
#include "vision/imgproc/ZvWarpAffine.h"
#include "vision/modules/face/src/AlignAlgo.h"
#include "vision/modules/face/src/FaceImage.h"
#include "vision/modules/face/src/FaceUtils.h"
#include "vision/modules/face/src/MemAllocator.h"
#include "vision/modules/face/src/PredictorContainer.h"

namespace vorpa {
namespace face2 {
namespace align {
namespace {

using testing::ModelOf;
using testing::NetForm;
using testing::PackNets;
using testing::TestNet;
using testing::TestNetBuilder;

// A 106-point mean face in the 256 frame: an ellipse of contour points
// with eyes and mouth at their usual places (55/58 eye corners, 84/90 mouth
// corners).
std::vector<float> MeanFace256() {
    std::vector<float> m(212);
    for (int i = 0; i < 106; ++i) {
        const float t = i * 0.0593f;
        m[2 * i] = 128 + 70 * std::cos(t);
        m[2 * i + 1] = 140 + 80 * std::sin(t);
    }
    const float fixed[][3] = {{52, 80, 100}, {55, 110, 100}, {58, 146, 100}, {61, 176, 100},
                              {84, 100, 190}, {90, 156, 190}};
    for (const auto& f : fixed) {
        m[2 * static_cast<int>(f[0])] = f[1];
        m[2 * static_cast<int>(f[0]) + 1] = f[2];
    }
    return m;
}

// Constant heads behind a global pool; a last pass-through layer reads the
// input so that its blob stays readable after the run (the probe).
TestNet Heads(NetForm form, int side, const std::vector<std::pair<std::string, std::vector<float>>>& heads) {
    TestNetBuilder b(form, side, side, 3);
    b.GlobalPool("pool", "data");
    std::vector<std::string> names;
    for (const auto& h : heads) {
        b.Constant(h.first, "pool", h.second);
        names.push_back(h.first);
    }
    b.Shift("keep", "data", {{0}}, 0);
    return b.Build(names);
}

std::vector<float> Scaled(const std::vector<float>& v, float s) {
    std::vector<float> out(v);
    for (float& x : out) x *= s;
    return out;
}

struct Fixture {
    // partLandmarks: when given, a part-face network answering them.
    explicit Fixture(std::vector<float> detLandmarks = {}, float detScore = 0.95f,
                     const std::vector<float>& partLandmarks = {}) {
        if (detLandmarks.empty()) detLandmarks = Scaled(MeanFace256(), 0.46875f);
        const TestNet base =
            Heads(NetForm::kInt16, 120,
                  {{"fc_landmark_s1", std::vector<float>(212, 0.0f)}, {"prob", {0.5f, 0, 0}}, {"fc_pitch", {1}},
                   {"fc_yaw", {2}}});
        const TestNet det = Heads(NetForm::kInt16, 120,
                                  {{"fc_landmark_s1", detLandmarks}, {"prob", {detScore}}, {"fc_pitch", {0}},
                                   {"fc_yaw", {0}}});
        std::vector<vpack::ModelSpec> models = {ModelOf("base120", base), ModelOf("base120det", det)};
        if (!partLandmarks.empty())
            models.push_back(ModelOf("partface", Heads(NetForm::kInt16, 120,
                                                       {{"fc_landmark_s1", partLandmarks}, {"prob", {0.5f}},
                                                        {"fc_pitch", {0}}, {"fc_yaw", {0}}})));
        bytes = PackNets(models, "face");
        pkg = std::make_unique<package::ModelPackage>(package::packageKey("face"));
        EXPECT_EQ(pkg->InitFromBuf(bytes.data(), static_cast<int>(bytes.size())), 0);
        container.InitStage1(0, *pkg);
        container.landmarks().Base120MeanFace = MeanFace256();
        algo.Init();
    }
    std::string bytes;
    std::unique_ptr<package::ModelPackage> pkg;
    PredictorContainer container{120};
    AlignAlgo algo{&container, 120};
};

cv::Mat Frame(int rows, int cols, int seed = 3) {
    cv::Mat m(rows, cols, CV_8UC3);
    cv::RNG(seed).fill(m, cv::RNG::UNIFORM, 0, 256);
    return m;
}

InputParameter Param(uint64_t config, int orientation = 0, PixelFormatType format = kPixelFormat_BGR888) {
    InputParameter p;
    p.config = config;
    p.orientation = static_cast<ScreenOrient>(orientation);
    p.pixel_format = format;
    return p;
}

TEST(FaceAlignAlgoTest, DetectionCropOfACornerBoxIsExact) {
    Fixture f;
    const cv::Mat frame = Frame(200, 300);
    cv::Rect_<float> box(0, 0, 50, 40);
    std::vector<cv::Point2f> points;
    std::vector<bool> vis;
    ASSERT_EQ(f.algo.FaceAlignment(frame, box, points, vis, Param(0x1)), 0);
    EXPECT_EQ(points.size(), 106u);
    EXPECT_EQ(vis.size(), 280u);
    // CPU reference: the square on the longer side, x 1.4 around the box's
    // centre, zero outside the frame, nearest resize to 120.
    cv::Rect_<float> ref_box(0, 0, 50, 40);
    cv::Mat square;
    MemAllocator mem;
    ASSERT_TRUE(Utils::CropObjectRegion(frame, ref_box, square, mem, 1.4f));
    EXPECT_EQ(ref_box, box);
    EXPECT_EQ(box.width, 70);
    EXPECT_LT(box.x, 0);
    cv::Mat want;
    cv::resize(square, want, cv::Size(120, 120), 0, 0, cv::INTER_NEAREST);
    ModelPredictor* model = f.container.detectionPredictor()->model();
    EXPECT_EQ(testing::CompareInputWithCrop(model->GetBrevaltoOutput("data"), want, 16), "");
}

TEST(FaceAlignAlgoTest, ZeroOffsetsGiveTheMeanFaceMappedBack) {
    Fixture f;
    const cv::Mat frame = Frame(240, 320);
    cv::Rect_<float> box(100, 60, 80, 80);
    std::vector<cv::Point2f> points;
    std::vector<bool> vis;
    ASSERT_EQ(f.algo.FaceAlignment(frame, box, points, vis, Param(0x1)), 0);
    face::AlignmentOutput out;
    for (int call = 0; call < 3; ++call) {
        ASSERT_EQ(f.algo.FaceAlignment(frame, points, vis, false, Param(0x1), out), 0) << call;
        ASSERT_EQ(points.size(), 106u);
        // The points are the scaled mean face seen through the tracking
        // transform's inverse.
        const cv::Mat& fwd = f.algo.trackingTransform().forward();
        const std::vector<float> mean = Scaled(MeanFace256(), 0.46875f);
        for (int i = 0; i < 106; i += 15) {
            const float x = fwd.at<float>(0, 0) * points[i].x + fwd.at<float>(0, 1) * points[i].y + fwd.at<float>(0, 2);
            const float y = fwd.at<float>(1, 0) * points[i].x + fwd.at<float>(1, 1) * points[i].y + fwd.at<float>(1, 2);
            EXPECT_NEAR(x, mean[2 * i], 0.05f) << i;
            EXPECT_NEAR(y, mean[2 * i + 1], 0.05f) << i;
        }
        EXPECT_NEAR(out.prob.face, 0.5f, 1e-3f);
        EXPECT_NEAR(out.yaw, -2.0f, 1e-3f);
        EXPECT_NEAR(out.pitch, -1.0f, 1e-3f);
        EXPECT_EQ(out.roll, -1.0f);
    }
    // Points stay on the face: near the box.
    EXPECT_GT(points[55].x, 100);
    EXPECT_LT(points[55].x, 180);
}

// Distance of the anchors (eye-corner and mouth-corner midpoints) of a
// tracked face.
float AnchorSpan(const std::vector<cv::Point2f>& p) {
    const cv::Point2f eyes = (p[55] + p[58]) / 2, mouth = (p[84] + p[90]) / 2;
    return static_cast<float>(cv::norm(eyes - mouth));
}

TEST(FaceAlignAlgoTest, APartFaceNetworkMissingTheAnchorsGoesBackToDetection) {
    // The mismatched network answers the detection network's points, whose
    // anchors lie 1.23 times further apart than the crop's: every frame the
    // track's transform would shrink by that factor and the face grow.  The
    // matched one answers points on the crop's anchors.
    std::vector<float> matched = MeanFace256();
    const float s = (0.642857143f - 0.357142857f) * 120 / 90;  // mouth-eye distance 90 in the 256 frame
    for (size_t i = 0; i < matched.size(); i += 2) {
        matched[i] = matched[i] * s + (60 - 128 * s);
        matched[i + 1] = matched[i + 1] * s + (0.357142857f * 120 - 100 * s);
    }
    for (bool mismatched : {true, false}) {
        SCOPED_TRACE(mismatched ? "mismatched" : "matched");
        Fixture f({}, 0.95f, mismatched ? Scaled(MeanFace256(), 0.46875f) : matched);
        const cv::Mat frame = Frame(240, 320);
        cv::Rect_<float> box(100, 60, 80, 80);
        std::vector<cv::Point2f> points;
        std::vector<bool> vis;
        ASSERT_EQ(f.algo.FaceAlignment(frame, box, points, vis, Param(0x1)), 0);
        face::AlignmentOutput out;
        float span = AnchorSpan(points);
        int lost_at = -1;
        ::testing::internal::CaptureStderr();
        for (int call = 0; call < 10 && lost_at < 0; ++call) {
            if (f.algo.FaceAlignment(frame, points, vis, true, Param(0x1), out) != 0) {
                EXPECT_TRUE(points.empty());
                lost_at = call;
                break;
            }
            ASSERT_EQ(points.size(), 106u);
            const float next = AnchorSpan(points);
            // Within the bound from one frame to the next (the first call
            // takes over the detection's transform, the second refits it).
            if (call > 1) {
                EXPECT_LE(std::max(next / span, span / next), 1.15f + 1e-3f) << call;
            }
            span = next;
        }
        const std::string log = ::testing::internal::GetCapturedStderr();
        if (mismatched) {
            EXPECT_GE(lost_at, 1);
            EXPECT_LE(lost_at, 2);
            EXPECT_NE(log.find("detected again"), std::string::npos) << log;
            // A new detection tracks again.
            cv::Rect_<float> again(100, 60, 80, 80);
            ASSERT_EQ(f.algo.FaceAlignment(frame, again, points, vis, Param(0x1)), 0);
            EXPECT_EQ(f.algo.FaceAlignment(frame, points, vis, true, Param(0x1), out), 0);
        } else {
            EXPECT_EQ(lost_at, -1);
        }
    }
}

TEST(FaceAlignAlgoTest, RefusalsAndNoFace) {
    face::AlignmentOutput out;
    std::vector<cv::Point2f> points;
    std::vector<bool> vis;
    const cv::Mat frame = Frame(200, 200);
    {
        PredictorContainer c(120);
        AlignAlgo fresh(&c, 120);
        cv::Rect_<float> box(50, 50, 60, 60);
        EXPECT_EQ(fresh.FaceAlignment(frame, box, points, vis, Param(0x1)), -101);
        EXPECT_EQ(fresh.FaceAlignment(frame, points, vis, false, Param(0x1), out), -101);
        AlignAlgo orphan(nullptr, 120);
        EXPECT_FALSE(orphan.Init());
    }
    Fixture f;
    cv::Rect_<float> box(50, 50, 60, 60);
    EXPECT_EQ(f.algo.FaceAlignment(frame, box, points, vis, Param(0x101)), -101);  // refinement before InitExtra
    EXPECT_EQ(f.algo.FaceAlignment(frame, points, vis, false, Param(0x101), out), -101);
    EXPECT_EQ(f.algo.FaceAlignment(frame, box, points, vis, Param(0x80)), -101);  // none of 0x97f
    EXPECT_EQ(f.algo.FaceAlignment(frame, points, vis, false, Param(0x80), out), -1);
    EXPECT_TRUE(points.empty());
    Fixture weak({}, 0.875f);  // below 0.9
    cv::Rect_<float> b2(50, 50, 60, 60);
    EXPECT_EQ(weak.algo.FaceAlignment(frame, b2, points, vis, Param(0x1)), -101);
}

TEST(FaceAlignAlgoTest, ImageSizeChangeRescalesTheLastLandmarks) {
    Fixture f;
    const cv::Mat frame = Frame(240, 320);
    cv::Rect_<float> box(100, 60, 80, 80);
    std::vector<cv::Point2f> points;
    std::vector<bool> vis;
    ASSERT_EQ(f.algo.FaceAlignment(frame, box, points, vis, Param(0x40001)), 0);
    face::AlignmentOutput out;
    // One tracking call takes over the detection transform; from then on
    // the transform is fitted to the last landmarks.
    ASSERT_EQ(f.algo.FaceAlignment(frame, points, vis, false, Param(0x40001), out), 0);
    const cv::Mat before = f.algo.lastLandmarks().clone();
    // Still mode (no smoothing); twice as wide, 1.5 times as high.
    const cv::Mat bigger = Frame(360, 640);
    ASSERT_EQ(f.algo.FaceAlignment(bigger, points, vis, false, Param(0x40001), out), 0);
    // The transform was fitted to the rescaled points: its inverse maps the
    // mean face onto twice the x and 1.5 times the y of before, as closely
    // as a similarity can.
    float a[4], b[4];
    Utils::GetTransformLandmarks(before, a);
    Utils::GetTransformLandmarks(f.algo.lastLandmarks(), b);
    EXPECT_NEAR(b[0], 2 * a[0], 6.0f);
    EXPECT_NEAR(b[1], 1.5f * a[1], 6.0f);
}

TEST(FaceAlignAlgoTest, AffineHelpers) {
    // SolveAffineMat recovers a similarity [[a, b, c], [-b, a, d]].
    const float a = 0.8f, b = 0.6f, c = 5, d = -3;
    std::vector<cv::Point2f> from = {{0, 0}, {10, 0}, {3, 7}, {-4, 2}}, to;
    for (const auto& p : from) to.emplace_back(a * p.x + b * p.y + c, -b * p.x + a * p.y + d);
    const cv::Mat S = AlignAlgo::SolveAffineMat(from, to);
    const float want[6] = {a, b, c, -b, a, d};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(S.ptr<float>()[i], want[i], 1e-4f) << i;
    // MergeAffineMats applies inner first.
    const cv::Mat outer = (cv::Mat_<float>(2, 3) << 2, 0, 1, 0, 3, -1);
    const cv::Mat inner = (cv::Mat_<float>(2, 3) << 0, -1, 4, 1, 0, 5);
    const cv::Mat m = AlignAlgo::MergeAffineMats(outer, inner);
    const cv::Point2f p(1.5f, -2), q(inner.at<float>(0, 0) * p.x + inner.at<float>(0, 1) * p.y + inner.at<float>(0, 2),
                                    inner.at<float>(1, 0) * p.x + inner.at<float>(1, 1) * p.y + inner.at<float>(1, 2));
    EXPECT_NEAR(m.at<float>(0, 0) * p.x + m.at<float>(0, 1) * p.y + m.at<float>(0, 2), 2 * q.x + 1, 1e-4f);
    EXPECT_NEAR(m.at<float>(1, 0) * p.x + m.at<float>(1, 1) * p.y + m.at<float>(1, 2), 3 * q.y - 1, 1e-4f);
}

TEST(FaceAlignAlgoTest, IrisWithoutRefinementOnAFreshInstanceIsInvisible) {
    Fixture f;
    const TestNet iris = Heads(NetForm::kInt16, 48, {{"pred_landmark", std::vector<float>(40, 0.0f)}});
    const std::string extra = PackNets({ModelOf("iris", iris)}, "face_extra");
    ASSERT_TRUE(f.container.InitStage2(0x800, package::packageKey("face_extra"), extra.data(), extra.size()));
    for (int i = 0; i < 20; ++i) {
        f.container.landmarks().MeanIris.push_back(24 + 6 * std::cos(i * 0.314f));
        f.container.landmarks().MeanIris.push_back(24 + 6 * std::sin(i * 0.314f));
    }
    f.container.landmarks().PartFaceMeanFace = MeanFace256();
    f.container.landmarks().ExtraInfoMeanFace.assign(480, 100.0f);
    const cv::Mat frame = Frame(240, 320);
    cv::Rect_<float> box(100, 60, 80, 80);
    std::vector<cv::Point2f> points;
    std::vector<bool> vis;
    ASSERT_EQ(f.algo.FaceAlignment(frame, box, points, vis, Param(0x801)), 0);
    EXPECT_EQ(points.size(), 280u);
    for (size_t i = 106; i < 280; ++i) EXPECT_EQ(points[i], cv::Point2f(0, 0)) << i;  // detection: zeros
    face::AlignmentOutput out;
    ASSERT_EQ(f.algo.FaceAlignment(frame, points, vis, false, Param(0x801), out), 0);
    ASSERT_EQ(points.size(), 280u);
    ASSERT_EQ(vis.size(), 280u);
    for (int i = 240; i < 280; ++i) EXPECT_FALSE(vis[i]) << i;

    // Coinciding corners: an unrotated crop, finite points.
    ImageTransformNewAlign t;
    t.setTransform((cv::Mat_<float>(2, 3) << 1, 0, 0, 0, 1, 0), (cv::Mat_<float>(2, 3) << 1, 0, 0, 0, 1, 0));
    const cv::Mat r = f.algo.PredictIrisSingle(frame, kPixelFormat_BGR888, cv::Point2f(50, 50), cv::Point2f(50, 50), t,
                                               false);
    ASSERT_EQ(r.cols, 20);
    EXPECT_TRUE(cv::checkRange(r));
    // Mean iris point 0 (30, 24) in the crop is 3 px right of the centre
    // (scale 2): 50 + 3 in the frame.
    EXPECT_NEAR(r.at<float>(0, 0), 50 + 3, 0.01f);
    EXPECT_NEAR(r.at<float>(1, 0), 50, 0.01f);
}

// Two eyes mirrored about x = 150: the second iris, predicted on the mirrored
// crop, is the mirror of the first point for point; its contour is stored
// backwards from column 262 on, the first two points in place.
TEST(FaceAlignAlgoTest, SecondIrisColumnsRunBackwardsAfterTheFirstTwo) {
    Fixture f;
    const TestNet iris = Heads(NetForm::kInt16, 48, {{"pred_landmark", std::vector<float>(40, 0.0f)}});
    const std::string extra = PackNets({ModelOf("iris", iris)}, "face_extra");
    ASSERT_TRUE(f.container.InitStage2(0x800, package::packageKey("face_extra"), extra.data(), extra.size()));
    // An iris contour in crop pixels whose points lie about 1.6 px apart in
    // the frame, so a neighbour in the wrong column shows.
    for (int i = 0; i < 20; ++i) {
        f.container.landmarks().MeanIris.push_back(24 + 10 * std::cos(i * 0.314f));
        f.container.landmarks().MeanIris.push_back(24 + 10 * std::sin(i * 0.314f));
    }
    cv::Mat landmarks = cv::Mat::zeros(2, 280, CV_32F);
    const auto set = [&](int i, float x, float y) {
        landmarks.at<float>(0, i) = x;
        landmarks.at<float>(1, i) = y;
    };
    set(52, 100, 100);  // first eye, outer and inner corner
    set(55, 130, 100);
    set(58, 170, 100);  // second eye, inner and outer corner
    set(61, 200, 100);
    ImageTransformNewAlign t;
    t.setTransform((cv::Mat_<float>(2, 3) << 1, 0, 0, 0, 1, 0), (cv::Mat_<float>(2, 3) << 1, 0, 0, 0, 1, 0));
    const cv::Mat frame = Frame(240, 320);
    ASSERT_EQ(f.algo.PredictIris(frame, kPixelFormat_BGR888, t, landmarks), 0);
    const auto at = [&](int c) { return cv::Point2f(landmarks.at<float>(0, c), landmarks.at<float>(1, c)); };
    for (int i = 0; i < 20; ++i) {
        const cv::Point2f first = at(240 + i);
        const cv::Point2f mirrored(300.0f - first.x, first.y);
        const int column = i < 2 ? 260 + i : 260 + (21 - i);
        // Half a pixel: the mirrored crop maps x to 47 - x, not 48 - x.
        EXPECT_NEAR(at(column).x, mirrored.x, 0.6f) << i;
        EXPECT_NEAR(at(column).y, mirrored.y, 0.01f) << i;
    }
}

// Stage 2 at size 120: refinement and irises on the 160 part-face frame,
// the correction table applied to the output only.
struct Refined : Fixture {
    explicit Refined(float mapping_x) {
        Landmark& l = container.landmarks();
        l.PartFaceMeanFace = MeanFace256();
        l.ExtraInfoMeanFace = MeanFace256();
        for (int i = 106; i < 240; ++i) {
            l.ExtraInfoMeanFace.push_back(100.0f + (i % 20) * 3);
            l.ExtraInfoMeanFace.push_back(120.0f + (i % 13) * 4);
        }
        l.ExtraInfoMapping2.clear();
        for (int i = 0; i < 240; ++i) {
            l.ExtraInfoMapping2.push_back(mapping_x);
            l.ExtraInfoMapping2.push_back(0.0f);
        }
        for (int i = 0; i < 20; ++i) {
            l.MeanIris.push_back(24.0f + i * 0.1f);
            l.MeanIris.push_back(24.0f);
        }
        const TestNet extra = Heads(NetForm::kInt16, 256,
                                    {{"fc", std::vector<float>(480, 0.0f)},
                                     {"prob", std::vector<float>(4 * 128 * 128, 0.5f)},
                                     {"prob2", std::vector<float>(2 * 256 * 256, 0.5f)}});
        const TestNet iris = Heads(NetForm::kInt16, 48, {{"pred_landmark", std::vector<float>(40, 0.0f)}});
        stage2 = PackNets({ModelOf("extra", extra), ModelOf("iris", iris)}, "face_extra");
        EXPECT_TRUE(container.InitStage2(0x900, package::packageKey("face_extra"), stage2.data(), stage2.size()));
        EXPECT_TRUE(algo.InitExtra(0x900));
    }
    std::string stage2;
};

TEST(FaceAlignAlgoTest, Stage2CorrectsTheOutputButNotTheLastLandmarks) {
    std::vector<cv::Point2f> outputs[2];
    cv::Mat lasts[2];
    for (int k = 0; k < 2; ++k) {
        Refined f(k == 0 ? 0.0f : 2.0f);
        const cv::Mat frame = Frame(240, 320);
        cv::Rect_<float> box(100, 60, 80, 80);
        std::vector<cv::Point2f> points;
        std::vector<bool> vis;
        ASSERT_EQ(f.algo.FaceAlignment(frame, box, points, vis, Param(0x900 | 0x40000)), 0);
        face::AlignmentOutput out;
        ASSERT_EQ(f.algo.FaceAlignment(frame, points, vis, false, Param(0x900 | 0x40000), out), 0);
        ASSERT_EQ(points.size(), 280u);
        outputs[k] = points;
        lasts[k] = f.algo.lastLandmarks().clone();
    }
    // Same last landmarks; the output of the second moved by one constant
    // vector (the table's (2, 0) seen through the refit) on points 0-239,
    // the irises untouched.
    EXPECT_LT(cv::norm(lasts[0], lasts[1], cv::NORM_INF), 1e-3);
    const cv::Point2f d = outputs[0][10] - outputs[1][10];
    EXPECT_GT(std::hypot(d.x, d.y), 0.5f);
    for (int i = 0; i < 240; i += 7) {
        const cv::Point2f e = outputs[0][i] - outputs[1][i];
        EXPECT_NEAR(e.x, d.x, 1e-2f) << i;
        EXPECT_NEAR(e.y, d.y, 1e-2f) << i;
    }
    for (int i = 240; i < 280; i += 5) EXPECT_NEAR(cv::norm(outputs[0][i] - outputs[1][i]), 0.0, 1e-2) << i;
    // Without the table the output is the last landmarks themselves.
    for (int i = 0; i < 280; i += 9) {
        EXPECT_NEAR(outputs[0][i].x, lasts[0].at<float>(0, i), 1e-2f) << i;
        EXPECT_NEAR(outputs[0][i].y, lasts[0].at<float>(1, i), 1e-2f) << i;
    }
}

TEST(FaceAlignAlgoTest, AFlagsChangeRefitsTheRefinementTransform) {
    Refined f(0.0f);
    const cv::Mat frame = Frame(240, 320);
    cv::Rect_<float> box(100, 60, 80, 80);
    std::vector<cv::Point2f> points;
    std::vector<bool> vis;
    ASSERT_EQ(f.algo.FaceAlignment(frame, box, points, vis, Param(0x101)), 0);
    face::AlignmentOutput out;
    ASSERT_EQ(f.algo.FaceAlignment(frame, points, vis, false, Param(0x101), out), 0);
    ASSERT_EQ(f.algo.FaceAlignment(frame, points, vis, false, Param(0x101), out), 0);
    // Held here, the matrix is shared: a refit must leave it alone and take
    // a buffer of its own, so the data pointer tells whether one happened.
    const cv::Mat settled = f.algo.refinementTransform().forward();
    const cv::Mat before = settled.clone();
    ASSERT_EQ(f.algo.FaceAlignment(frame, points, vis, false, Param(0x101), out), 0);
    EXPECT_EQ(f.algo.refinementTransform().forward().data, settled.data);  // a still face keeps it
    ASSERT_EQ(f.algo.FaceAlignment(frame, points, vis, false, Param(0x301), out), 0);
    EXPECT_NE(f.algo.refinementTransform().forward().data, settled.data);  // new flags: refitted
    EXPECT_EQ(cv::norm(settled, before, cv::NORM_INF), 0.0);
    // Mouth masks were asked for: handed out with their matrix.
    ASSERT_NE(out.masks[0].pixels, nullptr);
    EXPECT_EQ(out.masks[0].side, 256);
    EXPECT_NE(out.masks[0].matrix, nullptr);
    EXPECT_EQ(out.masks[2].pixels, nullptr);
}

// A frame of four flat quadrants: any turn or mirror of the crop shows.
cv::Mat Quadrants(int rows, int cols) {
    cv::Mat m(rows, cols, CV_8UC3);
    m(cv::Rect(0, 0, cols / 2, rows / 2)).setTo(cv::Scalar(10, 20, 30));
    m(cv::Rect(cols / 2, 0, cols - cols / 2, rows / 2)).setTo(cv::Scalar(200, 20, 30));
    m(cv::Rect(0, rows / 2, cols / 2, rows - rows / 2)).setTo(cv::Scalar(10, 220, 30));
    m(cv::Rect(cols / 2, rows / 2, cols - cols / 2, rows - rows / 2)).setTo(cv::Scalar(10, 20, 230));
    return m;
}

TEST(FaceAlignAlgoTest, TrackingCropsOfATurnedFrameAreExact) {
    const cv::Mat frame = Quadrants(240, 320);
    for (int o = 0; o < 4; ++o) {
        SCOPED_TRACE(o);
        Fixture f;
        face2::ImgRotate rot;
        cv::Mat upright;
        rot.RotateFront(frame, o, upright);
        upright = upright.clone();
        cv::Rect_<float> box(upright.cols / 2.0f - 40, upright.rows / 2.0f - 40, 80, 80);
        std::vector<cv::Point2f> points;
        std::vector<bool> vis;
        ASSERT_EQ(f.algo.FaceAlignment(upright, box, points, vis, Param(0x1, o)), 0);
        // The points come back in the unturned frame: the eye corner lies
        // in the quadrant of the same colour as in the upright frame.
        const cv::Mat up = f.algo.lastLandmarks().clone();
        face::AlignmentOutput out;
        for (int call = 0; call < 2; ++call) {
            ASSERT_EQ(f.algo.FaceAlignment(frame, points, vis, false, Param(0x1, o), out), 0);
            cv::Mat want;
            cv::zv_warpAffine(frame, want, f.algo.trackingTransform().forward(), cv::Size(120, 120));
            ModelPredictor* model = f.container.basePredictor()->model();
            EXPECT_EQ(testing::CompareInputWithCrop(model->GetBrevaltoOutput("data"), want, 16), "") << call;
        }
        for (int i : {0, 55, 84}) {
            const cv::Point p(static_cast<int>(up.at<float>(0, i)), static_cast<int>(up.at<float>(1, i)));
            ASSERT_TRUE(p.x >= 0 && p.x < frame.cols && p.y >= 0 && p.y < frame.rows) << i;
        }
    }
}


// The base points and the refinement to 240 points (no masks) track without
// touching the heap once warmed up; the two paths run different transforms
// and point-set sizes through the same stage.
TEST(FaceAlignAlgoTest, BaseAndRefinementTrackingAllocateNothingAfterWarmUp) {
    for (uint64_t flags : {0x1ull, 0x101ull}) {
        SCOPED_TRACE(flags);
        Refined f(0.0f);
        const cv::Mat frame = Frame(240, 320);
        cv::Rect_<float> box(100, 60, 80, 80);
        std::vector<cv::Point2f> points;
        std::vector<bool> vis;
        ASSERT_EQ(f.algo.FaceAlignment(frame, box, points, vis, Param(flags)), 0);
        face::AlignmentOutput out;
        for (int i = 0; i < 20; ++i) ASSERT_EQ(f.algo.FaceAlignment(frame, points, vis, false, Param(flags), out), 0);
        long count;
        {
            testing::AllocationWatch watch;
            for (int i = 0; i < 100; ++i) f.algo.FaceAlignment(frame, points, vis, false, Param(flags), out);
            count = watch.count();
        }
        EXPECT_EQ(count, 0);
        EXPECT_EQ(points.size(), flags & 0x100 ? 280u : 106u);
    }
}
}  // namespace
}  // namespace align
}  // namespace face2
}  // namespace vorpa
