#include "vision/modules/joints/src/TraceGenerator.h"

#include <algorithm>
#include <new>

#include "vision/core/VisionCommon.h"

namespace vorpa {
namespace joints {

namespace {
constexpr int kRightWrist = 4;
constexpr int kLeftWrist = 7;
}  // namespace

struct TraceEstImpl {
    TimedQueue<cv::Point> samples{5};
    int dimensions = 2;
    int order = 3;
    size_t window = 5;
    std::vector<float> coefficients = std::vector<float>(6, 0.f);
    float pastMargin = 10.f;
    float futureMargin = 10.f;
};

struct TraceGenImpl {
    TraceEstimator estimator;
    TimedQueue<cv::Point> trace{20};
};

TraceEstimator::TraceEstimator() : m_impl(new (std::nothrow) TraceEstImpl()) {}
TraceEstimator::~TraceEstimator() = default;

int TraceEstimator::observe(const cv::Point& point, float dt) {
    if (!m_impl) return -3;
    m_impl->samples.push(point, dt, 1);
    m_impl->samples.updateTime(dt);
    return 0;
}

int TraceEstimator::updateTime(float dt) {
    if (!m_impl) return -3;
    m_impl->samples.updateTime(dt);
    return 0;
}

int TraceEstimator::updateParams() {
    if (!m_impl) return -3;
    const auto& s = m_impl->samples.items();
    if (s.size() < m_impl->window) return -1;
    const size_t first = s.size() - m_impl->window;
    cv::Mat P(2, 5, CV_32F), T(3, 5, CV_32F);
    for (int k = 0; k < 5; ++k) {
        const TimedData<cv::Point>& d = s[first + size_t(k)];
        P.at<float>(0, k) = float(d.point.x);
        P.at<float>(1, k) = float(d.point.y);
        T.at<float>(0, k) = 1.f;
        T.at<float>(1, k) = d.time;
        T.at<float>(2, k) = d.time * d.time;
    }
    // Ridge-regularised least squares keeps the fit defined for any times.
    cv::Mat inv;
    cv::invert(T * T.t() + 0.01f * cv::Mat::eye(3, 3, CV_32F), inv, cv::DECOMP_LU);
    const cv::Mat C = P * T.t() * inv;
    m_impl->coefficients.assign(C.begin<float>(), C.end<float>());
    return 0;
}

int TraceEstimator::estimate(const std::vector<float>& times, std::vector<cv::Point>& points,
                             std::vector<int>& valid) const {
    if (!m_impl) return -3;
    const std::vector<float>& c = m_impl->coefficients;
    if (c.size() != size_t(m_impl->dimensions * m_impl->order)) {
        VorpaLog("error: incorrect number of parameters");
        return -1;
    }
    const auto& s = m_impl->samples.items();
    const float oldest = s.empty() ? 0.f : s.front().time, newest = s.empty() ? 0.f : s.back().time;
    for (float t : times) {
        points.emplace_back(int(c[0] + c[1] * t + c[2] * t * t), int(c[3] + c[4] * t + c[5] * t * t));
        valid.push_back(oldest - m_impl->pastMargin <= t && t <= newest + m_impl->futureMargin ? 1 : 0);
    }
    return 0;
}

TraceGenerator::TraceGenerator() : m_impl(new (std::nothrow) TraceGenImpl()) {}
TraceGenerator::~TraceGenerator() = default;

int TraceGenerator::observe(const cv::Point& point, int valid) {
    if (!m_impl) return -3;
    if (point.x < 0 || point.y < 0) valid = 0;
    m_impl->trace.push(point, 1.f, valid);
    m_impl->trace.updateTime(1.f);
    if (!valid) return m_impl->estimator.updateTime(1.f) == 0 ? 0 : -3;
    if (m_impl->estimator.observe(point, 1.f) != 0) return -3;
    if (m_impl->estimator.updateParams() != 0) return 0;
    std::vector<float> times;
    std::vector<size_t> where;
    auto& items = m_impl->trace.items();
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].valid) continue;
        times.push_back(items[i].time);
        where.push_back(i);
    }
    if (times.empty()) return 0;
    std::vector<cv::Point> pts;
    std::vector<int> ok;
    if (m_impl->estimator.estimate(times, pts, ok) != 0) return 0;
    for (size_t k = 0; k < where.size(); ++k)
        if (ok[k]) items[where[k]] = {pts[k], items[where[k]].time, 1};
    return 0;
}

int TraceGenerator::generateTrace(int n, std::vector<cv::Point>& points, std::vector<int>& valid) const {
    if (!m_impl) return -3;
    const auto& items = m_impl->trace.items();
    for (int i = int(items.size()); i < n; ++i) {
        points.emplace_back(-1, -1);
        valid.push_back(0);
    }
    const size_t take = std::min(items.size(), size_t(std::max(n, 0)));
    for (size_t i = items.size() - take; i < items.size(); ++i) {
        points.push_back(items[i].point);
        valid.push_back(items[i].valid);
    }
    return 0;
}

int TraceGenerator::generatePoint(int n, cv::Point& point, int& valid) {
    if (!m_impl) return -3;
    if (observe(point, valid) != 0) return -3;
    std::vector<cv::Point> pts;
    std::vector<int> ok;
    generateTrace(n, pts, ok);
    if (pts.empty()) {
        point = cv::Point(-1, -1);
        valid = 0;
        return 0;
    }
    point = pts.front();
    valid = ok.front();
    return 0;
}

int FestivalPostProcess(ScreenOrient orient, int width, int height, std::vector<vision::ZVJoint>& points) {
    auto down = [&](const vision::ZVJoint& p) {
        switch (orient) {
            case kClockwiseRotate_90: return p.x;
            case kClockwiseRotate_180: return height - p.y;
            case kClockwiseRotate_270: return width - p.x;
            default: return p.y;
        }
    };
    if (points.empty()) return 0;
    int top = down(points[0]);
    for (const vision::ZVJoint& p : points) top = std::min(top, down(p));
    int r = -1, l = -1, s = -1;
    for (const vision::ZVJoint& p : points) {
        if (p.type == kRightWrist) {
            r = down(p);
            s = p.r;
        } else if (p.type == kLeftWrist) {
            l = down(p);
            s = p.r;
        }
    }
    if (r - top > 5 * s && l - top > 5 * s)
        points.erase(std::remove_if(points.begin(), points.end(),
                                    [](const vision::ZVJoint& p) { return p.type == kRightWrist || p.type == kLeftWrist; }),
                     points.end());
    return 0;
}

}  // namespace joints
}  // namespace vorpa
