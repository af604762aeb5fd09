#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>

#include "vision/modules/gaze_estimation/src/Facenormalizer.h"

namespace vorpa {
namespace module {
namespace gaze_estimation {
namespace {

const std::vector<cv::Point3f>& Model() {
    static const std::vector<cv::Point3f> m = {{-45.0967681f, -0.483773045f, 2.39702984f},
                                               {-21.3128582f, 0.483773045f, -2.39702984f},
                                               {21.3128582f, 0.483773045f, -2.39702984f},
                                               {45.0967681f, -0.483773045f, 2.39702984f},
                                               {-26.2995769f, 68.5950353f, 0.0f},
                                               {26.2995769f, 68.5950353f, 0.0f}};
    return m;
}

// The six model points posed by (rvec, tvec) and projected with the camera.
std::vector<cv::Point2f> Project(const cv::Mat& camera, const cv::Vec3d& rvec, const cv::Vec3d& tvec) {
    std::vector<cv::Point2f> out;
    cv::projectPoints(Model(), rvec, tvec, camera, cv::Mat(), out);
    return out;
}

struct Scene {
    Facenormalizer n;
    cv::Mat frame = cv::Mat(1280, 720, CV_8UC4, cv::Scalar(40, 80, 120, 255));
    cv::Vec3d rvec{0.1, -0.2, 0.05};
    cv::Vec3d tvec{10, -20, 500};
    std::vector<cv::Point2f> points;
    Scene() {
        n.set_camera_instric(60, 720, 1280);
        points = Project(n.camera(), rvec, tvec);
    }
};

TEST(GazeGeometryTest, CameraIsFixedByTheFirstCall) {
    Facenormalizer n;
    EXPECT_TRUE(n.camera().empty());
    n.set_camera_instric(60, 720, 1280);
    const cv::Mat K = n.camera().clone();
    EXPECT_NEAR(K.at<float>(0, 0), 640.0 / std::tan(M_PI / 6), 0.2);  // f of a 60-degree view
    EXPECT_FLOAT_EQ(K.at<float>(1, 1), K.at<float>(0, 0));
    EXPECT_FLOAT_EQ(K.at<float>(0, 2), 360.0f);
    EXPECT_FLOAT_EQ(K.at<float>(1, 2), 640.0f);
    n.set_camera_instric(90, 100, 50);
    EXPECT_EQ(cv::norm(n.camera(), K, cv::NORM_INF), 0.0);
}

TEST(GazeGeometryTest, PoseOfProjectedModelPointsComesBack) {
    Scene s;
    EYESTRUCT eye;
    ASSERT_EQ(s.n.obtain_eyes(s.frame, s.points, false, eye), 0);
    ASSERT_TRUE(eye.valid);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(eye.head_r.at<float>(i), s.rvec[i], 1e-3) << i;
        EXPECT_NEAR(eye.head_t.at<float>(i), s.tvec[i], 1e-3 * 500) << i;
    }
    // Eye centres are the posed midpoints of the eye corners.
    cv::Matx33d R;
    cv::Rodrigues(s.rvec, R);
    const cv::Point3f m01 = (Model()[0] + Model()[1]) / 2;
    const cv::Vec3d want = R * cv::Vec3d(m01.x, m01.y, m01.z) + s.tvec;
    EXPECT_NEAR(eye.leye_pos.x, want[0], 0.5);
    EXPECT_NEAR(eye.leye_pos.z, want[2], 0.5);
    // The normalisation puts the eye on the virtual camera's axis at 360 mm.
    ASSERT_EQ(eye.leye_img.size(), cv::Size(96, 70));
    EXPECT_EQ(eye.leye_img.type(), CV_8UC4);
    const cv::Vec3f onAxis = cv::Matx33f(eye.leye_conv) * cv::Vec3f(eye.leye_pos.x, eye.leye_pos.y, eye.leye_pos.z);
    EXPECT_NEAR(onAxis[0], 0, 1e-2);
    EXPECT_NEAR(onAxis[1], 0, 1e-2);
    EXPECT_NEAR(onAxis[2], 360, 1e-2);
    // The eye region was sampled from the frame, not from outside it.
    EXPECT_EQ(eye.leye_img.at<cv::Vec4b>(35, 48), cv::Vec4b(40, 80, 120, 255));
}

TEST(GazeGeometryTest, AnglesAndVectorsRoundTrip) {
    const cv::Point2f rows[] = {{0, 0}, {0.3f, -0.2f}, {-1.2f, 0.5f}, {2.5f, 1.0f}, {-3.0f, -1.3f}};
    for (const cv::Point2f& a : rows) {
        const cv::Point3f v = gaze_ang2vec(a);
        EXPECT_NEAR(v.dot(v), 1.0f, 1e-6f);
        const cv::Point2f back = gaze_vec2ang(v);
        EXPECT_NEAR(back.x, a.x, 1e-5f) << a;
        EXPECT_NEAR(back.y, a.y, 1e-5f) << a;
    }
    // Looking straight into the camera is the vector (0, 0, -1).
    EXPECT_NEAR(gaze_ang2vec({0, 0}).z, -1.0f, 1e-7f);
}

TEST(GazeGeometryTest, EqualAnglesGiveNoChangeAndTheStepWeight) {
    const cv::Point2f a(0.2f, -0.1f);
    EXPECT_NEAR(anglesloss(a, a), 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(smoothing_weight(0.0f), float(1.0 / (std::exp(5.0) + 1.0)));
    // Well above five degrees the new angle takes over.
    EXPECT_GT(smoothing_weight(20 * float(M_PI) / 180), 0.99f);

    Facenormalizer n;
    EYESTRUCT eye;
    eye.leye_gaze = gaze_ang2vec({0.1f, 0.0f});
    eye.reye_gaze = gaze_ang2vec({0.3f, 0.0f});
    eye.smooth_ang = {NAN, 0};
    n.smooth_gaze(eye);
    EXPECT_NEAR(eye.smooth_ang.x, 0.2f, 1e-5f);
}

TEST(GazeGeometryTest, DivergenceBlendsConvergingAndParallelEyes) {
    Facenormalizer n;
    for (float x : {0.0f, 1.0f}) {
        EYESTRUCT eye;
        eye.leye_pos = {-30, 5, 480};
        eye.reye_pos = {32, 3, 470};
        cv::Point3f g(0.2f, -0.1f, -1.0f);
        ASSERT_EQ(n.converge_gaze(eye, g, x), 0);
        EXPECT_NEAR(std::sqrt(g.dot(g)), 1.0f, 1e-5f);  // left normalised
        const cv::Point3f m = (eye.leye_pos + eye.reye_pos) / 2;
        const cv::Point3f target = intersect_gaze(m, g);
        EXPECT_NEAR(target.z, 0.0f, 1e-3f);
        for (const auto& side : {std::make_pair(eye.leye_pos, eye.leye_gaze), std::make_pair(eye.reye_pos, eye.reye_gaze)}) {
            if (x == 0.0f) {
                cv::Point3f to = target - side.first;
                to /= std::sqrt(to.dot(to));
                const cv::Point3f c = to.cross(side.second);
                EXPECT_LT(std::sqrt(c.dot(c)), 1e-5f);  // the ray passes through the target
            } else {
                EXPECT_NEAR(side.second.x, g.x, 1e-5f);
                EXPECT_NEAR(side.second.y, g.y, 1e-5f);
                EXPECT_NEAR(side.second.z, g.z, 1e-5f);
            }
        }
    }
}

TEST(GazeGeometryTest, EdgePointAheadOfTheReference) {
    const float W = 100, H = 50;
    struct Row {
        cv::Point2f P, Q, R, want;
    } rows[] = {
        {{10, 10}, {10, 20}, {30, 25}, {30, 50}},   // straight down
        {{10, 20}, {10, 10}, {30, 25}, {30, 0}},    // straight up
        {{10, 10}, {0, 10}, {30, 25}, {0, 25}},     // left
        {{0, 10}, {10, 10}, {30, 25}, {100, 25}},   // right
        {{0, 0}, {1, 1}, {50, 25}, {75, 50}},       // diagonal to the bottom
        {{1, 1}, {0, 0}, {50, 25}, {25, 0}},        // diagonal to the top
        {{0, 0}, {1, 1}, {150, 80}, {150, 80}},     // nothing ahead: the reference
    };
    for (const Row& r : rows) {
        const cv::Point2f got = get_edge_point_from_ref(r.P, r.Q, r.R, W, H);
        EXPECT_NEAR(got.x, r.want.x, 1e-4f) << r.P << r.Q << r.R;
        EXPECT_NEAR(got.y, r.want.y, 1e-4f) << r.P << r.Q << r.R;
    }
}

TEST(GazeGeometryTest, BlinkHysteresisNeedsTwentyFrames) {
    Scene s;
    EYESTRUCT eye;  // a new slot: count 9
    ASSERT_EQ(s.n.obtain_eyes(s.frame, s.points, false, eye), 0);
    EXPECT_TRUE(eye.valid);  // valid on its first open frame
    for (int frame = 1; frame <= 20; ++frame) {
        s.n.obtain_eyes(s.frame, s.points, true, eye);
        EXPECT_EQ(eye.valid, frame < 20) << "closed frame " << frame;
    }
    for (int frame = 1; frame <= 20; ++frame) {
        s.n.obtain_eyes(s.frame, s.points, false, eye);
        EXPECT_EQ(eye.valid, frame == 20) << "open frame " << frame;
    }
}

TEST(GazeGeometryTest, PointsOutsideTheFrameInvalidateThatFrameOnly) {
    Scene s;
    EYESTRUCT eye;
    s.n.obtain_eyes(s.frame, s.points, false, eye);
    ASSERT_TRUE(eye.valid);
    const int count = eye.open_count;
    std::vector<cv::Point2f> outside = s.points;
    outside[4].x = -1;
    s.n.obtain_eyes(s.frame, outside, true, eye);
    EXPECT_FALSE(eye.valid);
    EXPECT_EQ(eye.open_count, count);
    EXPECT_TRUE(eye.eyes_open);
    outside = s.points;
    outside[0].y = 1280;
    s.n.obtain_eyes(s.frame, outside, false, eye);
    EXPECT_FALSE(eye.valid);
    s.n.obtain_eyes(s.frame, s.points, false, eye);
    EXPECT_TRUE(eye.valid);
}

TEST(GazeGeometryTest, EdgeModeLeavesNoEndInsideTheFrame) {
    Scene s;
    EYESTRUCT eye;
    ASSERT_EQ(s.n.obtain_eyes(s.frame, s.points, false, eye), 0);
    AIGazeInfoBase entry{};
    const cv::Point3f g = cv::Point3f(0.3f, 0.2f, -1.0f) / std::sqrt(1.13f);
    point2array(g, entry.mid_gaze);
    for (float length : {0.0f, 300.0f}) {
        ASSERT_EQ(s.n.get_gaze_end(s.points, eye, entry, 720, 1280, length), 0);
        const cv::Point2f t = (s.points[0] + s.points[1]) / 2, m = (s.points[2] + s.points[3]) / 2;
        EXPECT_FLOAT_EQ(entry.leye_pos2d[0], t.x);
        EXPECT_FLOAT_EQ(entry.reye_pos2d[1], m.y);
        // Edge mode pushes every end that lies in the frame out to its
        // border pixels, so no end is left strictly inside.
        if (length == 0.0f) {
            for (const float* end : {entry.leye_gaze2d, entry.reye_gaze2d}) {
                const bool inside = end[0] > 1e-3f && end[0] < 719 - 1e-3f && end[1] > 1e-3f && end[1] < 1279 - 1e-3f;
                EXPECT_FALSE(inside) << end[0] << ", " << end[1];
            }
        }
    }
}

TEST(GazeGeometryTest, EndsLieOnFramePixelsAndADepthOfZeroKeepsThePreviousEnd) {
    Scene s;
    EYESTRUCT eye;
    ASSERT_EQ(s.n.obtain_eyes(s.frame, s.points, false, eye), 0);
    const float W = 720, H = 1280;
    auto inFrame = [&](const float* end) {
        return end[0] >= 0 && end[0] <= W - 1 && end[1] >= 0 && end[1] <= H - 1;
    };
    // Gazes straight down and far to the side: the plain ends and the edge
    // form land on or past the far edges.
    const cv::Point3f gazes[] = {cv::Point3f(0, 1, -0.05f), cv::Point3f(1, 0, -0.05f), cv::Point3f(0.7f, 0.7f, -0.1f),
                                 cv::Point3f(-0.3f, 0.9f, -0.2f)};
    for (const cv::Point3f& raw : gazes) {
        const cv::Point3f g = raw / std::sqrt(raw.dot(raw));
        for (float length : {0.0f, 300.0f, 5000.0f}) {
            AIGazeInfoBase entry{};
            point2array(g, entry.mid_gaze);
            ASSERT_EQ(s.n.get_gaze_end(s.points, eye, entry, 720, 1280, length), 0);
            EXPECT_TRUE(inFrame(entry.leye_gaze2d)) << entry.leye_gaze2d[0] << ", " << entry.leye_gaze2d[1];
            EXPECT_TRUE(inFrame(entry.reye_gaze2d)) << entry.reye_gaze2d[0] << ", " << entry.reye_gaze2d[1];
        }
    }
    // The midpoint of the eyes at depth 0: no projection; the previous end
    // holds and every value stays finite.
    const cv::Point2f before = eye.prev_end2d;
    EYESTRUCT flat = eye;
    flat.leye_pos.z = 0;
    flat.reye_pos.z = 0;
    AIGazeInfoBase entry{};
    // A gaze across the image plane would be projected at depth 0.
    point2array(cv::Point3f(1, 0, 0), entry.mid_gaze);
    ASSERT_EQ(s.n.get_gaze_end(s.points, flat, entry, 720, 1280, 300.0f), 0);
    EXPECT_EQ(flat.prev_end2d, before);
    for (const float* end : {entry.leye_gaze2d, entry.reye_gaze2d}) {
        EXPECT_TRUE(std::isfinite(end[0]) && std::isfinite(end[1]));
        EXPECT_TRUE(inFrame(end));
    }
}

}  // namespace
}  // namespace gaze_estimation
}  // namespace module
}  // namespace vorpa
