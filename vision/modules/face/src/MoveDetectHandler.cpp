#include "vision/modules/face/src/MoveDetectHandler.h"

#include <algorithm>
#include <cmath>

namespace vorpa {
namespace face {

namespace {
size_t WindowRoom(int window) { return window > 1 ? static_cast<size_t>(window) : 1; }
}  // namespace

MoveDetectHandler::MoveDetectHandler(int window, float blend)
    : m_window(window),
      m_blend(blend),
      m_yaw(WindowRoom(window)),
      m_pitch(WindowRoom(window)),
      m_brow1(WindowRoom(window)),
      m_brow2(WindowRoom(window)) {}

void MoveDetectHandler::Restart() {
    m_counter = 0;
    m_started = false;
    m_yaw.clear();
    m_pitch.clear();
    m_brow1.clear();
    m_brow2.clear();
    m_blinks.clear();
}

float MoveDetectHandler::point_dis(const cv::Point2f& p, const cv::Point2f& q) {
    const float dx = p.x - q.x, dy = p.y - q.y;
    return std::sqrt(dx * dx + dy * dy);
}

namespace {

template <class Q>
bool SpeedUp(const Q& q, int k) {
    const int n = static_cast<int>(q.size());
    if (n < k + 2) return false;
    const int spans[3][2] = {{n - k - 2, n - 1}, {n - k - 1, n - 2}, {n - k, n - 2}};
    for (const auto& span : spans) {
        const int a = span[0], e = span[1];
        for (int j = a + 1; j <= e; ++j)
            if (q[j] < q[a]) return false;
        if (q[e] - q[a] > 0.017f) return true;
    }
    return false;
}

float Range(const SlidingWindow<float>& q) {
    if (q.empty()) return 0.0f;
    float lo = q[0], hi = q[0];
    for (size_t i = 1; i < q.size(); ++i) {
        lo = std::min(lo, q[i]);
        hi = std::max(hi, q[i]);
    }
    return hi - lo;
}

}  // namespace

bool MoveDetectHandler::isSpeedUp(const std::deque<float>& q, int k) { return SpeedUp(q, k); }
bool MoveDetectHandler::isSpeedUp(const SlidingWindow<float>& q, int k) { return SpeedUp(q, k); }

void MoveDetectHandler::MoveDetect(const std::vector<cv::Point2f>& p, const cv::Vec3d& pose, bool& eye1Closed,
                                   bool& eye2Closed, bool& pout, std::vector<bool>& flags, int orientation) {
    flags.assign(8, false);
    if (orientation != m_orientation) Restart();
    if (p.size() < 68) {
        m_orientation = orientation;
        return;
    }
    const float pitch = static_cast<float>(pose[0]), yaw = static_cast<float>(pose[1]);
    // Landmarks that coincide give no ratio, and a NaN would stay in the
    // smoothed mouth and the windows for good: a mouth without height counts
    // as closed, and a face without length reports nothing this frame and
    // leaves every window as it was (brows neutral).
    const float length = point_dis(p[8], p[27]);
    if (!(length > 0.0f)) {
        m_orientation = orientation;
        return;
    }
    const float lips = point_dis(p[51], p[57]);
    const float mouth = lips > 0.0f ? point_dis(p[62], p[66]) / lips : 0.0f;
    const float brow1 = point_dis(p[21], p[27]) / length;
    const float brow2 = point_dis(p[22], p[27]) / length;

    if (!m_started) {
        m_mouth = mouth;
        m_started = true;
    } else {
        m_mouth = m_mouth + (mouth - m_mouth) * m_blend;
    }

    m_yaw.push_back(yaw);
    m_pitch.push_back(pitch);
    m_brow1.push_back(brow1);
    m_brow2.push_back(brow2);
    if (m_counter < m_window - 1) {
        ++m_counter;
        m_orientation = orientation;
        return;
    }
    const float yaw_range = Range(m_yaw), pitch_range = Range(m_pitch);
    const bool rise1 = isSpeedUp(m_brow1, 4), rise2 = isSpeedUp(m_brow2, 4);
    m_yaw.pop_front();
    m_pitch.pop_front();
    m_brow1.pop_front();
    m_brow2.pop_front();

    flags[0] = yaw_range >= 18.0f;
    flags[1] = pitch_range >= 18.0f;

    const float m = mouth + (m_mouth - mouth) * m_blend;
    const float threshold = m_last_mouth == 1 ? 0.418f : (m_last_mouth == -1 ? 0.44f : 0.462f);
    flags[2] = m > threshold;
    m_last_mouth = flags[2] ? 1 : 0;

    flags[3] = eye1Closed || eye2Closed;
    flags[6] = eye1Closed;
    flags[7] = eye2Closed;
    flags[4] = (rise1 || rise2) && pitch_range < 3.0f && yaw_range < 5.0f && !flags[0] && !flags[1];
    flags[5] = pout;

    m_blinks.push_back(flags[3]);
    if (m_blinks.size() > 3) {
        const bool h0 = m_blinks[0], h1 = m_blinks[1], h2 = m_blinks[2];
        if (h0 || (h1 && !h2))
            flags[3] = false;
        else
            flags[3] = flags[3] && pitch_range < 5.0f && yaw_range < 5.0f;
        m_blinks.pop_front();
    }
    if (flags[0] || flags[1]) {
        flags[3] = false;
        flags[4] = false;
    }
    m_orientation = orientation;
}

}  // namespace face
}  // namespace vorpa
