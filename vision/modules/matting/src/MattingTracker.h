#pragma once
// Dense motion between two small grey frames: how much the scene moved (the
// motion sum), where each pixel of the current frame was in the previous one
// (`flow_xy_`, row then column) and how fast each area moves (`flow_v_`, the
// blurred squared motion).  One thread at a time.

#include <opencv2/core.hpp>
#include <vector>

namespace cv {
class DenseOpticalFlow;
}

namespace vorpa {

class MattingTracker {
public:
    MattingTracker() = default;
    ~MattingTracker();
    MattingTracker(const MattingTracker&) = delete;
    MattingTracker& operator=(const MattingTracker&) = delete;

    // 0, or -103 when a buffer cannot be allocated.
    int Init(int width, int height, bool full_resolution);
    // Both frames 3-channel BGR at the tracking size.  0.
    int DoTrackingWithBGRImage(const cv::Mat& previous, const cv::Mat& current);
    // Both frames grey at the tracking size.  0.
    int Tracking(const cv::Mat& previous, const cv::Mat& current);
    float GetDiffSum() const { return m_motion_sum; }
    void Release();

    const float* flowV() const { return flow_v_.data(); }
    const int* flowXY() const { return flow_xy_.data(); }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    cv::Ptr<cv::DenseOpticalFlow> m_flow;
    int m_width = 0;
    int m_height = 0;
    float m_motion_sum = 0.0f;
    bool m_full_resolution = false;
    std::vector<float> flow_v_;
    std::vector<int> flow_xy_;
};

}  // namespace vorpa
