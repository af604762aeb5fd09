#pragma once
// Ground segmentation: a per-frame ground mask from a small network and,
// when the plane tracker hands over homographies, a local map that carries
// the mask from frame to frame and fuses it with each new one.
//
// One thread at a time.  Owns its predictor and maps.

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/core/Rotator.h"
#include "vision/core/VisionTypes.h"

namespace vorpa {
namespace private_utils {
namespace predict {
class Predictor;
}
}  // namespace private_utils

namespace module {
namespace groundSeg {

class GroundSegMap {
public:
    void InitParam(int width, int height);
    void InitLocal();
    // 0; -104 when a matrix needed is singular (nothing changes then).  A
    // non-zero status ignores the call.
    int SetHomography(int status, const cv::Matx33f& H, const cv::Matx33f& second, const cv::Matx33f& third);
    // Fuses `mask` (width x height) into the map and writes the result back.
    void UpdateLocal(unsigned char* mask);

    bool initialised() const { return m_initialised; }
    bool hasHomography() const { return m_hasHomography; }
    const cv::Mat& count() const { return m_count; }
    const cv::Mat& prob() const { return m_prob; }

private:
    void Warp(const cv::Mat& src, cv::Mat& dst) const;

    bool m_initialised = false, m_hasHomography = false;
    int m_width = 0, m_height = 0;
    cv::Matx33f m_interFrame = cv::Matx33f::eye();
    cv::Matx33f m_prevHomography = cv::Matx33f::eye(), m_curHomography = cv::Matx33f::eye();
    cv::Mat m_count, m_countWork, m_prob, m_probWork, m_out, m_outWork, m_border;
};

class GroundParser {
public:
    GroundParser();
    ~GroundParser();
    GroundParser(const GroundParser&) = delete;
    GroundParser& operator=(const GroundParser&) = delete;

    int InitModelFromBuff(const char* buffer, int length, const std::string& output);
    int SetParam(int kind, float value);
    // 0; -109 without a model; -104 for a size below 1.
    int InitParam();
    bool loaded() const { return m_loaded; }
    bool sized() const { return m_inWidth > 0; }
    void GetOutputShape(int* width, int* height) const;
    // 0; -105 when the network run fails (mask and map untouched).
    int Process(const cv::Mat& image, ScreenOrient orientation, unsigned char* mask, bool invert);
    GroundSegMap& map() { return m_map; }
    void Release();

private:
    int Inference(const cv::Mat& image, ScreenOrient orientation, unsigned char* mask);

    std::unique_ptr<private_utils::predict::Predictor> m_predictor;
    ScreenOrient m_orient = kClockwiseRotate_0;
    int m_inWidth = 0, m_inHeight = 0, m_outWidth = 0, m_outHeight = 0;
    utils::Rotator m_rotator;
    bool m_released = false;
    bool m_useLocalMap = true;
    bool m_loaded = false;
    std::string m_output;
    std::vector<std::string> m_modelNames{"shufflenet_w16_2_3_5_10"};
    int m_modelIndex = 0;
    int m_paramWidth = 0, m_paramHeight = 0;
    bool m_paramLocalMap = true;
    GroundSegMap m_map;
    std::string m_key;
};

}  // namespace groundSeg
}  // namespace module
}  // namespace vorpa
