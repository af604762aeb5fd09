#pragma once
// Sky segmentation of a video stream: a small fixed-size mask of the sky per
// frame.  Between network runs the scene is followed with dense optical flow;
// on slow frames the previous mask is warped along the flow instead of
// running the network (at most five frames in a row), and a fresh mask is
// blended with the warped one by the amount of motion.
//
// One thread at a time.  Owns its predictor, flow object and buffers.

#include <cstdint>
#include <memory>
#include <string>

#include "vision/core/VisionTypes.h"

namespace cv {
class Mat;
}

namespace vorpa {
namespace private_utils {
namespace predict {
class Predictor;
}
}  // namespace private_utils

namespace skyseg {

class SkySeg {
public:
    SkySeg();
    ~SkySeg();
    SkySeg(const SkySeg&) = delete;
    SkySeg& operator=(const SkySeg&) = delete;

    // 0; -103 allocation; -5 package rejected or incomplete; 1 when the
    // network cannot be built.
    int InitModelFromBuf(const std::string& name, const char* buf, int len);
    int InitModel(const std::string& name, const char* path);
    // Input = output size; clears the mask history.  0; -104 for a size
    // below 1; -103 when the buffers cannot be allocated.
    int InitParam(int width, int height);
    void GetInputShape(int* width, int* height) const;
    void GetOutputShape(int* width, int* height) const;
    bool ready() const { return m_ready; }
    bool paramsSet() const { return m_prevMask != nullptr; }

    // The BGR image at the input size into `mask` (output size bytes).
    // 0; -105 when the network run fails (the history stays as it was and
    // `mask` is not written).
    int Process(const cv::Mat& image, int orientation, uint8_t* mask, bool invert);

    // 1 when some cell of the 4 x 4 grid over the sky's bounding box is more
    // than 90 % sky (values above 230).
    static int ContainsSky(const uint8_t* mask, int width, int height);

    // Number of frames since the last network run that went without one.
    int64_t skipCounter() const { return m_skipCounter; }
    // Network runs since InitParam (for tests and diagnostics).
    int64_t networkRuns() const { return m_networkRuns; }

    void Release();

private:
    struct Flow;
    int Inference(const cv::Mat& image, int orientation, uint8_t* mask);
    float GetTrackingSpeed(const cv::Mat& image);
    void FixAlphaByTracking(uint8_t* mask);
    int Reshape(int width, int height);
    void FreeBuffers();

    std::unique_ptr<private_utils::predict::Predictor> m_predictor;
    std::unique_ptr<Flow> m_flow;
    ScreenOrient m_orientation = kClockwiseRotate_0;
    int m_inWidth = 0, m_inHeight = 0;
    int m_outWidth = 0, m_outHeight = 0;
    uint8_t* m_rotScratch = nullptr;
    uint8_t* m_prevMask = nullptr;
    uint8_t* m_warpedMask = nullptr;
    float* m_motion = nullptr;
    std::string m_key;
    bool m_run = true;
    bool m_hasPrevious = false;
    bool m_tracking = false;
    int64_t m_skipCounter = 0;
    int64_t m_networkRuns = 0;
    bool m_ready = false;
};

}  // namespace skyseg
}  // namespace vorpa
