#include "vision/modules/ar_scan/src/core/PoseEstimator.h"

#include <algorithm>
#include <cmath>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

namespace vorpa {
namespace grid {

PointModel::PointModel()
    : vertices_{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 1},
                {0, 1, 1}, {1, 1, 1}, {1, 0, 1}, {0, 0.5f, 2}, {1, 0.5f, 2}},
      edges_{{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4},
             {0, 4}, {1, 5}, {2, 6}, {3, 7}, {4, 8}, {5, 8}, {6, 9}, {7, 9}} {}

void PointModel::DrawPointModelToMat(cv::Mat& image, const std::vector<cv::Point2f>& points) const {
    for (const auto& [a, b] : edges_) {
        if (size_t(a) >= points.size() || size_t(b) >= points.size()) continue;
        const cv::Point pa(int(std::lround(points[size_t(a)].x)), int(std::lround(points[size_t(a)].y)));
        const cv::Point pb(int(std::lround(points[size_t(b)].x)), int(std::lround(points[size_t(b)].y)));
        cv::line(image, pa, pb, cv::Scalar(0, 0, 255, 255), 5, cv::LINE_8, 0);
    }
}

PoseEstimator::PoseEstimator() : camera_((cv::Mat_<float>(3, 3) << 550, 0, 240, 0, 550, 320, 0, 0, 1)) {}

void PoseEstimator::CalculatePose(const cv::Size& size, const std::vector<cv::Point2f>& image_points) {
    const float w = float(size.width - 1);
    const float h = float(size.height - 1);
    object_points_ = {{0, 0, 0}, {0, h, 0}, {w, h, 0}, {w, 0, 0}};
    if (image_points.size() != 4) return;
    cv::solvePnP(object_points_, image_points, camera_, distortion_, rvec_, tvec_, false, cv::SOLVEPNP_ITERATIVE);
}

std::vector<cv::Point3f> PoseEstimator::ModelPoints(const std::vector<cv::Point3f>& vertices, const cv::Size& size) {
    const float s = float(double(std::min(size.width, size.height)) * -0.2);
    std::vector<cv::Point3f> out;
    out.reserve(vertices.size());
    for (const cv::Point3f& v : vertices) out.emplace_back(v.x * float(size.width), v.y * float(size.height), v.z * s);
    return out;
}

void PoseEstimator::DrawFake3DModel(const cv::Size& size, cv::Mat& image) {
    if (rvec_.empty() || tvec_.empty() || image.empty()) return;
    object_points_ = ModelPoints(model_.Vertices(), size);
    std::vector<cv::Point2f> projected;
    cv::projectPoints(object_points_, rvec_, tvec_, camera_, distortion_, projected);
    model_.DrawPointModelToMat(image, projected);
}

}  // namespace grid
}  // namespace vorpa
