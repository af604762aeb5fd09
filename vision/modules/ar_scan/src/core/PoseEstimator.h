#pragma once
// Camera pose of a tracked target's plane, for the debug overlay: a small
// wire-frame house standing on the target.
#include <vector>

#include <opencv2/core.hpp>

namespace vorpa {
namespace grid {

class PointModel {
public:
    PointModel();
    const std::vector<cv::Point3f>& Vertices() const { return vertices_; }
    const std::vector<std::pair<int, int>>& Edges() const { return edges_; }
    // The sixteen edges between the projected vertices.
    void DrawPointModelToMat(cv::Mat& image, const std::vector<cv::Point2f>& points) const;

private:
    std::vector<cv::Point3f> vertices_;
    std::vector<std::pair<int, int>> edges_;
};

class PoseEstimator {
public:
    PoseEstimator();

    // Image points in the caller's frame: top-left, bottom-left,
    // bottom-right, top-right.
    void CalculatePose(const cv::Size& target_size, const std::vector<cv::Point2f>& image_points);
    void DrawFake3DModel(const cv::Size& target_size, cv::Mat& image);
    // The model's vertices in target units (x * w, y * h, z * min(w, h) * -0.2).
    static std::vector<cv::Point3f> ModelPoints(const std::vector<cv::Point3f>& vertices, const cv::Size& target_size);

    const cv::Mat& CameraMatrix() const { return camera_; }
    const cv::Mat& Rotation() const { return rvec_; }
    const cv::Mat& Translation() const { return tvec_; }
    const PointModel& Model() const { return model_; }

private:
    cv::Mat camera_;
    cv::Mat distortion_;
    std::vector<cv::Point3f> object_points_;
    cv::Mat rvec_;
    cv::Mat tvec_;
    PointModel model_;
};

}  // namespace grid
}  // namespace vorpa
