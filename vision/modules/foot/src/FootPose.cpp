#include "vision/modules/foot/src/FootPose.h"

#include <algorithm>
#include <cmath>

#include <opencv2/calib3d.hpp>

#include "vision/modules/foot/src/Foot.h"

namespace vorpa {
namespace module {
namespace foot {

cv::Mat getIntrinsicMat(float fov, int width, int height) {
    const double f = std::max(width, height) * 0.5 / std::tan(fov * CV_PI / 180.0 * 0.5);
    return (cv::Mat_<double>(3, 3) << f, 0, width / 2.0, 0, f, height / 2.0, 0, 0, 1);
}

bool get3DInCameraCoordinateFrom2D(const std::vector<Joint2d>& image, const std::vector<Joint3d>& model,
                                   std::vector<Joint3d>& out, float trans[12], float fov, int width, int height) {
    const size_t n = std::min(image.size(), model.size());
    if (n < 4) return false;
    std::vector<cv::Point3d> obj;
    std::vector<cv::Point2d> img;
    for (size_t i = 0; i < n; ++i) {
        obj.emplace_back(model[i].x, model[i].y, model[i].z);
        img.emplace_back(image[i].x, image[i].y);
    }
    cv::Mat rvec, tvec;
    try {
        if (!cv::solvePnP(obj, img, getIntrinsicMat(fov, width, height), cv::Mat::zeros(4, 1, CV_64F), rvec, tvec,
                          false, cv::SOLVEPNP_ITERATIVE)) {
            return false;
        }
    } catch (const cv::Exception&) {
        return false;
    }
    cv::Mat r;
    cv::Rodrigues(rvec, r);
    double m[12];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) m[i * 4 + j] = r.at<double>(i, j);
        m[i * 4 + 3] = tvec.at<double>(i);
    }
    for (double v : m) {
        if (!std::isfinite(v)) return false;
    }
    if (m[11] < 0) {
        // The mirror solution behind the camera: bring the model in front.
        for (int k = 0; k < 8; ++k) m[k] = -m[k];
        m[11] = -m[11];
    }
    for (int k = 0; k < 12; ++k) trans[k] = float(m[k]);
    out.resize(model.size());
    for (size_t i = 0; i < model.size(); ++i) {
        const Joint3d& p = model[i];
        out[i].x = float(m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3]);
        out[i].y = float(m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7]);
        out[i].z = float(m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]);
    }
    return true;
}

void project3DToImage(const std::vector<Joint3d>& points, std::vector<Joint2d>& out, float fov, int width,
                      int height) {
    const cv::Mat k = getIntrinsicMat(fov, width, height);
    const double f = k.at<double>(0, 0), cx = k.at<double>(0, 2), cy = k.at<double>(1, 2);
    out.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        out[i] = Joint2d{float(f * points[i].x / points[i].z + cx), float(f * points[i].y / points[i].z + cy), -1.0f};
    }
}

void Foot::smoothKeypointsV1() {
    if (prev_joints.size() != joints.size()) prev_joints = joints;
    const float w = std::max(1, box.width), h = std::max(1, box.height);
    for (size_t i = 0; i < joints.size(); ++i) {
        Joint2d& p = joints[i];
        const Joint2d& q = prev_joints[i];
        const float ax = std::min(std::pow(std::fabs(p.x - q.x) / w * 32.0f, 3.0f), 1.0f);
        const float ay = std::min(std::pow(std::fabs(p.y - q.y) / h * 32.0f, 3.0f), 1.0f);
        p.x = q.x + (p.x - q.x) * ax;
        p.y = q.y + (p.y - q.y) * ay;
    }
    if (!joints.empty()) {
        std::vector<float> d(joints.size());
        float mean = 0.0f;
        for (size_t i = 0; i < joints.size(); ++i) {
            d[i] = std::hypot(joints[i].x - prev_joints[i].x, joints[i].y - prev_joints[i].y);
            mean += d[i];
        }
        mean /= float(d.size());
        float var = 0.0f;
        for (float v : d) var += (v - mean) * (v - mean);
        var /= float(d.size());
        const float b = var < 0.1f ? 0.7f : 0.4f;
        for (size_t i = 0; i < joints.size(); ++i) {
            joints[i].x = b * prev_joints[i].x + (1 - b) * joints[i].x;
            joints[i].y = b * prev_joints[i].y + (1 - b) * joints[i].y;
        }
    }
    prev_joints = joints;
}

void Foot::smoothKeypointsForTracking() {
    if (prev_joints.size() != joints.size()) prev_joints = joints;
    const float w = std::max(1, box.width), h = std::max(1, box.height);
    track_joints = joints;
    float mean = 0.0f;
    for (size_t i = 0; i < joints.size(); ++i) {
        Joint2d& p = track_joints[i];
        const Joint2d& q = prev_joints[i];
        const float ax = std::min(std::pow(std::fabs(p.x - q.x) / w * 32.0f, 3.0f), 1.0f);
        const float ay = std::min(std::pow(std::fabs(p.y - q.y) / h * 32.0f, 3.0f), 1.0f);
        p.x = q.x + (p.x - q.x) * ax;
        p.y = q.y + (p.y - q.y) * ay;
        mean += std::hypot(p.x - q.x, p.y - q.y);
    }
    if (joints.empty()) return;
    mean /= float(joints.size());
    const float b = mean < 20.0f ? 0.8f : 0.01f;
    for (size_t i = 0; i < joints.size(); ++i) {
        track_joints[i].x = b * prev_joints[i].x + (1 - b) * track_joints[i].x;
        track_joints[i].y = b * prev_joints[i].y + (1 - b) * track_joints[i].y;
    }
}

}  // namespace foot
}  // namespace module
}  // namespace vorpa
