#include "vision/core/AlignTransform.h"

#include <cmath>

#include <opencv2/imgproc.hpp>

#include "vision/core/VisionCommon.h"
#include "vision/imgproc/ZvWarpAffine.h"

namespace vorpa {

namespace {

bool Finite(const cv::Mat& m) { return cv::checkRange(m, true, nullptr, -FLT_MAX, FLT_MAX); }

// The least-squares similarity from src to dst (n points each, means over
// n), or false when the source points have no spread.
template <class Src, class Dst>
bool Similarity(int n, Src src, Dst dst, cv::Mat& forward) {
    double msx = 0, msy = 0, mdx = 0, mdy = 0;
    for (int i = 0; i < n; ++i) {
        const cv::Point2f s = src(i), d = dst(i);
        msx += s.x;
        msy += s.y;
        mdx += d.x;
        mdy += d.y;
    }
    msx /= n;
    msy /= n;
    mdx /= n;
    mdy /= n;
    double num_a = 0, num_b = 0, den = 0;
    for (int i = 0; i < n; ++i) {
        const cv::Point2f s = src(i), d = dst(i);
        const double sx = s.x - msx, sy = s.y - msy, dx = d.x - mdx, dy = d.y - mdy;
        num_a += sx * dx + sy * dy;
        num_b += sx * dy - sy * dx;
        den += sx * sx + sy * sy;
    }
    if (!(den > 0.0) || !std::isfinite(den)) return false;
    const double a = num_a / den, b = num_b / den;
    if (a == 0.0 && b == 0.0) return false;  // a target without spread
    cv::Mat m = (cv::Mat_<float>(2, 3) << static_cast<float>(a), static_cast<float>(-b),
                 static_cast<float>(mdx - a * msx + b * msy), static_cast<float>(b), static_cast<float>(a),
                 static_cast<float>(mdy - b * msx - a * msy));
    if (!Finite(m)) return false;
    forward = m;
    return true;
}

// out = M * [points; 1] for 2 x N points.
void MapPoints(const cv::Mat& M, const cv::Mat& points, cv::Mat& out, const char* what) {
    if (points.rows != 2 || points.channels() != 1 || M.rows != 2 || M.cols != 3) {
        VorpaLog("%s: points are 2 x N and the transform 2 x 3\n", what);
        return;
    }
    cv::Mat p;
    points.convertTo(p, CV_32F);
    cv::Mat m;
    M.convertTo(m, CV_32F);
    cv::Mat result = m.colRange(0, 2) * p;
    for (int i = 0; i < result.cols; ++i) {
        result.at<float>(0, i) += m.at<float>(0, 2);
        result.at<float>(1, i) += m.at<float>(1, 2);
    }
    out = result;
}

float Distance(float x1, float y1, float x2, float y2) { return std::hypot(x1 - x2, y1 - y2); }

// Anchor movement relative to half the last anchors' distance; true when no
// last anchors give a scale.
bool Moved(const cv::Vec4f& p, const cv::Vec4f& q, float threshold) {
    const float movement = (Distance(p[0], p[1], q[0], q[1]) + Distance(p[2], p[3], q[2], q[3])) / 2;
    const float scale = Distance(q[0], q[1], q[2], q[3]) / 2;
    if (!(scale > 0.0f)) return true;
    return movement / scale >= threshold;
}

}  // namespace

namespace private_utils {

void GetBestAffine(const std::vector<cv::Point2f>& src, const std::vector<cv::Point2f>& dst, cv::Mat& out) {
    if (src.empty() || src.size() != dst.size()) {
        VorpaLog("GetBestAffine: %zu source and %zu target points\n", src.size(), dst.size());
        return;
    }
    if (!Similarity(
            static_cast<int>(src.size()), [&](int i) { return src[i]; }, [&](int i) { return dst[i]; }, out))
        VorpaLog("GetBestAffine: the source points have no spread; the transform is kept\n");
}

void AddMarginToAffineMat(cv::Mat& in, cv::Mat& out, int height, int width, float mx, float my) {
    if (in.total() != 6 || in.channels() != 1) {
        VorpaLog("AddMarginToAffineMat: the transform is not 2 x 3\n");
        return;
    }
    cv::Mat m;
    in.reshape(1, 2).convertTo(m, CV_32F);
    const float sx = static_cast<float>(width) / (1 + 2 * mx), sy = static_cast<float>(height) / (1 + 2 * my);
    cv::Mat result(2, 3, CV_32F);
    for (int c = 0; c < 3; ++c) {
        result.at<float>(0, c) = sx * m.at<float>(0, c);
        result.at<float>(1, c) = sy * m.at<float>(1, c);
    }
    result.at<float>(0, 2) += sx * mx;
    result.at<float>(1, 2) += sy * my;
    if (!Finite(result)) {
        VorpaLog("AddMarginToAffineMat: margins %g, %g give no crop; the transform is kept\n", mx, my);
        return;
    }
    out = result;
}

void AddOffsetToAffineMat(cv::Mat& in, cv::Mat& out, float dx, float dy) {
    if (in.total() != 6 || in.channels() != 1) {
        VorpaLog("AddOffsetToAffineMat: the transform is not 2 x 3\n");
        return;
    }
    cv::Mat result;
    in.reshape(1, 2).convertTo(result, CV_32F);
    result = result.clone();
    result.at<float>(0, 2) += dx;
    result.at<float>(1, 2) += dy;
    out = result;
}

}  // namespace private_utils

ImageTransform::ImageTransform()
    : m_forward(cv::Mat::zeros(2, 3, CV_32F)),
      m_inverse(cv::Mat::zeros(2, 3, CV_32F)),
      m_canonical(cv::Mat::zeros(4, 1, CV_32F)),
      m_system(cv::Mat::zeros(4, 4, CV_32F)),
      m_last_anchors(0, 0, 0, 0) {
    // The translation columns of the system never change.
    m_system.at<float>(0, 2) = 1;
    m_system.at<float>(1, 3) = 1;
    m_system.at<float>(2, 2) = 1;
    m_system.at<float>(3, 3) = 1;
}

void ImageTransform::setCanonicalAnchors(const cv::Vec4f& anchors) {
    for (int i = 0; i < 4; ++i) m_canonical.at<float>(i) = anchors[i];
}

void ImageTransform::computeTransformForRotation(const cv::Vec4f& p) {
    cv::Mat system = m_system.clone();
    const float rows[4][2] = {{p[0], -p[1]}, {p[1], p[0]}, {p[2], -p[3]}, {p[3], p[2]}};
    for (int r = 0; r < 4; ++r) {
        system.at<float>(r, 0) = rows[r][0];
        system.at<float>(r, 1) = rows[r][1];
    }
    m_system = system;
    cv::Mat x;
    if (!cv::solve(system, m_canonical, x, cv::DECOMP_LU)) {
        VorpaLog("ImageTransform: the anchors coincide; the transform is kept\n");
        return;
    }
    const float a = x.at<float>(0), b = x.at<float>(1), c = x.at<float>(2), d = x.at<float>(3);
    const float g = a * a + b * b;
    cv::Mat forward = (cv::Mat_<float>(2, 3) << a, -b, c, b, a, d);
    cv::Mat inverse =
        (cv::Mat_<float>(2, 3) << a / g, b / g, -(a * c + b * d) / g, -b / g, a / g, (b * c - a * d) / g);
    if (!(g > 0.0f) || !Finite(forward) || !Finite(inverse)) {
        VorpaLog("ImageTransform: the anchors give no similarity; the transform is kept\n");
        return;
    }
    m_forward = forward;
    m_inverse = inverse;
}

void ImageTransform::computeTransformForResize(const cv::Vec4f& p) {
    cv::Mat system = m_system.clone();
    const float rows[4][2] = {{p[0], 0}, {0, p[1]}, {p[2], 0}, {0, p[3]}};
    for (int r = 0; r < 4; ++r) {
        system.at<float>(r, 0) = rows[r][0];
        system.at<float>(r, 1) = rows[r][1];
    }
    m_system = system;
    cv::Mat x;
    if (!cv::solve(system, m_canonical, x, cv::DECOMP_LU)) {
        VorpaLog("ImageTransform: the anchors share an x or a y; the transform is kept\n");
        return;
    }
    const float sx = x.at<float>(0), sy = x.at<float>(1), tx = x.at<float>(2), ty = x.at<float>(3);
    cv::Mat forward = (cv::Mat_<float>(2, 3) << sx, 0, tx, 0, sy, ty);
    cv::Mat inverse = (cv::Mat_<float>(2, 3) << 1 / sx, 0, -tx / sx, 0, 1 / sy, -ty / sy);
    if (sx == 0.0f || sy == 0.0f || !Finite(forward) || !Finite(inverse)) {
        VorpaLog("ImageTransform: the anchors give no scale; the transform is kept\n");
        return;
    }
    m_forward = forward;
    m_inverse = inverse;
}

void ImageTransform::warpImage(const cv::Mat& frame, cv::Mat& crop, const cv::Size& size) {
    cv::zv_warpAffine(frame, crop, m_forward, size);
}

void ImageTransform::tranformPoints2OriginalImage(const cv::Mat& points, cv::Mat& out) {
    MapPoints(m_inverse, points, out, "ImageTransform");
}

bool ImageTransform::checkNeedTransform(const cv::Vec4f& anchors) { return Moved(anchors, m_last_anchors, 0.2f); }

ImageTransformNewAlign::ImageTransformNewAlign()
    : m_forward(cv::Mat::zeros(2, 3, CV_32F)), m_inverse(cv::Mat::zeros(2, 3, CV_32F)), m_last_landmarks(212) {}

ImageTransformNewAlign::ImageTransformNewAlign(const ImageTransformNewAlign& other)
    : m_forward(other.m_forward),
      m_inverse(other.m_inverse),
      m_mean_face(other.m_mean_face),
      m_last_landmarks(other.m_last_landmarks),
      m_computed(other.m_computed) {}

void ImageTransformNewAlign::setMeanFace(const LandmarkVector& face) { m_mean_face = face; }

bool ImageTransformNewAlign::computeTransform(const LandmarkVector& landmarks) {
    const size_t n = landmarks.size();
    if (n < 2 || n % 2 != 0 || m_mean_face.size() < n) {
        VorpaLog("ImageTransformNewAlign: %zu landmark values against a mean face of %zu; the transform is kept\n", n,
                 m_mean_face.size());
        return false;
    }
    cv::Mat forward;
    const auto src = [&](int i) { return cv::Point2f(landmarks[2 * i], landmarks[2 * i + 1]); };
    const auto dst = [&](int i) { return cv::Point2f(m_mean_face[2 * i], m_mean_face[2 * i + 1]); };
    if (!Similarity(static_cast<int>(n / 2), src, dst, forward)) {
        VorpaLog("ImageTransformNewAlign: the landmarks have no spread; the transform is kept\n");
        return false;
    }
    cv::Mat inverse;
    cv::invertAffineTransform(forward, inverse);
    if (!Finite(inverse)) {
        VorpaLog("ImageTransformNewAlign: the transform cannot be inverted; it is kept\n");
        return false;
    }
    // Fresh matrices: a copy that shares the old ones keeps its transform.
    m_forward = forward;
    m_inverse = inverse;
    m_last_landmarks = landmarks;
    m_computed = true;
    return true;
}

void ImageTransformNewAlign::setMeanFace(const std::vector<float>& face) {
    m_mean_face.resize(face.size());
    for (size_t i = 0; i < face.size(); ++i) m_mean_face[i] = face[i];
}

bool ImageTransformNewAlign::computeTransform(const std::vector<float>& landmarks) {
    const size_t n = landmarks.size() / 2;
    if (2 * n > m_mean_face.size()) {
        VorpaLog("ImageTransformNewAlign: %zu landmark points against a mean face of %zu values; the transform is kept\n",
                 n, m_mean_face.size());
        return false;
    }
    // Float sums throughout, with the reciprocal of n taken once.
    float msx = 0, msy = 0, mdx = 0, mdy = 0;
    for (size_t i = 0; i < n; ++i) {
        msx += landmarks[2 * i];
        msy += landmarks[2 * i + 1];
        mdx += m_mean_face[2 * i];
        mdy += m_mean_face[2 * i + 1];
    }
    const float inv_n = n > 0 ? 1.0f / static_cast<float>(n) : 0.0f;
    msx *= inv_n;
    msy *= inv_n;
    mdx *= inv_n;
    mdy *= inv_n;
    float d_sum = 0, c_sum = 0, s_sum = 0;
    for (size_t i = 0; i < n; ++i) {
        const float sx = landmarks[2 * i] - msx, sy = landmarks[2 * i + 1] - msy;
        const float dx = m_mean_face[2 * i] - mdx, dy = m_mean_face[2 * i + 1] - mdy;
        d_sum += sx * dx + sy * dy;
        c_sum += sx * dy - sy * dx;
        s_sum += sx * sx + sy * sy;
    }
    if (!(s_sum > 0.0f) || !std::isfinite(s_sum)) {
        VorpaLog("ImageTransformNewAlign: the landmarks have no spread; the transform is kept\n");
        return false;
    }
    const float a = d_sum / s_sum, b = c_sum / s_sum;
    cv::Mat forward = (cv::Mat_<float>(2, 3) << a, -b, mdx - a * msx + b * msy, b, a, mdy - b * msx - a * msy);
    cv::Mat inverse;
    if (!Finite(forward) || (a == 0.0f && b == 0.0f)) {
        VorpaLog("ImageTransformNewAlign: the transform cannot be inverted; it is kept\n");
        return false;
    }
    cv::invertAffineTransform(forward, inverse);
    if (!Finite(inverse)) {
        VorpaLog("ImageTransformNewAlign: the transform cannot be inverted; it is kept\n");
        return false;
    }
    // Fresh matrices: a copy that shares the old ones keeps its transform.
    m_forward = forward;
    m_inverse = inverse;
    m_last_landmarks.resize(landmarks.size());
    for (size_t i = 0; i < landmarks.size(); ++i) m_last_landmarks[i] = landmarks[i];
    m_computed = true;
    return true;
}

void ImageTransformNewAlign::warpImage(const cv::Mat& frame, cv::Mat& crop, const cv::Size& size) {
    cv::zv_warpAffine(frame, crop, m_forward, size);
}

void ImageTransformNewAlign::tranformPoints2OriginalImage(const cv::Mat& points, cv::Mat& out) {
    MapPoints(m_inverse, points, out, "ImageTransformNewAlign");
}

void ImageTransformNewAlign::tranformPoints2WarpedImage(const cv::Mat& points, cv::Mat& out) {
    MapPoints(m_forward, points, out, "ImageTransformNewAlign");
}

namespace {

bool AnchorsOf(const LandmarkVector& l, int i1, int i2, int i3, int i4, cv::Vec4f& out) {
    const int points = static_cast<int>(l.size() / 2);
    for (int i : {i1, i2, i3, i4})
        if (i < 0 || i >= points) return false;
    out = cv::Vec4f((l[2 * i1] + l[2 * i2]) / 2, (l[2 * i1 + 1] + l[2 * i2 + 1]) / 2, (l[2 * i3] + l[2 * i4]) / 2,
                    (l[2 * i3 + 1] + l[2 * i4 + 1]) / 2);
    return true;
}

}  // namespace

bool ImageTransformNewAlign::checkNeedTransform(const LandmarkVector& landmarks, int i1, int i2, int i3, int i4,
                                                float threshold) {
    if (!m_computed || landmarks.size() != 212 || m_last_landmarks.size() != 212) return true;
    cv::Vec4f p, q;
    if (!AnchorsOf(landmarks, i1, i2, i3, i4, p) || !AnchorsOf(m_last_landmarks, i1, i2, i3, i4, q)) {
        VorpaLog("ImageTransformNewAlign: anchor points %d, %d, %d, %d are not landmarks\n", i1, i2, i3, i4);
        return true;
    }
    return Moved(p, q, threshold);
}

void ImageTransformNewAlign::getAlignAnchor(const LandmarkVector& landmarks, cv::Vec4f& anchors, int i1, int i2,
                                            int i3, int i4) {
    if (!AnchorsOf(landmarks, i1, i2, i3, i4, anchors))
        VorpaLog("ImageTransformNewAlign: anchor points %d, %d, %d, %d are not landmarks\n", i1, i2, i3, i4);
}

}  // namespace vorpa
