#pragma once
// Hair segmentation of a video stream: an 8-bit alpha of the hair per frame
// at the network size (optionally with skin taken out and edges softened),
// kept steady on still scenes with dense optical flow, plus two derived
// results on demand: how light the hair is against the frame, and the hair's
// box smoothed between calls.
//
// One thread at a time.  Owns its predictor, flow object and buffers.

#include <cstdint>
#include <memory>
#include <string>

#include <opencv2/core.hpp>

#include "vision/core/Rotator.h"
#include "vision/core/VisionTypes.h"

namespace cv {
class DISOpticalFlow;
}

namespace vorpa {
namespace private_utils {
namespace predict {
class Predictor;
}
}  // namespace private_utils

namespace hair {

enum HP_ParamType {
    HP_DetectMode = 0,      // 0 video with tracking, else still images
    HP_MinSide = 1,         // network input short side
    HP_Refine = 2,          // remove skin and soften with the skin output
    HP_SkinKernel = 3,      // odd Gaussian kernel of the skin output
    HP_SkinSigma = 4,
    HP_SkinWeight = 5,      // stored times 1.2
    HP_HairKernel = 6,      // odd Gaussian kernel of the hair output
    HP_HairSigma = 7,
    HP_HairGain = 8,
};

// The network size for a frame: the short side `minSide`, the long side in
// proportion and rounded to a multiple of 16 (at most 2 * minSide) unless it
// is one already.  False when the size is not usable (a side below 1 or an
// area beyond what a network input may take).
bool NetSizeFor(int width, int height, int minSide, int* netWidth, int* netHeight);

class HairParser {
public:
    HairParser();
    ~HairParser();
    HairParser(const HairParser&) = delete;
    HairParser& operator=(const HairParser&) = delete;

    int InitModel(const std::string& path);
    int InitModelFromBuff(const char* buffer, int length);
    int SetParam(HP_ParamType kind, float value);
    // The network input (= output) size; a new size restarts the history.
    // 0; -103 when the buffers cannot be allocated.
    int InitParam(int width, int height);
    int Reshape(int width, int height);
    void GetInputShape(int* width, int* height) const;
    void GetOutputShape(int* width, int* height) const;
    int GetMinNetSize() const { return m_minSide; }
    bool loaded() const { return m_loaded; }

    // `image` is the frame as BGR at the network size; `alpha` takes width x
    // height bytes.  0; -105 when the network run fails (alpha and history
    // stay as they were).
    int Process(const cv::Mat& image, ScreenOrient orientation, unsigned char* alpha, bool invert);
    // 0; -15 null alpha or empty image; -105 run or outputs not usable.
    int Inference(const cv::Mat& image, ScreenOrient orientation, unsigned char* alpha);

    float GetHairParam();
    cv::Rect GetHairBbox();

    // Read-only views for tests and diagnostics.
    int stillCounter() const { return m_stillCounter; }
    bool ranNetwork() const { return m_run; }
    float storedParam(HP_ParamType kind) const;

    void ReleaseData();
    void Release();

private:
    float GetTrackingSpeed(const cv::Mat& image);
    void FixAlphaByTracking(unsigned char* alpha);

    std::unique_ptr<private_utils::predict::Predictor> m_predictor;
    ScreenOrient m_orientation = kClockwiseRotate_0;
    int m_inWidth = -1, m_inHeight = -1, m_outWidth = -1, m_outHeight = -1;
    // Parameters.
    int m_detectMode = 0;
    int m_minSide = 128;
    bool m_refine = true;
    int m_skinKernel = 5;
    float m_skinSigma = 1.0f;
    float m_skinWeight = 1.2f;
    int m_hairKernel = 1;
    float m_hairSigma = 1.0f;
    float m_hairGain = 1.0f;

    int m_stillCounter = 0;
    int m_stillLimit = 25;
    utils::Rotator m_rotator;
    cv::Mat m_frame, m_prevGray, m_curGray;
    cv::Rect m_box;
    unsigned char* m_lastMask = nullptr;
    unsigned char* m_warpedMask = nullptr;
    float* m_flowLength = nullptr;
    bool m_released = false, m_run = true, m_hasPrevious = false, m_tracking = true;
    float m_hairParam = 0.0f;
    std::string m_hairOutput = "hair_1", m_skinOutput = "skin";
    bool m_loaded = false;
    cv::Ptr<cv::DISOpticalFlow> m_flow;
    std::string m_key;
};

float PrepareHair(const cv::Mat& frame, const cv::Mat& mask);
cv::Rect CalcHairBbox(const cv::Mat& mask);
cv::Rect mergeRect(const cv::Rect& a, const cv::Rect& b);
float GetIou(cv::Rect a, cv::Rect b);

}  // namespace hair
}  // namespace vorpa
