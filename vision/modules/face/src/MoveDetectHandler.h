#pragma once
// Face actions from one alignment per frame: head shaken or nodded (yaw or
// pitch range over a short window), mouth open (with hysteresis), blink
// (debounced), brows raised (a steady rise while the head is still), pout
// and each eye closed.  One handler per alignment instance; it restarts
// whenever the frame orientation changes.

#include <deque>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/modules/face/src/SlidingWindow.h"

namespace vorpa {
namespace face {

class MoveDetectHandler {
public:
    explicit MoveDetectHandler(int window = 10, float blend = 0.001f);

    // points68 in the layout of HeadPoseEstimate::getFaceResult; pose is
    // (pitch, yaw, 0).  flags becomes 8 entries, entry k standing for bit k.
    void MoveDetect(const std::vector<cv::Point2f>& points68, const cv::Vec3d& pose, bool& eye1Closed,
                    bool& eye2Closed, bool& pout, std::vector<bool>& flags, int orientation);
    static bool isSpeedUp(const std::deque<float>& window, int k);
    static bool isSpeedUp(const SlidingWindow<float>& window, int k);
    static float point_dis(const cv::Point2f& p, const cv::Point2f& q);

private:
    void Restart();

    float m_mouth = 0.0f;
    bool m_started = false;
    int m_window;
    float m_blend;
    // Each window holds at most `window` values, the blink history four.
    SlidingWindow<float> m_yaw, m_pitch, m_brow1, m_brow2;
    SlidingWindow<bool> m_blinks{4};
    int m_counter = 0;
    int m_orientation = 0;
    int m_last_mouth = -1;
};

}  // namespace face
}  // namespace vorpa
