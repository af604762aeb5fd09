#include "vision/modules/internal/AnimalFaceMeasures.h"

#include <algorithm>
#include <cmath>

#include <opencv2/calib3d.hpp>

namespace vorpa {
namespace animalface {

namespace {

constexpr float kDegPerRad = 57.29578f;
constexpr int kCatPoints = 82;

// Landmark p of a flat list.
inline cv::Point2f At(const std::vector<float>& points, int p) { return {points[2 * p], points[2 * p + 1]}; }

inline float D(const std::vector<float>& points, int a, int b) { return distance(At(points, a), At(points, b)); }

inline bool HasCat(const std::vector<float>& points) { return points.size() >= 2 * kCatPoints; }

// A ratio whose divisor vanished says nothing about openness.
inline float Ratio(float sum, float divisor) { return divisor > 0.0f ? sum / divisor : 0.0f; }

}  // namespace

bool Posit(const std::vector<cv::Point3f>& model, const std::vector<cv::Point2f>& image, float focal, int max_iter,
           float epsilon, cv::Matx33f& rotation, cv::Vec3f& translation) {
    const int n = static_cast<int>(model.size());
    if (n < 4 || image.size() != model.size() || !(focal > 0.0f)) return false;
    const int m = n - 1;
    // Object vectors from the reference point and their pseudo-inverse,
    // which turns image vectors into the scaled camera axes.
    cv::Mat A(m, 3, CV_32F);
    for (int i = 0; i < m; ++i) {
        const cv::Point3f d = model[i + 1] - model[0];
        A.at<float>(i, 0) = d.x;
        A.at<float>(i, 1) = d.y;
        A.at<float>(i, 2) = d.z;
    }
    cv::Mat B;
    if (cv::invert(A, B, cv::DECOMP_SVD) == 0.0) return false;

    std::vector<float> xs(m), ys(m);
    for (int i = 0; i < m; ++i) {
        xs[i] = image[i + 1].x - image[0].x;
        ys[i] = image[i + 1].y - image[0].y;
    }
    cv::Matx33f R = cv::Matx33f::zeros();
    float scale = 1.0f, invZ = 0.0f;
    for (int count = 1;; ++count) {
        // Scaled camera axes I and J from the current image vectors.
        float I[3] = {0, 0, 0}, J[3] = {0, 0, 0};
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < m; ++k) {
                I[c] += B.at<float>(c, k) * xs[k];
                J[c] += B.at<float>(c, k) * ys[k];
            }
        const float in = std::sqrt(I[0] * I[0] + I[1] * I[1] + I[2] * I[2]);
        const float jn = std::sqrt(J[0] * J[0] + J[1] * J[1] + J[2] * J[2]);
        if (!(in > 0.0f) || !(jn > 0.0f)) return false;
        for (int c = 0; c < 3; ++c) {
            R(0, c) = I[c] / in;
            R(1, c) = J[c] / jn;
        }
        R(2, 0) = R(0, 1) * R(1, 2) - R(0, 2) * R(1, 1);
        R(2, 1) = R(0, 2) * R(1, 0) - R(0, 0) * R(1, 2);
        R(2, 2) = R(0, 0) * R(1, 1) - R(0, 1) * R(1, 0);
        scale = (in + jn) / 2.0f;
        invZ = scale / focal;
        if (count >= max_iter) break;
        // The perspective correction of each point from its depth along the
        // optical axis; stop when the image vectors settle.
        float moved = 0.0f;
        for (int i = 0; i < m; ++i) {
            const float w = 1.0f + invZ * (A.at<float>(i, 0) * R(2, 0) + A.at<float>(i, 1) * R(2, 1) +
                                           A.at<float>(i, 2) * R(2, 2));
            const float nx = image[i + 1].x * w - image[0].x;
            const float ny = image[i + 1].y * w - image[0].y;
            moved = std::max(moved, std::max(std::fabs(nx - xs[i]), std::fabs(ny - ys[i])));
            xs[i] = nx;
            ys[i] = ny;
        }
        if (moved < epsilon) {
            // One more round with the settled vectors gives the final axes.
            max_iter = count + 1;
        }
    }
    rotation = R;
    translation = cv::Vec3f(image[0].x / scale, image[0].y / scale, 1.0f / invZ);
    return true;
}

int get_3d_pose(const std::vector<float>& points, float& first, float& second, float& third) {
    first = second = third = 0.0f;
    if (!HasCat(points)) return 0;
    // The head model's landmarks 44, 47, 48, 80 and 81, y and z turned to
    // the camera's axes.
    static const float kModel[5][3] = {{-57.7882f, 33.69f, 24.8092f},
                                       {-57.7164f, 32.8286f, 24.7697f},
                                       {-57.7228f, 32.1161f, 24.3757f},
                                       {-60.7648f, 35.509f, 22.2361f},
                                       {-54.7292f, 35.5195f, 22.2714f}};
    static const int kLandmarks[5] = {44, 47, 48, 80, 81};
    std::vector<cv::Point3f> model(5);
    std::vector<cv::Point2f> image(5);
    for (int i = 0; i < 5; ++i) {
        model[i] = cv::Point3f(kModel[i][0], -kModel[i][1], -kModel[i][2]);
        image[i] = At(points, kLandmarks[i]);
    }
    cv::Matx33f R;
    cv::Vec3f T;
    if (!Posit(model, image, 100000.0f, 100, 9.9999997e-05f, R, T)) return 0;
    cv::Mat r;
    cv::Rodrigues(cv::Mat(R), r);
    r.convertTo(r, CV_32F);
    first = -kDegPerRad * r.at<float>(0);
    second = -kDegPerRad * r.at<float>(1);
    third = kDegPerRad * r.at<float>(2);
    return 0;
}

bool check_mouth_open(const std::vector<float>& points) {
    if (!HasCat(points)) return false;
    const float lips = D(points, 51, 53) + D(points, 50, 54) + D(points, 49, 55) + D(points, 56, 48) +
                       D(points, 59, 61) + D(points, 58, 62) + D(points, 57, 63);
    return Ratio(lips, D(points, 52, 60)) > 0.5f;
}

bool check_left_eye_open(const std::vector<float>& points) {
    if (!HasCat(points)) return false;
    const float lids = D(points, 65, 71) + D(points, 66, 70) + D(points, 67, 69);
    return Ratio(lids, D(points, 64, 68)) > 1.0f;
}

bool check_right_eye_open(const std::vector<float>& points) {
    if (!HasCat(points)) return false;
    const float lids = D(points, 73, 79) + D(points, 74, 78) + D(points, 75, 77);
    return Ratio(lids, D(points, 76, 72)) > 1.0f;
}

float distance(const cv::Point2f& a, const cv::Point2f& b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

float caculate_eye_dist(const std::vector<cv::Point2f>& p, int i, int j) {
    const int n = static_cast<int>(p.size());
    if (i < 0 || j < 0 || i + 3 >= n || j + 3 >= n) return 0.0f;
    const float lids = distance(p[i + 1], p[j + 3]) + distance(p[i + 2], p[j + 2]) + distance(p[i + 3], p[j + 1]);
    return Ratio(lids, distance(p[j], p[i]));
}

float caculate_mouth_dist(const std::vector<cv::Point2f>& p, int i, int j) {
    const int n = static_cast<int>(p.size());
    if (i < 0 || j < 6 || i + 8 >= n || j >= n) return 0.0f;
    const float lips = distance(p[i + 3], p[i + 5]) + distance(p[i + 2], p[i + 6]) + distance(p[i + 1], p[i + 7]) +
                       distance(p[i], p[i + 8]) + distance(p[j - 4], p[j - 2]) + distance(p[j - 5], p[j - 1]) +
                       distance(p[j - 6], p[j]);
    return Ratio(lips, distance(p[i + 4], p[j - 3]));
}

float get_roll(const std::vector<float>& points, int type) {
    int a, b;
    if (type == kPetCat) {
        a = 80, b = 81;
    } else if (type == kPetDog) {
        a = 74, b = 75;
    } else {
        return -1.0f;
    }
    if (points.size() < static_cast<size_t>(2 * b + 2)) return -1.0f;
    const float dx = points[2 * b] - points[2 * a];
    const float dy = points[2 * b + 1] - points[2 * a + 1];
    const double kInvPi = 0.3183098861837907;
    if (std::fabs(dy) < 1e-6f) return dx > 0.0f ? 0.0f : 180.0f;
    if (std::fabs(dx) < 1e-6f) return dy > 0.0f ? 90.0f : -90.0f;
    if (dx > 0.0f) {
        const double t = std::atan(std::fabs(dy / dx)) * 180.0 * kInvPi;
        return static_cast<float>(dy > 0.0f ? t : -t);
    }
    const double t = std::atan(std::fabs(dx / dy)) * 180.0 * kInvPi;
    return static_cast<float>(dy > 0.0f ? 90.0 + t : -90.0 - t);
}

}  // namespace animalface
}  // namespace vorpa
