#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include <opencv2/calib3d.hpp>

#include "vision/modules/internal/AnimalFaceMeanShapes.h"
#include "vision/modules/internal/AnimalFaceMeasures.h"

namespace vorpa {
namespace animalface {
namespace {

constexpr float kDeg = 57.29578f;

std::vector<float> MeanCat(float scale) {
    std::vector<float> p(kCatMeanShape, kCatMeanShape + kCatMeanValues);
    for (float& v : p) v *= scale;
    return p;
}

std::vector<cv::Point2f> Points(const std::vector<float>& flat) {
    std::vector<cv::Point2f> p;
    for (size_t i = 0; i + 1 < flat.size(); i += 2) p.emplace_back(flat[i], flat[i + 1]);
    return p;
}

void Set(std::vector<float>& p, int i, float x, float y) {
    p[2 * i] = x;
    p[2 * i + 1] = y;
}

TEST(AnimalFaceMeasuresTest, CatOpennessTests) {
    const std::vector<float> mean = MeanCat(160.0f);
    // The mean face has open eyes and a closed mouth.
    EXPECT_TRUE(check_left_eye_open(mean));
    EXPECT_TRUE(check_right_eye_open(mean));
    EXPECT_FALSE(check_mouth_open(mean));
    // 81 points are not a cat face.
    const std::vector<float> short_list(mean.begin(), mean.end() - 2);
    EXPECT_FALSE(check_left_eye_open(short_list));
    EXPECT_FALSE(check_right_eye_open(short_list));
    EXPECT_FALSE(check_mouth_open(short_list));

    struct Row {
        const char* what;
        float lid_gap;  // distance of each lid pair
        bool open;
    } rows[] = {{"closed lids", 0.0f, false}, {"gap of a third of the corners", 10.0f / 3.0f, false},
                {"gaps above the corner distance in total", 3.4f, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<float> p = mean;
        // Left eye corners 64 and 68 ten pixels apart; lids 65-67 over 71-69.
        Set(p, 64, 50, 80);
        Set(p, 68, 60, 80);
        for (int k = 0; k < 3; ++k) {
            Set(p, 65 + k, 52.5f + 2.5f * k, 80 - r.lid_gap / 2);
            Set(p, 71 - k, 52.5f + 2.5f * k, 80 + r.lid_gap / 2);
        }
        EXPECT_EQ(check_left_eye_open(p), r.open);
    }
    // A mouth whose lip pairs together exceed half the corner distance.
    std::vector<float> p = mean;
    for (int i = 48; i <= 63; ++i) {
        const float y = p[2 * i + 1];
        p[2 * i + 1] = 120.0f + (y - 120.0f) * 30.0f;
    }
    EXPECT_TRUE(check_mouth_open(p));
}

TEST(AnimalFaceMeasuresTest, PetRatiosMatchTheCatTests) {
    const std::vector<float> flat = MeanCat(160.0f);
    const std::vector<cv::Point2f> p = Points(flat);
    const float eye = caculate_eye_dist(p, 64, 68);
    const float lids = distance(p[65], p[71]) + distance(p[66], p[70]) + distance(p[67], p[69]);
    EXPECT_FLOAT_EQ(eye, lids / distance(p[64], p[68]));
    const float mouth = caculate_mouth_dist(p, 48, 63);
    const float lips = distance(p[51], p[53]) + distance(p[50], p[54]) + distance(p[49], p[55]) +
                       distance(p[48], p[56]) + distance(p[59], p[61]) + distance(p[58], p[62]) +
                       distance(p[57], p[63]);
    EXPECT_FLOAT_EQ(mouth, lips / distance(p[52], p[60]));
    // Indices beyond the list and coinciding corners measure nothing.
    EXPECT_EQ(caculate_eye_dist(p, 80, 84), 0.0f);
    std::vector<cv::Point2f> q = p;
    q[68] = q[64];
    EXPECT_EQ(caculate_eye_dist(q, 64, 68), 0.0f);
}

TEST(AnimalFaceMeasuresTest, RollByQuadrant) {
    struct Row {
        int type;
        float dx, dy;
        float roll;
    } rows[] = {
        {kPetCat, 10, 0, 0},          {kPetCat, -10, 0, 180},   {kPetCat, 0, 10, 90},
        {kPetCat, 0, -10, -90},       {kPetCat, 10, 10, 45},    {kPetCat, 10, -10, -45},
        {kPetCat, -10, 10, 135},      {kPetCat, -10, -10, -135}, {kPetDog, 10, 0, 0},
        {kPetDog, 0, 10, 90},         {3, 10, 0, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.type << " " << r.dx << " " << r.dy);
        std::vector<float> p(180, 0.0f);
        const int a = r.type == kPetDog ? 74 : 80;
        Set(p, a, 100, 100);
        Set(p, a + 1, 100 + r.dx, 100 + r.dy);
        EXPECT_NEAR(get_roll(p, r.type), r.roll, 1e-4);
    }
    EXPECT_EQ(get_roll(std::vector<float>(160, 0.0f), kPetCat), -1.0f);
}

// The head model as the pose uses it (y and z negated) and its projection
// under R and T with the pose's focal length.
struct Head {
    std::vector<cv::Point3f> model;
    Head() {
        const float m[5][3] = {{-57.7882f, 33.69f, 24.8092f},
                               {-57.7164f, 32.8286f, 24.7697f},
                               {-57.7228f, 32.1161f, 24.3757f},
                               {-60.7648f, 35.509f, 22.2361f},
                               {-54.7292f, 35.5195f, 22.2714f}};
        for (auto& r : m) model.emplace_back(r[0], -r[1], -r[2]);
    }
    std::vector<cv::Point2f> Project(const cv::Matx33d& R, const cv::Vec3d& T) const {
        std::vector<cv::Point2f> out;
        for (const cv::Point3f& m : model) {
            const cv::Vec3d c = R * cv::Vec3d(m.x, m.y, m.z) + T;
            out.emplace_back(static_cast<float>(100000.0 * c[0] / c[2]), static_cast<float>(100000.0 * c[1] / c[2]));
        }
        return out;
    }
    // A full landmark list with the five pose points in place.
    static std::vector<float> Landmarks(const std::vector<cv::Point2f>& five) {
        std::vector<float> p(164, 0.0f);
        const int idx[5] = {44, 47, 48, 80, 81};
        for (int i = 0; i < 5; ++i) Set(p, idx[i], five[i].x, five[i].y);
        return p;
    }
};

TEST(AnimalFaceMeasuresTest, PoseRecoversRotationsAndAgreesWithPnP) {
    const Head head;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> angle(-30.0, 30.0);
    const cv::Matx33d K(100000, 0, 0, 0, 100000, 0, 0, 0, 1);
    for (int n = 0; n < 20; ++n) {
        const cv::Vec3d r(angle(rng) / kDeg, angle(rng) / kDeg, angle(rng) / kDeg);
        cv::Matx33d R;
        cv::Rodrigues(r, R);
        // About 12 pixels per model unit, somewhere in a frame.
        const cv::Vec3d T(-600.0 + 40.0 * n, 400.0 - 30.0 * n, 8000.0);
        const std::vector<cv::Point2f> image = head.Project(R, T);
        float first, second, third;
        ASSERT_EQ(get_3d_pose(Head::Landmarks(image), first, second, third), 0);
        SCOPED_TRACE(::testing::Message() << "rotation " << r * kDeg);
        EXPECT_NEAR(first, -kDeg * r[0], 0.5);
        EXPECT_NEAR(second, -kDeg * r[1], 0.5);
        EXPECT_NEAR(third, kDeg * r[2], 0.5);
        // Five points: the iterative solver starts from no rotation at the
        // head's distance.
        cv::Mat rvec = cv::Mat::zeros(3, 1, CV_64F), tvec = (cv::Mat_<double>(3, 1) << T[0], T[1], T[2]);
        ASSERT_TRUE(cv::solvePnP(head.model, image, K, cv::noArray(), rvec, tvec, true, cv::SOLVEPNP_ITERATIVE));
        EXPECT_NEAR(first, -kDeg * rvec.at<double>(0), 1.0);
        EXPECT_NEAR(second, -kDeg * rvec.at<double>(1), 1.0);
        EXPECT_NEAR(third, kDeg * rvec.at<double>(2), 1.0);
    }
    // No rotation: (0, 0, 0) within the iteration's accuracy.
    float first, second, third;
    get_3d_pose(Head::Landmarks(head.Project(cv::Matx33d::eye(), cv::Vec3d(300, 200, 9000))), first, second, third);
    EXPECT_NEAR(first, 0.0f, 0.05f);
    EXPECT_NEAR(second, 0.0f, 0.05f);
    EXPECT_NEAR(third, 0.0f, 0.05f);
    // Too few landmarks: nothing is read and the pose is zero.
    EXPECT_EQ(get_3d_pose(std::vector<float>(100, 1.0f), first, second, third), 0);
    EXPECT_EQ(first, 0.0f);
}

TEST(AnimalFaceMeasuresTest, PositRefusesFlatOrShortModels) {
    cv::Matx33f R;
    cv::Vec3f T;
    const std::vector<cv::Point3f> flat{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    const std::vector<cv::Point2f> image{{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    EXPECT_FALSE(Posit(flat, image, 1000.0f, 100, 1e-4f, R, T));
    EXPECT_FALSE(Posit({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0}, {1, 0}, {0, 1}}, 1000.0f, 100, 1e-4f, R, T));
}

}  // namespace
}  // namespace animalface
}  // namespace vorpa
