#include "vision/modules/facepartbeauty/src/FaceFeatureAlign.h"

#include <opencv2/imgproc.hpp>

namespace vorpa {
namespace facepartbeauty {

FaceFeatureAlign::FaceFeatureAlign()
    : m_targets{{55.75f, 46.0f}, {55.75f, 94.5f}},
      m_inverse(cv::Mat::zeros(2, 3, CV_64F)),
      m_forward(cv::Mat::zeros(2, 3, CV_32F)),
      m_system(cv::Mat::zeros(4, 4, CV_32F)),
      m_solution(cv::Mat::zeros(4, 1, CV_32F)),
      m_rhs(cv::Mat::zeros(4, 1, CV_32F)) {}

void FaceFeatureAlign::WarpImage(const AIPoint* p) {
    const cv::Point2f m1((p[m_indices[0]].x + p[m_indices[1]].x) / 2, (p[m_indices[0]].y + p[m_indices[1]].y) / 2);
    const cv::Point2f m2((p[m_indices[2]].x + p[m_indices[3]].x) / 2, (p[m_indices[2]].y + p[m_indices[3]].y) / 2);
    // Unknowns (p, q, tx, ty) of x' = p x + q y + tx, y' = -q x + p y + ty.
    const float rows[4][4] = {
        {m1.x, m1.y, 1, 0}, {m1.y, -m1.x, 0, 1}, {m2.x, m2.y, 1, 0}, {m2.y, -m2.x, 0, 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m_system.at<float>(r, c) = rows[r][c];
    m_rhs.at<float>(0) = m_targets[0].x;
    m_rhs.at<float>(1) = m_targets[0].y;
    m_rhs.at<float>(2) = m_targets[1].x;
    m_rhs.at<float>(3) = m_targets[1].y;
    if (!cv::solve(m_system, m_rhs, m_solution, cv::DECOMP_LU)) m_solution.setTo(0);
    const float sp = m_solution.at<float>(0), sq = m_solution.at<float>(1);
    const float tx = m_solution.at<float>(2), ty = m_solution.at<float>(3);
    m_forward = (cv::Mat_<float>(2, 3) << sp, sq, tx, -sq, sp, ty);
    const double a = sp, b = sq, c = tx, d = -sq, e = sp, f = ty;
    const double det = a * e - b * d;
    if (det == 0.0) {
        m_inverse = cv::Mat::zeros(2, 3, CV_64F);
        return;
    }
    const double ia = e / det, ib = -b / det, id = -d / det, ie = a / det;
    m_inverse = (cv::Mat_<double>(2, 3) << ia, ib, -(ia * c + ib * f), id, ie, -(id * c + ie * f));
}

bool FaceFeatureAlign::AlignCrop(const cv::Mat& image, int format, const AIPoint* landmarks, cv::Mat& bgr) {
    WarpImage(landmarks);
    const cv::Size size(m_crop_size, m_crop_size);
    const int flags = cv::INTER_LINEAR | cv::WARP_INVERSE_MAP;
    if (image.channels() == 3 && (format == 2 || format == 3)) {
        cv::warpAffine(image, m_bgr, m_inverse, size, flags, cv::BORDER_CONSTANT, cv::Scalar::all(0));
        if (format == 3) cv::cvtColor(m_bgr, m_bgr, cv::COLOR_RGB2BGR);
    } else if (image.channels() == 4 && (format == 0 || format == 1)) {
        cv::warpAffine(image, m_rgba, m_inverse, size, flags, cv::BORDER_CONSTANT, cv::Scalar::all(0));
        cv::cvtColor(m_rgba, m_bgr, format == 0 ? cv::COLOR_RGBA2BGR : cv::COLOR_BGRA2BGR);
    } else {
        return false;
    }
    bgr = m_bgr;
    return true;
}

}  // namespace facepartbeauty
}  // namespace vorpa
