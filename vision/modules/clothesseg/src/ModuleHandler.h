#pragma once
// Clothes segmentation of a video stream: the clothes mask at the network
// size, its box and the clothed region's motion.  Nearly still frames skip
// the network and carry the previous mask along the optical flow; fresh
// masks are blended with the carried one by motion and damped where no
// person is likely.
//
// One thread at a time.  Owns its predictor, flow object and buffers.

#include <memory>
#include <string>

#include <opencv2/core.hpp>

#include "vision/core/Rotator.h"
#include "vision/modules/clothesseg/src/ClothesSegInterface.h"

namespace cv {
class DISOpticalFlow;
}

namespace vorpa {
namespace private_utils {
namespace predict {
class Predictor;
}
}  // namespace private_utils

namespace module {
namespace clothes_seg {

// Network input size for a frame (long side 224, the other a multiple of 16
// and at least 16).
cv::Size NetSizeFor(int width, int height);

class ModuleHandler {
public:
    ModuleHandler();
    virtual ~ModuleHandler();
    ModuleHandler(const ModuleHandler&) = delete;
    ModuleHandler& operator=(const ModuleHandler&) = delete;

    int LoadModelFromBuff(const char* buffer, int length);
    int LoadModel(const char* path);
    int SetParam(int kind, float value);
    bool ready() const { return m_ready; }
    // Arguments already checked.  0; -105 when the network run fails (the
    // result and history stay as they were).
    int Do(const ClothesSegArgs& args, ClothesSegRet* ret);

    // For tests and diagnostics.
    cv::Size netSize() const { return m_netSize; }
    cv::Size trackSize() const { return m_trackSize; }
    bool ranNetwork() const { return m_ran; }
    float humanProbability() const { return m_humanProb; }

private:
    void UpdateSizes(int width, int height, ScreenOrient orientation);
    float TrackingSpeed(const cv::Mat& trackImage);
    int RunNetwork(const cv::Mat& netImage, ScreenOrient orientation);
    void FixByTracking();

    std::unique_ptr<private_utils::predict::Predictor> m_predictor;
    utils::Rotator m_rotator;
    cv::Ptr<cv::DISOpticalFlow> m_flow;
    bool m_ready = false;
    std::vector<unsigned char> m_result;
    ClothesSegRet m_ret{};
    cv::Size m_netSize, m_trackSize;
    int m_lastWidth = 0, m_lastHeight = 0;
    ScreenOrient m_lastOrientation = kClockwiseRotate_Unknown;
    bool m_hasResult = false, m_hasPrevGray = false, m_flowValid = false, m_ran = false;
    cv::Mat m_gray, m_prevGray, m_magnitude, m_clothes, m_human, m_prevClothes, m_prevHuman, m_warped, m_output;
    float m_humanProb = 0.0f;
    double m_sumX = 0.0, m_sumY = 0.0;
    float m_motionX = 0.0f, m_motionY = 0.0f;
    int m_params[2] = {2, 3};
    std::string m_key;
};

}  // namespace clothes_seg
}  // namespace module
}  // namespace vorpa
