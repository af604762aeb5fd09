#include "vision/modules/face/src/MaskSmoothers.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "vision/core/VisionCommon.h"

namespace vorpa {

float MaskFlowWeight(float fx, float fy) {
    const float m = fx * fx + fy * fy;
    return std::min(1.0f - 0.8f / (m * m + 1.0f), 0.5f);
}

namespace {

// Mean squared displacement of points [first, first + count) between two
// 2 x N float point sets; a large value for sets that cannot be compared.
float MeanMotion(const cv::Mat& prev, const cv::Mat& cur, int first, int count) {
    if (prev.type() != CV_32F || cur.type() != CV_32F || prev.rows != 2 || cur.rows != 2 ||
        prev.cols < first + count || cur.cols < first + count)
        return 1e30f;
    float sum = 0.0f;
    for (int i = first; i < first + count; ++i) {
        const float dx = cur.at<float>(0, i) - prev.at<float>(0, i);
        const float dy = cur.at<float>(1, i) - prev.at<float>(1, i);
        sum += dx * dx + dy * dy;
    }
    return sum / count;
}

int Clamp(int v, int hi) { return std::min(std::max(v, 0), hi); }

cv::Rect MouthWindow(int n) {
    if (n == 224) return cv::Rect(64, 96, 96, 96);
    if (n == 256) return cv::Rect(64, 96, 128, 128);
    return cv::Rect();
}

}  // namespace

MouthMaskSmoother::MouthMaskSmoother() : m_dis(cv::DISOpticalFlow::create(cv::DISOpticalFlow::PRESET_ULTRAFAST)) {}

void MouthMaskSmoother::Store(const cv::Mat& mouth, const cv::Mat& teeth, const cv::Mat& points) {
    mouth.copyTo(m_mouth);
    teeth.copyTo(m_teeth);
    points.copyTo(m_points);
    m_current_grey.copyTo(m_grey);
}

void MouthMaskSmoother::Smooth_by_flow(cv::Mat& mouth, cv::Mat& teeth, cv::Mat& points, cv::Mat& image) {
    const cv::Rect window = MouthWindow(image.rows);
    // A crop of another size has no mouth window; masks that cannot hold it
    // are not ours to touch.
    if (window.empty() || image.type() != CV_8UC3 || image.cols < window.br().x || mouth.type() != CV_8UC1 ||
        teeth.type() != CV_8UC1 || mouth.size() != teeth.size() || mouth.rows < window.br().y ||
        mouth.cols < window.br().x)
        return;
    cv::cvtColor(image(window), m_current_grey, cv::COLOR_BGR2GRAY);
    if (!m_started) {
        Store(mouth, teeth, points);
        m_started = true;
        return;
    }
    if (MeanMotion(m_points, points, 106, 64) <= 3.0f) {
        if (m_grey.size() != m_current_grey.size() || m_grey.type() != CV_8UC1 ||
            m_mouth.size() != mouth.size())
            return;
        m_dis->calc(m_current_grey, m_grey, m_flow);
        for (int r = 0; r < window.height; ++r) {
            const cv::Vec2f* flow = m_flow.ptr<cv::Vec2f>(r);
            unsigned char* mo = mouth.ptr<unsigned char>(96 + r) + 64;
            unsigned char* te = teeth.ptr<unsigned char>(96 + r) + 64;
            for (int c = 0; c < window.width; ++c) {
                const float fx = flow[c][0], fy = flow[c][1];
                const int sc = Clamp(static_cast<int>(c + fx + 0.5f), window.width - 1);
                const int sr = Clamp(static_cast<int>(r + fy + 0.5f), window.height - 1);
                const float w = MaskFlowWeight(fx, fy);
                mo[c] = static_cast<unsigned char>(w * mo[c] + (1 - w) * m_mouth.at<unsigned char>(96 + sr, 64 + sc));
                te[c] = static_cast<unsigned char>(w * te[c] + (1 - w) * m_teeth.at<unsigned char>(96 + sr, 64 + sc));
            }
        }
    }
    Store(mouth, teeth, points);
}

FaceMaskSmoother::FaceMaskSmoother() : m_dis(cv::DISOpticalFlow::create(cv::DISOpticalFlow::PRESET_ULTRAFAST)) {}

void FaceMaskSmoother::Store(const cv::Mat& face, const cv::Mat& points) {
    face.copyTo(m_face);
    points.copyTo(m_points);
    m_current_reduced.copyTo(m_reduced);
}

void FaceMaskSmoother::Smooth(cv::Mat& face, cv::Mat& points, const cv::Mat& image, int skip) {
    if (skip != 0) return;
    if (image.cols != 256 && image.rows != 256) return;
    if (image.type() != CV_8UC3 || face.type() != CV_8UC1 || face.empty()) return;
    cv::cvtColor(image, m_grey, cv::COLOR_BGR2GRAY);
    cv::resize(m_grey, m_current_reduced, cv::Size(128, 128), 0, 0, cv::INTER_NEAREST);
    if (!m_started) {
        Store(face, points);
        m_started = true;
        return;
    }
    if (MeanMotion(m_points, points, 0, 106) > 3.0f || m_face.size() != face.size()) {
        Store(face, points);
        return;
    }
    m_dis->calc(m_current_reduced, m_reduced, m_flow);
    cv::resize(m_flow, m_flow_full, image.size(), 0, 0, cv::INTER_NEAREST);
    const int rows = std::min(face.rows, image.rows), cols = std::min(face.cols, image.cols);
    for (int r = 0; r < rows; ++r) {
        const cv::Vec2f* flow = m_flow_full.ptr<cv::Vec2f>(r);
        unsigned char* out = face.ptr<unsigned char>(r);
        for (int c = 0; c < cols; ++c) {
            const float fx = flow[c][0], fy = flow[c][1];
            const int sc = Clamp(static_cast<int>(c + fx + 0.5f), std::min(image.cols, m_face.cols) - 1);
            const int sr = Clamp(static_cast<int>(r + fy + 0.5f), std::min(image.rows, m_face.rows) - 1);
            const float o = m_face.at<unsigned char>(sr, sc);
            out[c] = static_cast<unsigned char>(o + (out[c] - o) * MaskFlowWeight(fx, fy));
        }
    }
    Store(face, points);
}

}  // namespace vorpa
