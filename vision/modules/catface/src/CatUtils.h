#pragma once
// Frame intake of the cat face module and the slot helpers it shares with
// the pet face module.

#include <vector>

#include <opencv2/core.hpp>

#include "vision/core/VisionCommon.h"
#include "vision/modules/internal/AnimalFaceMeasures.h"
#include "vision/modules/internal/AnimalFaceUtils.h"

namespace vorpa {
namespace catface {

class CatUtils {
public:
    // Wraps the caller's buffer without copying, rows the caller's stride
    // apart (four-channel frames fall back to row_length 4-byte pixels when
    // the stride is not known).  False for other formats.
    static bool GetImage(const unsigned char* image, const InputParameter& param, cv::Mat& out);
    // The detector's work image: three channels, turned upright by the
    // orientation in degrees (270 leaves it mirrored; the aligner maps points
    // back accordingly).
    static void ProcessImage(const cv::Mat& frame, PixelFormatType format, int degrees, cv::Mat& out);

    static float RegionIOU(const cv::Rect_<float>& a, const cv::Rect_<float>& b) {
        return animalface::RegionIOU(a, b);
    }
    static bool check_mouth_open(const std::vector<float>& p) { return animalface::check_mouth_open(p); }
    static bool check_left_eye_open(const std::vector<float>& p) { return animalface::check_left_eye_open(p); }
    static bool check_right_eye_open(const std::vector<float>& p) { return animalface::check_right_eye_open(p); }
    static int get_3d_pose(const std::vector<float>& p, float& first, float& second, float& third) {
        return animalface::get_3d_pose(p, first, second, third);
    }
};

}  // namespace catface
}  // namespace vorpa
