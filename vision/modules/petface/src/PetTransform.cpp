#include "vision/modules/petface/src/PetTransform.h"

#include <cmath>

#include <opencv2/imgproc.hpp>

#include "vision/imgproc/ZvWarpAffine.h"

namespace vorpa {
namespace petface {

namespace {

bool Finite(const cv::Mat& m) { return cv::checkRange(m); }

}  // namespace

PetTransform::PetTransform()
    : m_to_crop(cv::Mat::zeros(2, 3, CV_32F)),
      m_to_frame(cv::Mat::zeros(2, 3, CV_32F)),
      m_anchors(cv::Mat::zeros(4, 1, CV_32F)),
      m_system(cv::Mat::zeros(4, 4, CV_32F)) {
    // The shift columns of the box system never change.
    m_system.at<float>(0, 2) = 1;
    m_system.at<float>(1, 3) = 1;
    m_system.at<float>(2, 2) = 1;
    m_system.at<float>(3, 3) = 1;
}

bool PetTransform::updateTransform(const cv::Vec4f& anchors, const cv::Vec4f& region) {
    if (region[0] == region[2] || region[1] == region[3]) return false;
    for (int i = 0; i < 4; ++i) m_anchors.at<float>(i) = anchors[i];
    const float rows[4][2] = {{region[0], 0}, {0, region[1]}, {region[2], 0}, {0, region[3]}};
    for (int r = 0; r < 4; ++r) {
        m_system.at<float>(r, 0) = rows[r][0];
        m_system.at<float>(r, 1) = rows[r][1];
    }
    cv::Mat x;
    if (!cv::solve(m_system, m_anchors, x, cv::DECOMP_LU)) return false;
    const float sx = x.at<float>(0), sy = x.at<float>(1), tx = x.at<float>(2), ty = x.at<float>(3);
    if (sx == 0.0f || sy == 0.0f) return false;
    cv::Mat to_crop = (cv::Mat_<float>(2, 3) << sx, 0, tx, 0, sy, ty);
    cv::Mat to_frame = (cv::Mat_<float>(2, 3) << 1 / sx, 0, -tx / sx, 0, 1 / sy, -ty / sy);
    if (!Finite(to_crop) || !Finite(to_frame)) return false;
    m_to_crop = to_crop;
    m_to_frame = to_frame;
    return true;
}

bool PetTransform::updateTransform(const float* canonical, const std::vector<float>& points, int count) {
    const int n = count / 2;
    if (!canonical || n < 1 || static_cast<int>(points.size()) < 2 * n) return false;
    const float inv = 1.0f / static_cast<float>(n);
    float mcx = 0, mcy = 0, mpx = 0, mpy = 0;
    for (int k = 0; k < n; ++k) {
        mcx += canonical[2 * k];
        mcy += canonical[2 * k + 1];
        mpx += points[2 * k];
        mpy += points[2 * k + 1];
    }
    mcx *= inv;
    mcy *= inv;
    mpx *= inv;
    mpy *= inv;
    float A = 0, B = 0, D = 0;
    for (int k = 0; k < n; ++k) {
        const float cx = canonical[2 * k] - mcx, cy = canonical[2 * k + 1] - mcy;
        const float px = points[2 * k] - mpx, py = points[2 * k + 1] - mpy;
        A = std::fma(cx, px, A);
        A = std::fma(cy, py, A);
        B = std::fma(cy, px, B);
        B = std::fma(-cx, py, B);
        D = std::fma(px, px, D);
        D = std::fma(py, py, D);
    }
    if (!(D > 0.0f)) return false;
    const float a = A / D, b = B / D;
    cv::Mat to_crop =
        (cv::Mat_<float>(2, 3) << a, -b, mcx - a * mpx + b * mpy, b, a, mcy - b * mpx - a * mpy);
    if (!Finite(to_crop) || (a == 0.0f && b == 0.0f)) return false;
    cv::Mat to_frame;
    cv::invertAffineTransform(to_crop, to_frame);
    if (!Finite(to_frame)) return false;
    m_to_crop = to_crop;
    m_to_frame = to_frame;
    return true;
}

void PetTransform::warpImage(const cv::Mat& frame, cv::Mat& crop, const cv::Size& size) const {
    cv::zv_warpAffine(frame, crop, m_to_crop, size);
}

void PetTransform::tranformPoints2OriginalImage(const cv::Mat& points, cv::Mat& out) const {
    cv::Mat p;
    points.convertTo(p, CV_32F);
    cv::Mat h = cv::Mat::ones(3, p.cols, CV_32F);
    p.copyTo(h.rowRange(0, 2));
    out = m_to_frame * h;
}

void PetTransform::setTranformMatrix2WarpedImage(const cv::Mat& m) { m.convertTo(m_to_crop, CV_32F); }

void PetTransform::setTranformMatrix2OriginalImage(const cv::Mat& m) { m.convertTo(m_to_frame, CV_32F); }

}  // namespace petface
}  // namespace vorpa
