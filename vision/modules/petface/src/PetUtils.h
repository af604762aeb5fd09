#pragma once
// Frame intake of the pet face module and the measures it takes from a
// face's landmarks.

#include <vector>

#include <opencv2/core.hpp>

#include "vision/modules/internal/AnimalFaceMeasures.h"
#include "vision/modules/petface/src/Alignment.h"

namespace vorpa {
namespace petface {

using animalface::PetTypes;

class PetUtils {
public:
    // Wraps the caller's buffer without copying (rows `stride` bytes apart):
    // four channels for RGBA and BGRA, three for BGR and RGB, one for gray.
    static bool GetImage(const unsigned char* image, const InputParameter& frame, cv::Mat& out);
    // Blue-green-red work image of a colour frame, turned upright by the
    // orientation (3 leaves it mirrored; the aligner maps points back).
    static void ProcessImage(const cv::Mat& in, const InputParameter& frame, cv::Mat& out);

    static float caculate_eye_dist(const std::vector<cv::Point2f>& p, int i, int j) {
        return animalface::caculate_eye_dist(p, i, j);
    }
    static float caculate_mouth_dist(const std::vector<cv::Point2f>& p, int i, int j) {
        return animalface::caculate_mouth_dist(p, i, j);
    }
    static int get_3d_pose(const std::vector<float>& p, float& first, float& second, float& third) {
        return animalface::get_3d_pose(p, first, second, third);
    }
    static float get_roll(const std::vector<float>& p, PetTypes type) { return animalface::get_roll(p, type); }
};

}  // namespace petface
}  // namespace vorpa
