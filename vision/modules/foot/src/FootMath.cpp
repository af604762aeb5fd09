#include "vision/modules/foot/src/FootMath.h"

#include <cmath>

namespace vorpa {
namespace module {
namespace foot {

Quaternion Quaternion::operator-(const Quaternion& o) const {
    // o x this
    return {o.w * w - o.x * x - o.y * y - o.z * z, o.w * x + o.x * w + o.y * z - o.z * y,
            o.w * y - o.x * z + o.y * w + o.z * x, o.w * z + o.x * y - o.y * x + o.z * w};
}

void splitTransAndRot(const cv::Mat& trans, cv::Mat& rotation, cv::Mat& translation) {
    if (rotation.rows != 4 || rotation.cols != 4 || rotation.type() != CV_32F) rotation = cv::Mat::zeros(4, 4, CV_32F);
    if (translation.rows != 4 || translation.cols != 4 || translation.type() != CV_32F) {
        translation = cv::Mat::zeros(4, 4, CV_32F);
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) rotation.at<float>(i, j) = trans.at<float>(i, j);
        translation.at<float>(i, 3) = trans.at<float>(i, 3);
    }
    translation.at<float>(3, 3) = 1.0f;
}

void mergeTransAndRot(cv::Mat& out, const cv::Mat& rotation, const cv::Mat& translation) {
    if (out.rows != 4 || out.cols != 4 || out.type() != CV_32F) out = cv::Mat::zeros(4, 4, CV_32F);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) out.at<float>(i, j) = rotation.at<float>(i, j);
        out.at<float>(i, 3) = translation.at<float>(i, 3);
    }
    out.at<float>(3, 3) = 1.0f;
}

Quaternion matToQuat(const cv::Mat& m) {
    auto r = [&](int i, int j) { return double(m.at<float>(i, j)); };
    const double trace = r(0, 0) + r(1, 1) + r(2, 2);
    double w, x, y, z;
    if (trace > 0) {
        const double s = 0.5 / std::sqrt(trace + 1.0);
        w = 0.25 / s;
        x = (r(2, 1) - r(1, 2)) * s;
        y = (r(0, 2) - r(2, 0)) * s;
        z = (r(1, 0) - r(0, 1)) * s;
    } else if (r(0, 0) > r(1, 1) && r(0, 0) > r(2, 2)) {
        const double s = std::sqrt(1.0 + r(0, 0) - r(1, 1) - r(2, 2));
        w = (r(2, 1) - r(1, 2)) / (2 * s);
        x = s / 2;
        y = (r(0, 1) + r(1, 0)) / (2 * s);
        z = (r(0, 2) + r(2, 0)) / (2 * s);
    } else if (r(1, 1) > r(2, 2)) {
        const double s = std::sqrt(1.0 - r(0, 0) + r(1, 1) - r(2, 2));
        w = (r(0, 2) - r(2, 0)) / (2 * s);
        x = (r(0, 1) + r(1, 0)) / (2 * s);
        y = s / 2;
        z = (r(1, 2) + r(2, 1)) / (2 * s);
    } else {
        const double s = std::sqrt(1.0 - r(0, 0) - r(1, 1) + r(2, 2));
        w = (r(1, 0) - r(0, 1)) / (2 * s);
        x = (r(0, 2) + r(2, 0)) / (2 * s);
        y = (r(1, 2) + r(2, 1)) / (2 * s);
        z = s / 2;
    }
    return {float(w), float(x), float(y), float(z)};
}

cv::Mat quatToMat(const Quaternion& q) {
    cv::Mat m = cv::Mat::eye(4, 4, CV_32F);
    const double n = double(q.w) * q.w + double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z;
    if (n <= 0) return m;
    const double s = 2.0 / n;
    const double w = q.w, x = q.x, y = q.y, z = q.z;
    m.at<float>(0, 0) = float(1 - s * (y * y + z * z));
    m.at<float>(0, 1) = float(s * (x * y - w * z));
    m.at<float>(0, 2) = float(s * (x * z + w * y));
    m.at<float>(1, 0) = float(s * (x * y + w * z));
    m.at<float>(1, 1) = float(1 - s * (x * x + z * z));
    m.at<float>(1, 2) = float(s * (y * z - w * x));
    m.at<float>(2, 0) = float(s * (x * z - w * y));
    m.at<float>(2, 1) = float(s * (y * z + w * x));
    m.at<float>(2, 2) = float(1 - s * (x * x + y * y));
    return m;
}

Quaternion Slerp(const Quaternion& a, Quaternion b, float t) {
    float d = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
    if (d < 0) {
        b = {-b.w, -b.x, -b.y, -b.z};
        d = -d;
    }
    float w1 = 1.0f - t, w2 = t;
    if (d <= 0.9995f) {
        const float theta = std::atan2(std::sqrt(1.0f - d * d), d);
        const float st = std::sin(theta);
        w1 = std::sin((1.0f - t) * theta) / st;
        w2 = std::sin(t * theta) / st;
    }
    return {w1 * a.w + w2 * b.w, w1 * a.x + w2 * b.x, w1 * a.y + w2 * b.y, w1 * a.z + w2 * b.z};
}

cv::Mat calPseudoInverse(int n, int, int degree, cv::Mat lambda, cv::Mat) {
    if (lambda.empty()) lambda = cv::Mat::eye(degree + 1, degree + 1, CV_32F) * 0.01;
    cv::Mat x(n, degree + 1, CV_32F);
    for (int t = 0; t < n; ++t) {
        for (int j = 0; j <= degree; ++j) x.at<float>(t, j) = float(std::pow(double(t), j));
    }
    cv::Mat a = x.t() * x + lambda;
    return a.inv(cv::DECOMP_SVD) * x.t();
}

cv::Mat calT(int rows, int start, int end, int degree) {
    cv::Mat t(rows, degree + 1, CV_32F);
    const double v = double(end - start - 1);
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j <= degree; ++j) t.at<float>(i, j) = float(std::pow(v, j));
    }
    return t;
}

}  // namespace foot
}  // namespace module
}  // namespace vorpa
