#pragma once
// The sparkle-point detector behind the BBR_ interface: stable corners of the
// grey frame, or small bright highlights found by thresholding and
// connected-component labelling.  Included by .cpp files only (OpenCV).

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

#include "algorithm_graph/Algorithm/Bling/StableDetector.h"

namespace vorpa {
namespace bling {

// Corners as a column of (x, y, score) triples; the score starts at 1 and
// falls by 5 % per taken corner.  Detector type 13 is the stable detector.
void MyFeaturesToTrack(cv::InputArray image, cv::OutputArray corners, int maxCorners, double qualityLevel,
                       double minDistance, int detectorType, StableHistory& history);

class CornersDetector {
public:
    // Both return the number of points written (x, y in pixels, score), or -1
    // for null pixels or output, a size below 1 or a maximum below 1.
    int corner_op(const uint8_t* pixels, int width, int height, int format, float (*out)[3], int stride,
                  int maxCount);
    int bling_highlight_op(const uint8_t* pixels, int width, int height, int format, float (*out)[3], int stride,
                           int maxCount);

    // Spreads scores to 0 ... 1 between the first (s0) and the last (sN) corner's.
    static float spreadScore(float s, float s0, float sN) { return s0 == sN ? 1.0f : (s - sN) / (s0 - sN); }
    static void lm_get_gamma_LUT(uint8_t* table, int size, double gamma);
    static void lm_gamma_correction(cv::Mat& image, double gamma);
    // The 4-connected components of a two-valued image as (centroid x,
    // centroid y, pixel count); the outermost rows and columns stay unlabelled.
    static std::vector<cv::Vec3f> lm_get_centers(const cv::Mat& binary, cv::Mat& labels);

    const StableHistory& history() const { return m_history; }

private:
    cv::Mat m_grey;
    double m_qualityLevel = 0.01;
    double m_minDistance = 0.0;
    int32_t m_maxCorners = 50;
    // This detector's own detections: no other detector or frame size mixes in.
    StableHistory m_history;
};

}  // namespace bling
}  // namespace vorpa
