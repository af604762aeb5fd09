#include "vision/modules/hand/src/RingPose.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include "vision/core/RotationUtils.h"

namespace vorpa {
namespace hand {

namespace {

constexpr double kDegToRad = 0.017453292519943295;
const float kBend[5] = {-32, 0, 8, 17, 33};
const int kJoint[5] = {13, 1, 4, 10, 7};
const int kKeyPoint[5] = {2, 5, 9, 13, 17};

cv::Mat Rot6d(const float* six) {
    float m[9];
    rot_6d_to_matrix(six, m);
    cv::Mat R(3, 3, CV_32F);
    std::memcpy(R.ptr<float>(), m, sizeof m);
    return R;
}

cv::Mat RotY(double angle) {
    cv::Mat R;
    cv::Rodrigues(cv::Vec3d(0, angle, 0), R);
    R.convertTo(R, CV_32F);
    return R;
}

// The joint's rotation with its roll snapped flat (or to a half turn).
cv::Mat SnapRoll(const cv::Mat& M) {
    cv::Vec3f e = rotationMatrixToEulerAngles(M);
    e[0] = e[0] >= -0.5f ? 0.0f : -3.1415927f;
    return eulerAnglesToRotationMatrix(e);
}

}  // namespace

void rot_6d_to_matrix(const float* v, float* out) {
    double a[3] = {v[0], v[1], v[2]};
    double na = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    if (na > 0)
        for (double& x : a) x /= na;
    const double dot = a[0] * v[3] + a[1] * v[4] + a[2] * v[5];
    double b[3] = {v[3] - dot * a[0], v[4] - dot * a[1], v[5] - dot * a[2]};
    const double nb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    if (nb > 0)
        for (double& x : b) x /= nb;
    const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    for (int i = 0; i < 3; ++i) {
        out[i] = static_cast<float>(a[i]);
        out[3 + i] = static_cast<float>(b[i]);
        out[6 + i] = static_cast<float>(c[i]);
    }
}

cv::Vec3f rotationMatrixToEulerAngles(const cv::Mat& R) {
    cv::Mat f;
    R.convertTo(f, CV_32F);
    float m[9], q[4], e[3];
    for (int i = 0; i < 9; ++i) m[i] = f.at<float>(i / 3, i % 3);
    utils::rotmat_to_quat(m, q);
    utils::quat_to_euler(q, e);
    return cv::Vec3f(e[0], e[1], e[2]);
}

cv::Mat eulerAnglesToRotationMatrix(const cv::Vec3f& angles) {
    const float e[3] = {angles[0], angles[1], angles[2]};
    float q[4], m[9];
    utils::euler_to_quat(e, q);
    utils::quat_to_rotmat(q, m);
    cv::Mat R(3, 3, CV_32F);
    std::memcpy(R.ptr<float>(), m, sizeof m);
    return R;
}

void createFingerContour(const cv::Point2f& p1, const cv::Point2f& p2, const cv::Point2f& p3,
                         const cv::Point2f& p4, std::vector<cv::Point>& contour) {
    const cv::Point2f m1 = (p1 + p3) * 0.5f;
    const cv::Point2f n = (p2 + p4) * 0.5f;
    const cv::Point2f m2 = n + 0.5f * (n - m1);
    const cv::Point2f out = 3.0f * (p3 - p1);
    const auto trunc = [](const cv::Point2f& p) { return cv::Point(static_cast<int>(p.x), static_cast<int>(p.y)); };
    contour = {trunc(m1), trunc(m2), trunc(m2 + out), trunc(m1 + out)};
}

void RingInfoParsing(const std::vector<float>& ring, int p, float a, const std::vector<cv::Point2f>& K, float s,
                     float r, float* pose, int& mode, cv::Mat& mask, int W, int H) {
    std::fill(pose, pose + 12, 0.0f);
    mode = 0;
    // The tables stop at the wrist; other positions (and short inputs) give
    // no ring.
    if (p < 1 || p > 6 || ring.size() < 96 || K.size() < 22 || W < 1 || H < 1) return;

    cv::Mat R0 = Rot6d(ring.data());
    const double bend = p == 6 ? 0.0 : kBend[p - 1] * kDegToRad;
    const cv::Mat ryPlus = RotY(bend), ryMinus = RotY(-bend);
    cv::Mat F = cv::Mat::eye(3, 3, CV_32F);
    if (p != 6) {
        const int j = kJoint[p - 1];
        F = ryMinus * SnapRoll(ryPlus * Rot6d(ring.data() + 6 * j));
        if (p == 1) {
            // The thumb bends over two joints.
            R0 = R0 * (F * ryMinus);
            F = ryMinus * SnapRoll(ryPlus * Rot6d(ring.data() + 6 * (j + 1)));
        }
    }
    F = F * ryMinus;
    cv::Mat Rr = R0 * F;
    cv::Mat rvec;
    cv::Rodrigues(Rr, rvec);
    if (a > 0.5f) {
        // A left hand is the mirror image of the right one the network saw.
        rvec.at<float>(1) = -rvec.at<float>(1);
        rvec.at<float>(2) = -rvec.at<float>(2);
    }
    cv::Rodrigues(rvec, Rr);
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) pose[4 * i + k] = Rr.at<float>(i, k);

    cv::Point2f P;
    if (p == 6) {
        P = 0.3f * K[0] + 0.7f * K[9];
    } else {
        const int k = kKeyPoint[p - 1];
        if (p == 3 || p == 4)
            P = 0.7f * K[k + 1] + 0.3f * 0.5f * (K[k] + 0.5f * (K[k + 4] + K[k - 4]));
        else
            P = 0.3f * K[k] + 0.7f * K[k + 1];
    }
    P.x /= W, P.y /= H;
    if (r > 0) {
        const float D = static_cast<float>(std::max(W, H));
        const float tz = 5.0f / r;
        pose[3] = tz * ((P.x - 0.5f) * W) / D * 0.087489f;
        pose[7] = tz * ((P.y - 0.5f) * H) / D * 0.087489f;
        pose[11] = tz;
    }

    const float ey = Rr.at<float>(2, 1), ez = Rr.at<float>(2, 2);
    if (p == 6) {
        mode = 2;
    } else {
        mode = (s > 0.6f && ey < -0.4f) ? 2 : (s > 0.6f && ey > 0.65f) ? 1 : 0;
        if (a > 0.4f && a < 0.6f) mode = 0;
    }
    if (p == 6 || p == 1 || mode == 0 || mask.empty()) return;

    // The neighbouring fingers hide the ring where they pass in front.
    static const int kContours[4][2][4] = {{{5, 6, 3, 4}, {5, 6, 9, 10}},
                                           {{9, 10, 5, 6}, {9, 10, 13, 14}},
                                           {{13, 14, 9, 10}, {13, 14, 17, 18}},
                                           {{17, 18, 13, 14}, {-1, 0, 0, 0}}};
    std::vector<std::vector<cv::Point>> contours;
    for (const auto& c : kContours[p - 2]) {
        if (c[0] < 0) continue;
        contours.emplace_back();
        createFingerContour(K[c[0]], K[c[1]], K[c[2]], K[c[3]], contours.back());
    }
    std::vector<const std::vector<cv::Point>*> drawn;
    if (mode == 2 && ez < -0.5f)
        drawn.push_back(&contours[0]);
    else if (mode == 2 && ez > 0.5f)
        drawn.push_back(&contours.back());
    else
        for (const auto& c : contours) drawn.push_back(&c);
    const float sx = static_cast<float>(mask.cols) / W, sy = static_cast<float>(mask.rows) / H;
    for (const auto* c : drawn) {
        std::vector<cv::Point> scaled;
        for (const cv::Point& q : *c)
            scaled.emplace_back(static_cast<int>(q.x * sx), static_cast<int>(q.y * sy));
        cv::fillPoly(mask, std::vector<std::vector<cv::Point>>{scaled}, cv::Scalar(0), cv::LINE_8, 0);
    }
}

}  // namespace hand
}  // namespace vorpa
