#pragma once
// Six upper-body key points of one person (both wrists, nose, neck, both
// shoulders) from a small 8-bit heat-map network, smoothed over time, with
// the person's scale, optionally reported a few frames late with gaps
// filled.  Festival handles also smooth the wrist heat maps along optical
// flow and drop low hands.  One thread per handle.

#include <map>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/api/JointsApi.h"
#include "vision/core/VisionTypes.h"
#include "vision/modules/joints/src/TraceGenerator.h"

namespace brevalto {
class Thrustor;
}
namespace cv {
class DISOpticalFlow;
}

namespace vorpa {
namespace joints {

enum PersonKeyPointType {
    kNose = 0, kNeck = 1, kRightShoulder = 2, kRightElbow = 3, kRightWrist = 4, kLeftShoulder = 5, kLeftElbow = 6,
    kLeftWrist = 7, kRightHip = 8, kRightKnee = 9, kRightAnkle = 10, kLeftHip = 11, kLeftKnee = 12, kLeftAnkle = 13,
    kRightEye = 14, kLeftEye = 15, kRightEar = 16, kLeftEar = 17, kRightHand = 18, kLeftHand = 19,
};

using ZVJoint = vision::ZVJoint;

class ZVJoints {
public:
    ZVJoints(int trackingMode, int festivalMode);
    ~ZVJoints();
    ZVJoints(const ZVJoints&) = delete;
    ZVJoints& operator=(const ZVJoints&) = delete;

    int Init(const char* path);
    int InitFromBuf(const unsigned char* data, unsigned int size);
    int Predict(const unsigned char* pixels, PixelFormatType format, int width, int height, int stride,
                ScreenOrient orient, ZVJoint** out, int& count);
    int DelayedPredict(const unsigned char* pixels, PixelFormatType format, int width, int height, int stride,
                       ScreenOrient orient, int delay, ZVJoint** out, int& count);
    int LocationJoints(const signed char* heat, float scale, int gridW, int gridH, int frameW, int frameH,
                       ScreenOrient orient, ZVJoint** out, int& count);
    static float GetScale(const std::vector<ZVJoint>& points, int frameW, int frameH);

private:
    int Preprocess(const unsigned char* pixels, PixelFormatType format, int width, int height, int stride,
                   ScreenOrient orient, cv::Mat& out);
    int Publish(const std::vector<ZVJoint>& points, int scale, ZVJoint** out, int& count);

    int m_tracking_mode;
    int m_festival_mode;
    std::unique_ptr<brevalto::Thrustor> m_net;
    std::vector<PersonKeyPointType> m_tracked;
    std::vector<ZVJoint> m_result;
    bool m_has_result = false;
    ScreenOrient m_orient = kClockwiseRotate_Unknown;
    cv::Mat m_prev_grey, m_grey, m_flow, m_weight;
    bool m_has_prev = false;
    cv::Ptr<cv::DISOpticalFlow> m_dis;
    std::vector<cv::Mat> m_prev_heat;
    std::map<int, ZVJoint> m_prev_points;
    std::map<int, std::unique_ptr<TraceGenerator>> m_traces;
    float m_last_scale = 0.f;
};

}  // namespace joints
}  // namespace vorpa
