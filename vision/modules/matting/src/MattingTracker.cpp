#include "vision/modules/matting/src/MattingTracker.h"

#include <algorithm>
#include <cmath>
#include <new>

#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include "vision/core/VisionCommon.h"

namespace vorpa {

MattingTracker::~MattingTracker() { Release(); }

int MattingTracker::Init(int width, int height, bool full_resolution) {
    m_flow = cv::DISOpticalFlow::create(cv::DISOpticalFlow::PRESET_ULTRAFAST);
    m_width = width;
    m_height = height;
    m_full_resolution = full_resolution;
    m_motion_sum = 0.0f;
    const size_t n = static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0));
    try {
        flow_xy_.assign(2 * n, 0);
    } catch (const std::bad_alloc&) {
        VorpaLog("flow_xy_ malloc fail...\n");
        return VORPA_ERR_ALLOC;
    }
    try {
        flow_v_.assign(n, 0.0f);
    } catch (const std::bad_alloc&) {
        VorpaLog("flow_v_ malloc fail...\n");
        return VORPA_ERR_ALLOC;
    }
    return VORPA_OK;
}

int MattingTracker::DoTrackingWithBGRImage(const cv::Mat& previous, const cv::Mat& current) {
    cv::Mat prev_grey, cur_grey;
    cv::cvtColor(previous, prev_grey, cv::COLOR_BGR2GRAY);
    cv::cvtColor(current, cur_grey, cv::COLOR_BGR2GRAY);
    return Tracking(prev_grey, cur_grey);
}

int MattingTracker::Tracking(const cv::Mat& previous, const cv::Mat& current) {
    cv::Mat forward, backward, flow;
    if (m_full_resolution) {
        m_flow->calc(current, previous, forward);
        m_flow->calc(previous, current, backward);
    } else {
        // The flow runs with a short side of 96 and is scaled back up.
        cv::Size reduced;
        if (current.cols >= current.rows)
            reduced = cv::Size(static_cast<int>(current.cols * 96.0f / current.rows), 96);
        else
            reduced = cv::Size(96, static_cast<int>(current.rows * 96.0f / current.cols));
        cv::Mat prev_small, cur_small;
        cv::resize(previous, prev_small, reduced, 0, 0, cv::INTER_LINEAR);
        cv::resize(current, cur_small, reduced, 0, 0, cv::INTER_LINEAR);
        m_flow->calc(cur_small, prev_small, forward);
        m_flow->calc(prev_small, cur_small, backward);
        cv::Mat small = (forward - backward) * 0.5;
        cv::resize(small, flow, current.size(), 0, 0, cv::INTER_LINEAR);
        flow *= static_cast<double>(current.cols) / reduced.width;
    }
    // At full resolution the average of the two directions is taken per
    // pixel below, without temporaries.
    const bool averaged = !m_full_resolution;

    const cv::Mat& first = averaged ? flow : forward;
    const int rows = std::min(first.rows, m_height);
    const int cols = std::min(first.cols, m_width);
    // Eight partial sums keep the loop free of one long chain of additions;
    // the sum only meets a threshold of a hundredth of the pixels' count.
    float partial[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    const float max_row = static_cast<float>(m_height - 1), max_col = static_cast<float>(m_width - 1);
    for (int i = 0; i < rows; ++i) {
        const float* f = first.ptr<float>(i);
        const float* g = averaged ? nullptr : backward.ptr<float>(i);
        float* v = flow_v_.data() + static_cast<size_t>(i) * m_width;
        int* xy = flow_xy_.data() + 2 * static_cast<size_t>(i) * m_width;
        for (int k = 0; k < cols; ++k) {
            const float fx = g ? (f[2 * k] - g[2 * k]) * 0.5f : f[2 * k];
            const float fy = g ? (f[2 * k + 1] - g[2 * k + 1]) * 0.5f : f[2 * k + 1];
            // Sub-pixel jitter of a tenth of a pixel does not count as motion.
            const float ax = std::fabs(fx) > 0.1f ? std::fabs(fx) : 0.0f;
            const float ay = std::fabs(fy) > 0.1f ? std::fabs(fy) : 0.0f;
            partial[k & 7] += ax + ay;
            v[k] = ax * ax + ay * ay;
            // Truncated, then clamped (a negative source truncates toward 0
            // and clamps to 0 the same way).
            const float sr = std::min(std::max(i + 0.5f + fy, 0.0f), max_row);
            const float sc = std::min(std::max(k + 0.5f + fx, 0.0f), max_col);
            xy[2 * k] = static_cast<int>(sr);
            xy[2 * k + 1] = static_cast<int>(sc);
        }
    }
    m_motion_sum = 0.0f;
    for (float p : partial) m_motion_sum += p;
    cv::Mat v(m_height, m_width, CV_32F, flow_v_.data());
    cv::GaussianBlur(v, v, cv::Size(11, 11), 5.0, 5.0, cv::BORDER_REFLECT_101);
    return VORPA_OK;
}

void MattingTracker::Release() {
    std::vector<float>().swap(flow_v_);
    std::vector<int>().swap(flow_xy_);
}

}  // namespace vorpa
