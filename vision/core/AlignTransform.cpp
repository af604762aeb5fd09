#include "vision/core/AlignTransform.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "vision/core/VisionCommon.h"
#include "vision/imgproc/ZvWarpAffine.h"

namespace vorpa {

namespace {

bool Finite(const cv::Mat& m) { return cv::checkRange(m, true, nullptr, -FLT_MAX, FLT_MAX); }

bool Finite6(const float m[6]) {
    for (int i = 0; i < 6; ++i)
        if (!std::isfinite(m[i])) return false;
    return true;
}

// Makes m a float rows x cols matrix whose buffer nobody else holds: the
// buffer it has when that is already so (no allocation), else a fresh one,
// so that whoever shares the old buffer keeps what it saw.
void OwnFloat(cv::Mat& m, int rows, int cols) {
    const bool own = m.u != nullptr && m.u->refcount == 1 && m.type() == CV_32F && m.rows == rows &&
                     m.cols == cols && m.isContinuous() && m.data == m.u->data;
    if (!own) m = cv::Mat(rows, cols, CV_32F);
}

// m = the six values, in a buffer of m's own.
void Store(cv::Mat& m, const float values[6]) {
    OwnFloat(m, 2, 3);
    std::copy(values, values + 6, m.ptr<float>());
}

// The least-squares similarity from src to dst (n points each, means over
// n) as the six values of its 2 x 3 matrix, or false when the source points
// have no spread.
template <class Src, class Dst>
bool Similarity(int n, Src src, Dst dst, float forward[6]) {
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
    const float m[6] = {static_cast<float>(a), static_cast<float>(-b), static_cast<float>(mdx - a * msx + b * msy),
                        static_cast<float>(b), static_cast<float>(a), static_cast<float>(mdy - b * msx - a * msy)};
    if (!Finite6(m)) return false;
    std::copy(m, m + 6, forward);
    return true;
}

// out = M * [points; 1] for 2 x N points, summed in float as OpenCV's
// product of the same matrices is.  out keeps its buffer when it owns one of
// the right size (and does not share it with the points).
void MapPoints(const cv::Mat& M, const cv::Mat& points, cv::Mat& out, const char* what) {
    if (points.rows != 2 || points.channels() != 1 || M.rows != 2 || M.cols != 3) {
        VorpaLog("%s: points are 2 x N and the transform 2 x 3\n", what);
        return;
    }
    cv::Mat converted;
    const cv::Mat* p = &points;
    if (points.type() != CV_32F || (!out.empty() && out.data == points.data)) {
        points.convertTo(converted, CV_32F);
        p = &converted;
    }
    float m[6];
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            m[3 * r + c] = M.depth() == CV_64F ? static_cast<float>(M.at<double>(r, c)) : M.at<float>(r, c);
    const int n = p->cols;
    OwnFloat(out, 2, n);
    const float* x = p->ptr<float>(0);
    const float* y = p->ptr<float>(1);
    float* ox = out.ptr<float>(0);
    float* oy = out.ptr<float>(1);
    for (int i = 0; i < n; ++i) {
        const float u = x[i], v = y[i];
        ox[i] = (m[0] * u + m[1] * v) + m[2];
        oy[i] = (m[3] * u + m[4] * v) + m[5];
    }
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
    float m[6];
    if (!Similarity(
            static_cast<int>(src.size()), [&](int i) { return src[i]; }, [&](int i) { return dst[i]; }, m)) {
        VorpaLog("GetBestAffine: the source points have no spread; the transform is kept\n");
        return;
    }
    Store(out, m);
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

bool ImageTransform::Solve(const float columns[4][2], float x[4]) {
    // The system is written in place unless a copy of this object shares it.
    if (m_system.u == nullptr || m_system.u->refcount != 1) m_system = m_system.clone();
    for (int r = 0; r < 4; ++r) {
        m_system.at<float>(r, 0) = columns[r][0];
        m_system.at<float>(r, 1) = columns[r][1];
    }
    cv::Mat solution(4, 1, CV_32F, x);
    return cv::solve(m_system, m_canonical, solution, cv::DECOMP_LU);
}

void ImageTransform::computeTransformForRotation(const cv::Vec4f& p) {
    const float rows[4][2] = {{p[0], -p[1]}, {p[1], p[0]}, {p[2], -p[3]}, {p[3], p[2]}};
    float x[4];
    if (!Solve(rows, x)) {
        VorpaLog("ImageTransform: the anchors coincide; the transform is kept\n");
        return;
    }
    const float a = x[0], b = x[1], c = x[2], d = x[3];
    const float g = a * a + b * b;
    const float forward[6] = {a, -b, c, b, a, d};
    const float inverse[6] = {a / g, b / g, -(a * c + b * d) / g, -b / g, a / g, (b * c - a * d) / g};
    if (!(g > 0.0f) || !Finite6(forward) || !Finite6(inverse)) {
        VorpaLog("ImageTransform: the anchors give no similarity; the transform is kept\n");
        return;
    }
    Store(m_forward, forward);
    Store(m_inverse, inverse);
}

void ImageTransform::computeTransformForResize(const cv::Vec4f& p) {
    const float rows[4][2] = {{p[0], 0}, {0, p[1]}, {p[2], 0}, {0, p[3]}};
    float x[4];
    if (!Solve(rows, x)) {
        VorpaLog("ImageTransform: the anchors share an x or a y; the transform is kept\n");
        return;
    }
    const float sx = x[0], sy = x[1], tx = x[2], ty = x[3];
    const float forward[6] = {sx, 0, tx, 0, sy, ty};
    const float inverse[6] = {1 / sx, 0, -tx / sx, 0, 1 / sy, -ty / sy};
    if (sx == 0.0f || sy == 0.0f || !Finite6(forward) || !Finite6(inverse)) {
        VorpaLog("ImageTransform: the anchors give no scale; the transform is kept\n");
        return;
    }
    Store(m_forward, forward);
    Store(m_inverse, inverse);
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
    float forward[6];
    const auto src = [&](int i) { return cv::Point2f(landmarks[2 * i], landmarks[2 * i + 1]); };
    const auto dst = [&](int i) { return cv::Point2f(m_mean_face[2 * i], m_mean_face[2 * i + 1]); };
    if (!Similarity(static_cast<int>(n / 2), src, dst, forward)) {
        VorpaLog("ImageTransformNewAlign: the landmarks have no spread; the transform is kept\n");
        return false;
    }
    if (!Commit(forward)) return false;
    m_last_landmarks = landmarks;
    return true;
}

bool ImageTransformNewAlign::Commit(const float forward[6]) {
    float f[6], inverse[6];
    std::copy(forward, forward + 6, f);
    const cv::Mat F(2, 3, CV_32F, f);
    cv::Mat I(2, 3, CV_32F, inverse);
    cv::invertAffineTransform(F, I);
    if (!Finite6(inverse)) {
        VorpaLog("ImageTransformNewAlign: the transform cannot be inverted; it is kept\n");
        return false;
    }
    // A copy that shares the old matrices keeps its transform: they are
    // only written in place when nobody else holds them.
    Store(m_forward, f);
    Store(m_inverse, inverse);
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
    const float forward[6] = {a, -b, mdx - a * msx + b * msy, b, a, mdy - b * msx - a * msy};
    if (!Finite6(forward) || (a == 0.0f && b == 0.0f)) {
        VorpaLog("ImageTransformNewAlign: the transform cannot be inverted; it is kept\n");
        return false;
    }
    if (!Commit(forward)) return false;
    m_last_landmarks.resize(landmarks.size());
    for (size_t i = 0; i < landmarks.size(); ++i) m_last_landmarks[i] = landmarks[i];
    return true;
}

void ImageTransformNewAlign::setTransform(const cv::Mat& forward, const cv::Mat& inverse) {
    const auto plain = [](const cv::Mat& m) { return m.type() == CV_32F && m.rows == 2 && m.cols == 3; };
    if (plain(forward) && plain(inverse)) {
        float f[6], b[6];
        for (int i = 0; i < 6; ++i) {
            f[i] = forward.at<float>(i / 3, i % 3);
            b[i] = inverse.at<float>(i / 3, i % 3);
        }
        Store(m_forward, f);
        Store(m_inverse, b);
    } else {
        m_forward = forward.clone();
        m_inverse = inverse.clone();
    }
    m_computed = true;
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
