#include "vision/modules/faceverify/src/FaceVerifyAlign.h"

#include <opencv2/imgproc.hpp>

namespace vorpa {
namespace faceverify {

FaceVerifyAlign::FaceVerifyAlign(int size, int eye_a, int eye_b, int mouth_a, int mouth_b)
    : m_size(size), m_eye_a(eye_a), m_eye_b(eye_b), m_mouth_a(mouth_a), m_mouth_b(mouth_b) {
    const float s = static_cast<float>(size);
    m_template[0] = cv::Point2f(0.49776786f * s, 0.41071430f * s);
    m_template[1] = cv::Point2f(0.49776786f * s, 0.84375006f * s);
    m_forward = cv::Mat::zeros(2, 3, CV_32F);
    m_inverse = cv::Mat::zeros(2, 3, CV_64F);
    m_system = cv::Mat::zeros(4, 4, CV_32F);
    m_solution = cv::Mat::zeros(4, 1, CV_32F);
    m_rhs = cv::Mat::zeros(4, 1, CV_32F);
    m_gray.create(size, size, CV_8UC1);
    m_bgr.create(size, size, CV_8UC3);
    m_bgra.create(size, size, CV_8UC4);
}

int FaceVerifyAlign::WarpImage(const cv::Mat& image, const AIFaceInfoBase& face, const cv::Size&, cv::Mat& out) {
    const AIPoint* p = face.points_array;
    const cv::Point2f e((p[m_eye_a].x + p[m_eye_b].x) * 0.5f, (p[m_eye_a].y + p[m_eye_b].y) * 0.5f);
    const cv::Point2f m((p[m_mouth_a].x + p[m_mouth_b].x) * 0.5f, (p[m_mouth_a].y + p[m_mouth_b].y) * 0.5f);
    const float rows[4][4] = {
        {e.x, e.y, 1.0f, 0.0f},
        {e.y, -e.x, 0.0f, 1.0f},
        {m.x, m.y, 1.0f, 0.0f},
        {m.y, -m.x, 0.0f, 1.0f},
    };
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m_system.at<float>(r, c) = rows[r][c];
    m_rhs.at<float>(0) = m_template[0].x;
    m_rhs.at<float>(1) = m_template[0].y;
    m_rhs.at<float>(2) = m_template[1].x;
    m_rhs.at<float>(3) = m_template[1].y;
    // Coinciding midpoints leave the system singular; the solution is then
    // zero and so is the inverse below (the crop takes one source pixel).
    if (!cv::solve(m_system, m_rhs, m_solution, cv::DECOMP_LU)) m_solution.setTo(0);

    const float s0 = m_solution.at<float>(0), s1 = m_solution.at<float>(1);
    const float s2 = m_solution.at<float>(2), s3 = m_solution.at<float>(3);
    const float fwd[2][3] = {{s0, s1, s2}, {-s1, s0, s3}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) m_forward.at<float>(r, c) = fwd[r][c];
    cv::Mat fwd64;
    m_forward.convertTo(fwd64, CV_64F);
    const double a = fwd64.at<double>(0, 0), b = fwd64.at<double>(0, 1), tx = fwd64.at<double>(0, 2);
    const double c = fwd64.at<double>(1, 0), d = fwd64.at<double>(1, 1), ty = fwd64.at<double>(1, 2);
    const double det = a * d - b * c;
    if (det == 0.0) {
        m_inverse.setTo(0);
    } else {
        const double k = 1.0 / det;
        m_inverse.at<double>(0, 0) = d * k;
        m_inverse.at<double>(0, 1) = -b * k;
        m_inverse.at<double>(1, 0) = -c * k;
        m_inverse.at<double>(1, 1) = a * k;
        m_inverse.at<double>(0, 2) = (b * ty - d * tx) * k;
        m_inverse.at<double>(1, 2) = (c * tx - a * ty) * k;
    }
    cv::warpAffine(image, out, m_inverse, out.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT,
                   cv::Scalar::all(0));
    return 0;
}

const cv::Mat& FaceVerifyAlign::AlignCrop(const cv::Mat& image, int pixel_format, const AIFaceInfoBase& face) {
    const cv::Size size(m_size, m_size);
    switch (image.channels()) {
        case 3:
            if (pixel_format == kPixelFormat_RGB888) {
                WarpImage(image, face, size, m_bgr);
                cv::cvtColor(m_bgr, m_bgr, cv::COLOR_RGB2BGR);
                return m_bgr;
            }
            if (pixel_format == kPixelFormat_BGR888) {
                WarpImage(image, face, size, m_bgr);
                return m_bgr;
            }
            break;
        case 4:
            if (pixel_format == kPixelFormat_RGBA8888 || pixel_format == kPixelFormat_BGRA8888) {
                WarpImage(image, face, size, m_bgra);
                cv::cvtColor(m_bgra, m_bgr,
                             pixel_format == kPixelFormat_RGBA8888 ? cv::COLOR_RGBA2BGR : cv::COLOR_BGRA2BGR);
                return m_bgr;
            }
            break;
        case 1:
            if (pixel_format == kPixelFormat_GRAY) {
                WarpImage(image, face, size, m_gray);
                cv::cvtColor(m_gray, m_bgr, cv::COLOR_GRAY2BGR);
                return m_bgr;
            }
            break;
        default:
            break;
    }
    return m_empty;
}

}  // namespace faceverify
}  // namespace vorpa
