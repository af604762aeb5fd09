#include "vision/core/LandmarkFilters.h"

#include <algorithm>
#include <cmath>

#include "vision/core/VisionCommon.h"

namespace vorpa {

namespace {

// exp(-sqrt(|avg| / r)), with r's size (a negative radius gives no NaN).
float SqrtWeight(float avg, float r) { return std::exp(-std::sqrt(std::fabs(avg) / std::fabs(r))); }
float CubeWeight(float avg, float r) {
    const float k = std::fabs(avg) / std::fabs(r);
    return std::exp(-(k * k * k));
}

}  // namespace

int AvgFilterTracking::init(const std::vector<cv::Point2f>& points, int first, int end, int rows, int cols, int radius,
                            int n) {
    m_rows = rows;
    m_cols = cols;
    m_n = n;
    m_r = static_cast<float>(radius * (1.0 / 720.0) * std::min(rows, cols));
    m_radius = static_cast<float>(radius);
    if (&points == &m_current || &points == &m_previous) {
        // Started from its own points: take them out before overwriting.
        std::vector<cv::Point2f> own(points);
        return init(own, first, end, rows, cols, radius, n);
    }
    const int size = static_cast<int>(points.size());
    first = std::max(0, std::min(first, size));
    end = std::max(first, std::min(end, size));
    m_current.assign(points.begin() + first, points.begin() + end);
    m_previous = m_current;
    m_avg_x.assign(m_current.size(), 0.0f);
    m_avg_y.assign(m_current.size(), 0.0f);
    m_first = true;
    return 0;
}

int AvgFilterTracking::init(const LandmarkVector& points, int first, int end, int rows, int cols, int radius, int n) {
    // Converted in the filter's own work list; init copies out of it.
    m_result.resize(points.size() / 2);
    for (size_t i = 0; i < m_result.size(); ++i) m_result[i] = cv::Point2f(points[2 * i], points[2 * i + 1]);
    return init(m_result, first, end, rows, cols, radius, n);
}

void AvgFilterTracking::Restart(const std::vector<cv::Point2f>& in) {
    // Another point count than the stored one: the stored points say nothing
    // about these, so start over from them.
    if (in.size() == m_current.size()) return;
    VorpaLog("AvgFilterTracking: %zu points against %zu; the filter starts over\n", in.size(), m_current.size());
    m_current = in;
    m_previous = in;
    m_n = static_cast<int>(in.size());
    m_first = true;
}

void AvgFilterTracking::GetCurrentPostition(const std::vector<cv::Point2f>& in, std::vector<cv::Point2f>& out) {
    Restart(in);
    const size_t n = in.size();
    std::vector<cv::Point2f>& result = m_result;
    result.assign(in.begin(), in.end());
    if (std::fabs(m_r) >= 0.00001f) {
        m_avg_x.resize(n, 0.0f);
        m_avg_y.resize(n, 0.0f);
        for (size_t i = 0; i < n; ++i) {
            const float dx = in[i].x - m_current[i].x, dy = in[i].y - m_current[i].y;
            if (m_first) {
                m_avg_x[i] = dx;
                m_avg_y[i] = dy;
            } else {
                m_avg_x[i] = dx + (m_avg_x[i] - dx) * m_alpha;
                m_avg_y[i] = dy + (m_avg_y[i] - dy) * m_alpha;
            }
            const float wx = SqrtWeight(m_avg_x[i], m_r), wy = SqrtWeight(m_avg_y[i], m_r);
            result[i].x = in[i].x + (m_current[i].x - in[i].x) * wx;
            result[i].y = in[i].y + (m_current[i].y - in[i].y) * wy;
        }
        m_first = false;
    }
    m_previous = m_current;
    m_current = result;
    out = result;
}

void AvgFilterTracking::GetCurrentPostitionNew(const std::vector<cv::Point2f>& in, LandmarkVector& out) {
    Restart(in);
    const size_t n = in.size();
    std::vector<cv::Point2f>& result = m_result;
    result.assign(in.begin(), in.end());
    if (std::fabs(m_r) >= 0.00001f) {
        for (size_t i = 0; i < n; ++i) {
            const float dx = in[i].x - m_current[i].x, dy = in[i].y - m_current[i].y;
            result[i].x = in[i].x + (m_current[i].x - in[i].x) * CubeWeight(dx, m_r);
            result[i].y = in[i].y + (m_current[i].y - in[i].y) * CubeWeight(dy, m_r);
        }
        m_first = false;
    }
    m_previous = m_current;
    m_current = result;
    out.resize(2 * n);
    for (size_t i = 0; i < n; ++i) {
        out[2 * i] = result[i].x;
        out[2 * i + 1] = result[i].y;
    }
}

bool AvgFilterTracking::Group(const std::vector<cv::Point2f>& out, int& first, int& end) const {
    const int limit =
        static_cast<int>(std::min({m_current.size(), m_previous.size(), out.size()}));
    first = std::max(0, first);
    end = std::min(end, limit);
    return first < end;
}

void AvgFilterTracking::motionless_smooth(const std::vector<cv::Point2f>&, std::vector<cv::Point2f>& out, int first,
                                          int end, int) {
    if (!Group(out, first, end)) return;
    float mx = 0, my = 0;
    for (int i = first; i < end; ++i) {
        mx += std::fabs(m_current[i].x - m_previous[i].x);
        my += std::fabs(m_current[i].y - m_previous[i].y);
    }
    mx /= static_cast<float>(end - first);
    my /= static_cast<float>(end - first);
    const float t = static_cast<float>(std::min(m_rows, m_cols)) / 360.0f;
    if (!(mx < t && my < t)) return;
    for (int i = first; i < end; ++i) {
        out[i].x = m_previous[i].x + (m_current[i].x - m_previous[i].x) * (mx / t);
        out[i].y = m_previous[i].y + (m_current[i].y - m_previous[i].y) * (my / t);
    }
}

void AvgFilterTracking::motionless_smooth_v2(const std::vector<cv::Point2f>&, std::vector<cv::Point2f>& out, int first,
                                             int end, int) {
    if (Group(out, first, end)) {
        float mx = 0, my = 0;
        for (int i = first; i < end; ++i) {
            mx += m_previous[i].x - m_current[i].x;
            my += m_previous[i].y - m_current[i].y;
        }
        mx = std::fabs(mx / static_cast<float>(end - first));
        my = std::fabs(my / static_cast<float>(end - first));
        const float t = static_cast<float>(std::min(m_rows, m_cols)) / 360.0f;
        if (mx < t && my < t) {
            for (int i = first; i < end; ++i) {
                out[i].x = m_previous[i].x + (m_current[i].x - m_previous[i].x) * (mx / t);
                out[i].y = m_previous[i].y + (m_current[i].y - m_previous[i].y) * (my / t);
            }
        }
        for (int i = first; i < end; ++i) {
            if (mx < 1.0f && std::fabs(out[i].x - m_previous[i].x) <= 0.75f) out[i].x = m_previous[i].x;
            if (my < 1.0f && std::fabs(out[i].y - m_previous[i].y) <= 0.75f) out[i].y = m_previous[i].y;
        }
    }
    m_current = out;
}

int AvgFilterTracking::init_seq(std::vector<float>& seq, int, int, int scale, int n) {
    m_n = n;
    m_r = static_cast<float>(scale);
    m_prev_seq = seq;
    m_avg_seq.assign(seq.size(), 0.0f);
    m_first = true;
    return 0;
}

void AvgFilterTracking::GetCurrentSeq(const std::vector<float>& in, std::vector<float>& out) {
    if (in.size() != m_prev_seq.size()) {
        VorpaLog("AvgFilterTracking: %zu values against %zu; the sequence starts over\n", in.size(),
                 m_prev_seq.size());
        m_prev_seq = in;
        m_first = true;
    }
    std::vector<float>& result = m_result_seq;
    result.assign(in.begin(), in.end());
    if (std::fabs(m_r) >= 0.00001f) {
        m_avg_seq.resize(in.size(), 0.0f);
        for (size_t i = 0; i < in.size(); ++i) {
            const float d = in[i] - m_prev_seq[i];
            m_avg_seq[i] = m_first ? d : d + (m_avg_seq[i] - d) * m_alpha;
            result[i] = in[i] + (m_prev_seq[i] - in[i]) * SqrtWeight(m_avg_seq[i], m_r);
        }
        m_first = false;
    }
    m_prev_seq = result;
    out = result;
}

int AffineFilterTracking::init(const std::vector<cv::Point2f>&, int, int, int radius, int n) {
    m_n = n;
    m_radius = static_cast<float>(radius);
    m_reference.clear();
    m_first = true;
    return 0;
}

void AffineFilterTracking::affine_smooth(const std::vector<cv::Point2f>& in, std::vector<cv::Point2f>& out) {
    if (m_first) {
        m_first = false;
        out.insert(out.end(), in.begin(), in.end());
        m_reference = in;
        return;
    }
    const size_t n = static_cast<size_t>(std::max(m_n, 0));
    if (m_reference.size() != n || in.size() != n) {
        VorpaLog("AffineFilterTracking: %zu points and a reference of %zu against %zu; nothing smoothed\n", in.size(),
                 m_reference.size(), n);
        return;
    }
    LandmarkVector& reference = m_reference_values;
    LandmarkVector& points = m_point_values;
    reference.clear();
    points.clear();
    for (size_t i = 0; i < n; ++i) {
        reference.push_back(m_reference[i].x);
        reference.push_back(m_reference[i].y);
        points.push_back(in[i].x);
        points.push_back(in[i].y);
    }
    m_aligner.setMeanFace(reference);
    if (!m_aligner.computeTransform(points)) {
        // No similarity to remove (a set without spread): nothing to smooth.
        out.insert(out.end(), in.begin(), in.end());
        return;
    }
    const cv::Mat f = m_aligner.forward(), b = m_aligner.inverse();
    const float f00 = f.at<float>(0, 0), f01 = f.at<float>(0, 1), f02 = f.at<float>(0, 2);
    const float f10 = f.at<float>(1, 0), f11 = f.at<float>(1, 1), f12 = f.at<float>(1, 2);
    const float b00 = b.at<float>(0, 0), b01 = b.at<float>(0, 1), b02 = b.at<float>(0, 2);
    const float b10 = b.at<float>(1, 0), b11 = b.at<float>(1, 1), b12 = b.at<float>(1, 2);
    for (size_t i = 0; i < n; ++i) {
        const float wx = f00 * in[i].x + f01 * in[i].y + f02, wy = f10 * in[i].x + f11 * in[i].y + f12;
        const cv::Point2f& ref = m_reference[i];
        float sx = wx, sy = wy;
        // Without a radius every motion passes (and 0 / 0 never happens).
        if (m_radius > 0.0f) {
            const float kx = std::pow(std::fabs(wx - ref.x) / m_radius, 3.0f);
            const float ky = std::pow(std::fabs(wy - ref.y) / m_radius, 3.0f);
            sx = wx + (ref.x - wx) * std::exp(-kx);
            sy = wy + (ref.y - wy) * std::exp(-ky);
        }
        cv::Point2f o(b00 * sx + b01 * sy + b02, b10 * sx + b11 * sy + b12);
        if (std::fabs(o.x - ref.x) <= 0.5f) o.x = ref.x;
        if (std::fabs(o.y - ref.y) <= 0.5f) o.y = ref.y;
        out.push_back(o);
    }
}

}  // namespace vorpa
